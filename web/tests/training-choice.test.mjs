// The caregiver's training screen in Chromium on an upright phone, by touch:
// the facts in training chosen (two at most, the first two by default) and
// a session's length, kept beside the facts; the family session then asks
// only the facts chosen; a damaged training text is told in the area.
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import { test } from 'node:test';
import { PHONE, isStudy, isTrial, leaveStudy, openGame, optionCentre, pressOn, rightIndex, screenshot, seeView, settle, sharedRig, waitForScreen } from './game.mjs';

const rig = sharedRig();

const FACTS = [
  { kind: 'medicine_time', fact: '약은 아침 아홉 시에 드세요.', question: '약은 몇 시에 드시기로 했나요?', answer: '아침 아홉 시', wrong: ['낮 열두 시', '저녁 일곱 시', '밤 열 시'] },
  { kind: 'free', fact: '딸의 이름은 민지입니다.', question: '딸의 이름은 무엇인가요?', answer: '민지', wrong: ['수진', '영희', '지은'] },
  { kind: 'free', fact: '집은 삼 층입니다.', question: '집은 몇 층인가요?', answer: '삼 층', wrong: ['일 층', '이 층', '오 층'] },
];

function storedFacts() {
  const salt = crypto.randomBytes(16).toString('hex');
  const text = JSON.stringify({
    format: 'hwirodam-family-facts',
    version: 1,
    facts: FACTS,
    caregiver: { salt, hash: crypto.createHash('sha256').update(salt + '2468').digest('hex') },
  }, null, 2) + '\n';
  return `if (localStorage.getItem('hwirodam-family') === null) localStorage.setItem('hwirodam-family', ${JSON.stringify(text)});`;
}

const storedTraining = (text) =>
  `if (localStorage.getItem('hwirodam-family-training') === null) localStorage.setItem('hwirodam-family-training', ${JSON.stringify(text)});`;

async function openTraining(page) {
  await page.waitForSelector('#caregiver-open', { state: 'visible' });
  await settle(page);
  await page.tap('#caregiver-open');
  await page.waitForSelector('#caregiver[data-armed="yes"]', { state: 'attached' });
  const opened = await page.locator('#caregiver-status').textContent();
  await page.fill('#family-pin', '2468');
  await page.tap('#family-pin-ok');
  await page.waitForSelector('#family-list-pane', { state: 'visible' });
  await page.waitForSelector('#caregiver[data-armed="yes"]', { state: 'attached' });
  await page.tap('#family-training-open');
  await page.waitForSelector('#family-training-pane', { state: 'visible' });
  await page.waitForSelector('#caregiver[data-armed="yes"]', { state: 'attached' });
  return opened;
}

const rows = (page) =>
  page.$$eval('#family-training-facts button', (list) => list.map((b) => [b.getAttribute('aria-pressed'), b.textContent]));

const IN = '익히는 중 · ';
const WAITING = '기다리는 중 · ';
const [A, B, C] = FACTS.map((f) => f.question);

test('the caregiver chooses the facts and the length by touch; the session asks only those', async () => {
  const { context, page, problems } = await openGame(rig, { viewport: PHONE, hasTouch: true, initScript: storedFacts() });
  try {
    // The page's clock, flowing as time does until the test moves it on.
    await page.clock.install();
    await page.reload();
    await openTraining(page);
    assert.equal(await page.locator('#family-training-title').textContent(), '익힐 이야기와 한 번의 시간');
    assert.equal(await page.locator('#family-training-notice').isHidden(), true);
    assert.equal(await page.evaluate(() => document.activeElement.textContent), IN + A, 'the focus on the first fact');
    assert.equal(await page.locator('#family-length-list input:checked').inputValue(), '15');
    assert.deepEqual(
      await page.$$eval('#family-length-list label', (l) => l.map((n) => n.textContent.trim())),
      ['한 번에 5분', '한 번에 10분', '한 번에 15분', '한 번에 20분', '한 번에 30분'],
    );

    // Each tap, what the rows and the area's line say after it.
    const steps = [
      { tap: 2, rows: [['true', IN + A], ['true', IN + B], ['false', WAITING + C]], said: '한 번에 두 가지까지 익힙니다. 하나를 먼저 빼 주세요.' },
      { tap: 0, rows: [['false', WAITING + A], ['true', IN + B], ['false', WAITING + C]], said: '저장했습니다.' },
      { tap: 2, rows: [['false', WAITING + A], ['true', IN + B], ['true', IN + C]], said: '저장했습니다.' },
    ];
    assert.deepEqual(await rows(page), [['true', IN + A], ['true', IN + B], ['false', WAITING + C]], 'the first two by default');
    for (const step of steps) {
      await page.locator('#family-training-facts button').nth(step.tap).tap();
      assert.deepEqual(await rows(page), step.rows, `after a tap on ${step.tap}`);
      assert.equal(await page.locator('#caregiver-status').textContent(), step.said);
      assert.equal(await page.evaluate(() => document.activeElement.textContent), step.rows[step.tap][1], 'the focus stays on the row tapped');
    }
    await page.locator('#family-length-list label', { hasText: '한 번에 5분' }).tap();
    assert.equal(await page.locator('#family-length-list input:checked').inputValue(), '5');
    assert.equal(await page.locator('#caregiver-status').textContent(), '저장했습니다.');
    await settle(page);
    await screenshot(page, 'family-training-choice-phone');

    const kept = JSON.parse(await page.evaluate(() => localStorage.getItem('hwirodam-family-training')));
    assert.equal(kept.session_minutes, 5);
    assert.deepEqual(kept.chosen.map((k) => k.question), [B, C]);
    const game = JSON.parse(await page.evaluate(() => Module.hwirodamSession.family({ op: 'trainingChoices' })));
    assert.equal(game.minutes, 5);
    assert.deepEqual(game.facts.map((f) => f.inTraining), [false, true, true]);

    // Back to the list by keyboard: the focus on the button that opened the pane.
    await page.waitForSelector('#caregiver[data-armed="yes"]', { state: 'attached' });
    await page.locator('#family-training-back').focus();
    await page.keyboard.press('Enter');
    await page.waitForSelector('#family-list-pane', { state: 'visible' });
    assert.equal(await page.evaluate(() => document.activeElement.id), 'family-training-open');
    await page.waitForSelector('#caregiver[data-armed="yes"]', { state: 'attached' });
    await page.locator('#family-list-pane .family-close').tap();
    await page.waitForSelector('#caregiver-veil', { state: 'hidden' });

    // The session: the facts chosen, each shown first; the one waiting never asked.
    await page.waitForSelector('#family-start', { state: 'visible' });
    await settle(page);
    await page.tap('#family-start');
    const shown = [];
    for (let i = 0; i < 2; i++) {
      const study = await seeView(page, isStudy, 'a chosen fact shown');
      await settle(page);
      shown.push(study.blocks.map((b) => b.text).find((t) => FACTS.some((f) => f.fact === t)));
      const trial = await leaveStudy(page, 'touch');
      const prompt = trial.blocks.find((b) => !b.option).text;
      assert.notEqual(prompt, A, 'the fact waiting is not asked');
      assert.ok([B, C].includes(prompt), prompt);
      const right = trial.blocks.filter((b) => b.option).findIndex((b) => b.text === FACTS.find((f) => f.question === prompt).answer);
      await pressOn(page, 'touch', await optionCentre(page, right));
      await seeView(page, (v) => v.toast !== '', 'the answer taken');
    }
    assert.deepEqual(shown.sort(), [FACTS[1].fact, FACTS[2].fact].sort());

    // Five minutes on the page's clock, set by the test: the next answer ends the session.
    const waiting = await seeView(page, isTrial, 'the next question');
    await settle(page);
    await page.clock.fastForward('05:01');
    const prompt = waiting.blocks.find((b) => !b.option).text;
    const fact = FACTS.find((f) => f.question === prompt);
    const pick = fact ? waiting.blocks.filter((b) => b.option).findIndex((b) => b.text === fact.answer) : rightIndex(waiting);
    await pressOn(page, 'touch', await optionCentre(page, pick));
    const closing = await seeView(page, (v) => JSON.stringify(v).includes('오늘은 여기까지 하겠습니다.'), 'the closing line');
    assert.equal(closing.screen, 'dialog', JSON.stringify(closing));
    await waitForScreen(page, 'dialog');
    await screenshot(page, 'family-training-closing-phone');
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});

test('a damaged or newer training text is told in the area, and the damaged one kept aside', async () => {
  const cases = [
    { text: '{"format": "hwirodam-family-training", "version": 1, "facts": [', kept: true },
    { text: JSON.stringify({ format: 'hwirodam-family-training', version: 99, facts: [] }), kept: false },
  ];
  for (const { text, kept } of cases) {
    const { context, page, problems } = await openGame(rig, { viewport: PHONE, hasTouch: true, initScript: storedFacts() + storedTraining(text) });
    try {
      await page.waitForSelector('#caregiver-open', { state: 'visible' });
      await settle(page);
      const notice = await page.evaluate(() => JSON.parse(Module.hwirodamSession.family({ op: 'trainingChoices' })).notice);
      assert.notEqual(notice, '', text);
      const opened = await openTraining(page);
      assert.equal(opened, notice, 'said as the area opens');
      assert.equal(await page.locator('#family-training-notice').textContent(), notice);
      assert.equal(await page.locator('#family-training-notice').isVisible(), true);
      await screenshot(page, kept ? 'family-training-damaged-phone' : 'family-training-newer-phone');
      const aside = await page.evaluate(() => localStorage.getItem('hwirodam-family-training-damaged'));
      assert.equal(aside, kept ? text : null);
      // A newer text is never written over: a choice is refused with its notice.
      await page.locator('#family-training-facts button').nth(0).tap();
      const stored = await page.evaluate(() => localStorage.getItem('hwirodam-family-training'));
      if (kept) assert.notEqual(stored, text, 'training begins anew');
      else {
        assert.equal(stored, text);
        assert.equal(await page.locator('#caregiver-status').textContent(), notice);
      }
      assert.deepEqual(problems, []);
    } finally {
      await context.close();
    }
  }
});
