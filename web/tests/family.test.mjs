// The caregiver's area in Chromium: on a phone held upright a caregiver
// chooses the number, enters the medicine time from its template, sees the
// preview and plays the family game with it; bad entries and bad files get
// the game's own messages; the export travels through the native game and
// back; a syllable the shipped font lacks is fetched and drawn.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import { REPO_ROOT, axeViolations } from './support.mjs';
import {
  DESKTOP,
  PHONE,
  PHONE_LANDSCAPE,
  gameLogBytes,
  isStudy,
  isTrial,
  leaveStudy,
  START_TIMEOUT_MS,
  openGame,
  readScreen,
  screenshot,
  settle,
  sharedRig,
  waitForScreen,
  waitForView,
} from './game.mjs';

const rig = sharedRig();

const SENTENCE = '약은 아침 아홉 시에 드세요.';
const QUESTION = '약은 몇 시에 드시기로 했나요?';
const PIN = '2468';

// The facts file as the game writes it, with a caregiver number of PIN.
function storedFile(facts, withPin = true) {
  const file = { format: 'hwirodam-family-facts', version: 1, facts };
  if (withPin) {
    const salt = crypto.randomBytes(16).toString('hex');
    file.caregiver = { salt, hash: crypto.createHash('sha256').update(salt + PIN).digest('hex') };
  }
  return JSON.stringify(file, null, 2) + '\n';
}

// The template's medicine fact; a subject of its own asks a question of its own.
const medicine = (answer = '아침 아홉 시', subject = '약') => ({
  kind: 'medicine_time',
  fact: `${subject}은 ${answer}에 드세요.`,
  question: `${subject}은 몇 시에 드시기로 했나요?`,
  answer,
  wrong: ['낮 열두 시', '저녁 일곱 시', '밤 열 시'],
});
const MEDICINES = ['혈압약', '당뇨약', '감기약', '위장약', '안약', '변비약', '관절약', '약'];

// The page's store holds `text` when the page first opens (a reload keeps what it holds then).
function withStored(text) {
  return `if (localStorage.getItem('hwirodam-family') === null) localStorage.setItem('hwirodam-family', ${JSON.stringify(text)});`;
}

async function press(page, selector, touch) {
  await page.waitForSelector('#caregiver[data-armed="yes"]', { state: 'attached' });
  if (touch) await page.tap(selector);
  else await page.click(selector);
}

// Imports `file` from the transfer pane; over facts taken before, the page
// asks first, and the answer is yes. Resolves once the status says what came of it.
async function openArea(page, touch = false) {
  await page.waitForSelector('#caregiver-open', { state: 'visible' });
  if (touch) await page.tap('#caregiver-open');
  else await page.click('#caregiver-open');
  await page.waitForSelector('#caregiver-veil', { state: 'visible' });
}

async function enterPin(page, touch = false) {
  await page.fill('#family-pin', PIN);
  await press(page, '#family-pin-ok', touch);
}

const status = (page) => page.locator('#caregiver-status').textContent();
const pane = (page) => page.evaluate(() => document.getElementById('caregiver').dataset.pane);

// A file imported by touch; over facts taken before, the page asks first and
// is told yes. What the status line says after.
async function importOver(page, file) {
  await page.setInputFiles('#family-import-file', file);
  await page.waitForFunction(() => document.getElementById('caregiver-status').textContent !== '' || document.getElementById('caregiver').dataset.pane === 'ask');
  if ((await pane(page)) === 'ask') {
    await press(page, '#family-ask-yes', true);
    await page.waitForFunction(() => document.getElementById('caregiver-status').textContent !== '');
  }
  return status(page);
}

// The area's module is not part of a first visit: fetched when the door is
// first pressed, or at start when the device keeps facts (whose game the
// start screen offers).
test('the caregiver\'s area is fetched when it is first wanted, not with the game', async () => {
  const cases = [
    { name: 'no facts kept', initScript: undefined, atStart: false },
    { name: 'facts kept', initScript: withStored(storedFile([medicine()])), atStart: true },
  ];
  for (const c of cases) {
    const { context, page, problems } = await openGame(rig, { viewport: DESKTOP, initScript: c.initScript });
    try {
      const fetched = [];
      page.on('request', (r) => {
        if (r.url().endsWith('/js/view/caregiver.js')) fetched.push(r.url());
      });
      await waitForScreen(page, 'menu', START_TIMEOUT_MS);
      if (c.atStart) await page.waitForSelector('#family-start', { state: 'visible' });
      await settle(page);
      const before = await page.evaluate(() =>
        performance.getEntriesByType('resource').some((e) => e.name.endsWith('/js/view/caregiver.js')),
      );
      assert.equal(before, c.atStart, c.name);
      await openArea(page);
      await page.waitForSelector('#family-pin', { state: 'visible' });
      assert.equal(
        await page.evaluate(() =>
          performance.getEntriesByType('resource').some((e) => e.name.endsWith('/js/view/caregiver.js')),
        ),
        true,
        c.name,
      );
      assert.ok(fetched.length <= 1, `${c.name}: fetched once at most after the start, ${fetched.length}`);
      assert.deepEqual(problems, [], c.name);
    } finally {
      await context.close();
    }
  }
});

test('on a phone held upright: the template, the preview, and the family game with its fact', async () => {
  const { context, page, problems } = await openGame(rig, { viewport: PHONE, hasTouch: true });
  try {
    // No facts: the menu is as it always was.
    assert.equal(await page.locator('#family-start').isVisible(), false);
    await openArea(page, true);
    assert.equal(await page.locator('#family-pin-prompt').textContent(), '보호자 번호로 쓸 숫자 네 자리를 정해 주세요. 정한 번호는 종이에 적어 잘 두세요.');
    await page.waitForSelector('#caregiver[data-armed="yes"]', { state: 'attached' });
    await screenshot(page, 'family-gate-phone');
    await enterPin(page, true);
    assert.equal(await page.locator('#family-pin-prompt').textContent(), '같은 번호를 한 번 더 눌러 주세요.');
    await enterPin(page, true);
    assert.equal(await pane(page), 'list');

    await press(page, '#family-new', true);
    assert.equal(await page.locator('#family-kinds input:checked').evaluate((n) => n.parentElement.textContent.trim()), '약 먹는 시간');
    await page.locator('#family-answer').fill('아침 아홉 시');
    assert.equal(await page.inputValue('#family-fact'), SENTENCE);
    assert.equal(await page.inputValue('#family-question'), QUESTION);
    const wrong = await Promise.all([0, 1, 2].map((i) => page.inputValue(`#family-wrong-${i}`)));
    assert.equal(new Set([...wrong, '아침 아홉 시']).size, 4, `suggestions ${wrong}`);
    assert.ok(wrong.every((w) => /시$/.test(w)), `times suggested: ${wrong}`);
    // The caregiver changes one suggestion.
    await page.locator('#family-wrong-0').fill('점심 한 시');
    wrong[0] = '점심 한 시';
    await screenshot(page, 'family-entry-phone');
    assert.deepEqual(await axeViolations(page), [], 'axe on the entry form');

    await press(page, '#family-preview-open', true);
    await page.waitForSelector('#family-preview-pane', { state: 'visible' });
    const preview = await page.evaluate(() => ({
      study: Array.from(document.querySelectorAll('#family-preview-study .col-text, #family-preview-study .preview-proceed')).map((n) => n.textContent),
      prompt: Array.from(document.querySelectorAll('#family-preview-trial .col-text')).map((n) => n.textContent),
      options: Array.from(document.querySelectorAll('#family-preview-trial .col-label')).map((n) => n.textContent),
    }));
    assert.deepEqual(preview.study, ['이것을 외워 두세요', SENTENCE, '잠시 뒤에 다시 여쭤 보겠습니다.', '다 외우셨으면 화면을 눌러 주세요.']);
    assert.deepEqual(preview.prompt, [QUESTION]);
    assert.deepEqual(new Set(preview.options), new Set(['아침 아홉 시', ...wrong]));
    await page.locator('#family-preview-study').scrollIntoViewIfNeeded();
    await page.evaluate(() => document.getElementById('family-preview-study').scrollIntoView({ block: 'start' }));
    await screenshot(page, 'family-preview-phone');
    await page.locator('#family-save').scrollIntoViewIfNeeded();
    await screenshot(page, 'family-preview-question-phone');

    await press(page, '#family-save', true);
    await page.waitForSelector('#family-list-pane', { state: 'visible' });
    assert.equal(await status(page), '저장했습니다.');
    assert.deepEqual(await page.locator('#family-facts .family-fact-text').allTextContents(), [SENTENCE]);
    const stored = JSON.parse(await page.evaluate(() => localStorage.getItem('hwirodam-family')));
    assert.equal(stored.format, 'hwirodam-family-facts');
    assert.equal(stored.version, 2);
    assert.deepEqual(stored.facts, [{ kind: 'medicine_time', fact: SENTENCE, question: QUESTION, answer: '아침 아홉 시', wrong }]);
    assert.equal(stored.caregiver.hash, crypto.createHash('sha256').update(stored.caregiver.salt + PIN).digest('hex'));

    await press(page, '#family-list-pane .family-close', true);
    await page.waitForSelector('#caregiver-veil', { state: 'hidden' });
    await page.waitForSelector('#family-start', { state: 'visible' });
    await settle(page);
    await page.tap('#family-start');
    const study = await waitForView(page, isStudy, 'the family study screen');
    assert.equal(study.layout, 'column');
    assert.ok(study.blocks.some((b) => b.text === SENTENCE), JSON.stringify(study.blocks));
    assert.equal(await page.locator('#column-texts').textContent().then((t) => t.includes(SENTENCE)), true);
    await screenshot(page, 'family-study-phone');
    const trial = await leaveStudy(page, 'touch');
    assert.ok(isTrial(trial));
    assert.equal(trial.blocks.find((b) => !b.option).text, QUESTION);
    assert.deepEqual(new Set(trial.columnOptions), new Set(['아침 아홉 시', ...wrong]));
    await screenshot(page, 'family-question-phone');

    // The session ends as the game's own row, with nothing of the fact in it.
    await page.tap('#quit-open');
    await page.waitForSelector('#quit-veil', { state: 'visible' });
    await settle(page);
    await page.tap('#quit-stop');
    await page.waitForFunction(() => document.documentElement.dataset.screen === 'menu');
    const log = new TextDecoder().decode(Uint8Array.from((await gameLogBytes(page)) || []));
    const rows = log.split('\r\n').filter(Boolean);
    assert.equal(rows.length, 2, log);
    assert.match(rows[1], /^velnor_33_spaced_retrieval,stopped,/);
    for (const text of ['아침', '약은', '드세요', '점심 한 시']) assert.equal(log.includes(text), false, text);
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});

const focused = (page) => page.evaluate(() => document.activeElement.id);

test('forms that forgive, by touch on a phone held upright: free entry blank, a repeated question refused, deleting and importing ask first, a forgotten number keeps the facts', async () => {
  const two = [medicine(), medicine('저녁 여덟 시', '혈압약')];
  const { context, page, problems } = await openGame(rig, { viewport: PHONE, hasTouch: true, initScript: withStored(storedFile(two)) });
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'hwirodam-family-'));
  try {
    await openArea(page, true);
    // Forgotten: asked plainly, the safe answer focused; a new number, the facts kept.
    await press(page, '#family-forgot', true);
    assert.equal(await pane(page), 'forgot');
    assert.equal(
      await page.locator('#family-forgot-text').textContent(),
      '새 번호를 정할 수 있습니다. 넣어 둔 가족 이야기는 그대로 남습니다. 이 번호는 어르신이 잘못 눌러 설정이 바뀌는 것을 막을 뿐, 가족을 막는 자물쇠가 아닙니다. 새 번호를 정할까요?',
    );
    assert.equal(await focused(page), 'family-forgot-back');
    await screenshot(page, 'family-forgot-phone');
    await press(page, '#family-choose-again', true);
    assert.equal(await pane(page), 'gate');
    await page.fill('#family-pin', '1357');
    await press(page, '#family-pin-ok', true);
    await page.fill('#family-pin', '1357');
    await press(page, '#family-pin-ok', true);
    assert.equal(await pane(page), 'list');
    assert.equal(await page.locator('#family-facts li').count(), 2);
    const renewed = JSON.parse(await page.evaluate(() => localStorage.getItem('hwirodam-family')));
    assert.deepEqual(renewed.facts, two);
    assert.equal(renewed.caregiver.hash, crypto.createHash('sha256').update(renewed.caregiver.salt + '1357').digest('hex'));

    // Free entry after a template: every field blank.
    await press(page, '#family-new', true);
    assert.notEqual(await page.inputValue('#family-fact'), '', 'the template wrote its sentence');
    await page.tap('#family-kinds input[value="free"]');
    const fields = ['#family-fact', '#family-question', '#family-answer', '#family-wrong-0', '#family-wrong-1', '#family-wrong-2'];
    for (const f of fields) assert.equal(await page.inputValue(f), '', f);
    await screenshot(page, 'family-free-entry-phone');

    // The first fact's question again, its spaces doubled: refused at the question.
    const again = { fact: '약은 점심에 드세요.', question: '  약은  몇 시에 드시기로 했나요?', answer: '점심', wrong: ['아침', '저녁', '밤'] };
    await page.fill('#family-fact', again.fact);
    await page.fill('#family-question', again.question);
    await page.fill('#family-answer', again.answer);
    for (let i = 0; i < 3; i++) await page.fill(`#family-wrong-${i}`, again.wrong[i]);
    await press(page, '#family-preview-open', true);
    await page.waitForFunction(() => document.getElementById('family-question-message').textContent !== '');
    assert.equal(await page.locator('#family-question-message').textContent(), '같은 질문으로 묻는 이야기가 이미 있습니다. 질문을 다르게 적어 주세요.');
    assert.equal(await pane(page), 'entry');
    await press(page, '#family-entry-cancel', true);

    // Deleting asks first; no keeps the fact, yes takes it.
    const cases = [
      { answer: '#family-ask-no', left: 2 },
      { answer: '#family-ask-yes', left: 1 },
    ];
    for (const c of cases) {
      await press(page, '#family-facts li:nth-child(2) button:last-of-type', true);
      assert.equal(await pane(page), 'ask', c.answer);
      assert.equal(await page.locator('#family-ask-text').textContent(), `이 이야기를 지울까요? ${two[1].fact}`);
      assert.equal(await focused(page), 'family-ask-no', c.answer);
      if (c.left === 2) await screenshot(page, 'family-delete-ask-phone');
      await press(page, c.answer, true);
      assert.equal(await pane(page), 'list', c.answer);
      assert.equal(await page.locator('#family-facts li').count(), c.left, c.answer);
      assert.equal(JSON.parse(await page.evaluate(() => localStorage.getItem('hwirodam-family'))).facts.length, c.left, c.answer);
    }

    // Importing over the stored fact asks first, the same way.
    const file = path.join(dir, 'tablet.json');
    const incoming = [medicine('밤 아홉 시', '감기약'), medicine('아침 일곱 시', '당뇨약')];
    fs.writeFileSync(file, storedFile(incoming, false));
    for (const c of cases) {
      await page.setInputFiles('#family-import-file', file);
      await page.waitForFunction(() => document.getElementById('caregiver').dataset.pane === 'ask');
      assert.equal(await page.locator('#family-ask-text').textContent(), '지금 넣어 둔 이야기 1개 대신 파일의 이야기를 넣습니다. 가져올까요?');
      assert.equal(await focused(page), 'family-ask-no', c.answer);
      await press(page, c.answer, true);
      assert.equal(await pane(page), 'list', c.answer);
    }
    assert.equal(await status(page), '가족 이야기 2개를 가져왔습니다.');
    assert.deepEqual(JSON.parse(await page.evaluate(() => localStorage.getItem('hwirodam-family'))).facts, incoming);
    assert.deepEqual(problems, []);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
    await context.close();
  }
});

test('the caregiver chooses the game the start screen begins: the family\'s, by touch on a phone held upright', async () => {
  const { context, page, problems } = await openGame(rig, { viewport: PHONE, hasTouch: true, initScript: withStored(storedFile([medicine()])) });
  try {
    assert.equal(await page.locator('#start').isVisible(), true);
    await openArea(page, true);
    await enterPin(page, true);
    assert.equal(await page.isChecked('#family-first input[value="built_in"]'), true);
    await page.locator('#family-first').scrollIntoViewIfNeeded();
    await screenshot(page, 'family-area-phone');
    await page.tap('#family-first input[value="family"]');
    await page.waitForFunction(() => document.getElementById('caregiver-status').textContent !== '');
    assert.equal(await status(page), '저장했습니다.');
    assert.equal(JSON.parse(await page.evaluate(() => localStorage.getItem('hwirodam-family'))).start_game, 'family');
    await press(page, '#family-list-pane .family-close', true);
    await page.waitForSelector('#caregiver-veil', { state: 'hidden' });
    // The start screen's large button is the family's game now, and first.
    assert.equal(await page.locator('#start').isVisible(), false);
    assert.equal(await page.locator('#family-start').isVisible(), true);
    await settle(page);
    await page.tap('#family-start');
    const study = await waitForView(page, isStudy, 'the family study screen');
    assert.ok(study.blocks.some((b) => b.text === SENTENCE), JSON.stringify(study.blocks));
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});

test('the caregiver\'s area on a computer screen of 1366 x 768', async () => {
  const { context, page, problems } = await openGame(rig, { viewport: { width: 1366, height: 768 }, initScript: withStored(storedFile([medicine(), medicine('저녁 여덟 시', '혈압약')])) });
  try {
    await openArea(page);
    await enterPin(page);
    assert.equal(await page.locator('#family-facts li').count(), 2);
    await screenshot(page, 'family-area-1366');
    // Every button of the list reachable: scrolled to, each lies inside the window.
    for (const id of ['family-new', 'family-export', 'family-import', 'family-erase']) {
      const node = page.locator(`#${id}`);
      if (!(await node.isVisible())) continue;
      await node.scrollIntoViewIfNeeded();
      const box = await node.boundingBox();
      assert.ok(box.y >= 0 && box.y + box.height <= 768, `${id} ${JSON.stringify(box)}`);
    }
    assert.deepEqual(await axeViolations(page), [], 'axe on the caregiver\'s list');
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});

test('a table of bad entries, each with the game\'s message at its field', async () => {
  const { context, page, problems } = await openGame(rig, { viewport: DESKTOP, initScript: withStored(storedFile([])) });
  try {
    await openArea(page);
    assert.equal(await page.locator('#family-pin-prompt').textContent(), '보호자 번호 네 자리를 눌러 주세요.');
    await page.fill('#family-pin', '1111');
    await press(page, '#family-pin-ok');
    assert.equal(await status(page), '번호가 맞지 않습니다. 다시 눌러 주세요.');
    await page.fill('#family-pin', '12');
    await press(page, '#family-pin-ok');
    assert.equal(await status(page), '숫자 네 자리를 눌러 주세요.');
    await enterPin(page);
    await press(page, '#family-new');
    await page.check('#family-kinds input[value="free"]');

    const good = { fact: '열쇠는 현관 신발장 위에 있습니다.', question: '열쇠는 어디에 있나요?', answer: '현관 신발장 위', wrong: ['안방 서랍', '부엌 식탁 위', '거실 책장'] };
    const cases = [
      { name: 'blank sentence', change: { fact: '   ' }, field: 'fact', message: '외워 둘 문장을 적어 주세요.' },
      { name: 'blank question', change: { question: '' }, field: 'question', message: '물어볼 질문을 적어 주세요.' },
      { name: 'blank answer', change: { answer: ' ' }, field: 'answer', message: '정답을 적어 주세요.' },
      { name: 'blank wrong answer', change: { wrong: ['안방 서랍', '', '거실 책장'] }, field: 'wrong-1', message: '틀린 답 세 개를 모두 적어 주세요.' },
      { name: 'an invisible character', change: { fact: '열쇠는\u200b현관에 있습니다.' }, field: 'fact', message: '줄바꿈이나 보이지 않는 글자는 넣을 수 없습니다.' },
      { name: 'a wrong answer that is the answer once trimmed', change: { wrong: ['안방 서랍', ' 현관 신발장 위 ', '거실 책장'] }, field: 'wrong-1', message: '정답과 틀린 답 세 개는 모두 서로 달라야 합니다.' },
      { name: 'two wrong answers alike', change: { wrong: ['안방 서랍', '거실 책장', '거실 책장'] }, field: 'wrong-2', message: '정답과 틀린 답 세 개는 모두 서로 달라야 합니다.' },
      { name: 'a sentence too long for the study screen', change: { fact: '열쇠는 현관 신발장 위 두 번째 칸의 파란 바구니 안에 있는데 잘 안 보이면 바구니를 앞으로 당겨서 꺼내 보시고 그래도 없으면 서랍을 보세요.' }, field: 'fact', message: '문장이 외우기 화면에 다 들어가지 않습니다. 더 짧게 적어 주세요.' },
      { name: 'a question over two lines', change: { question: '열쇠는 현관 신발장 위 두 번째 칸의 파란 바구니 안이었나요 아니면 다른 곳이었나요 어디에 두기로 했나요?' }, field: 'question', message: '질문이 두 줄을 넘습니다. 더 짧게 적어 주세요.' },
      { name: 'an answer wider than its button', change: { answer: '현관 신발장 위 두 번째 칸에 놓인 파란 플라스틱 바구니 안쪽' }, field: 'answer', message: '답이 단추에 다 들어가지 않습니다. 더 짧게 적어 주세요.' },
      { name: 'a character no font of the game has', change: { wrong: ['안방 서랍', '부엌 식탁 위', '거실 😀'] }, field: 'wrong-2', message: '화면에 나타낼 수 없는 글자가 있습니다. 다른 글자로 적어 주세요.' },
    ];
    for (const c of cases) {
      const fact = { ...good, ...c.change };
      await page.fill('#family-fact', fact.fact);
      await page.fill('#family-question', fact.question);
      await page.fill('#family-answer', fact.answer);
      for (let i = 0; i < 3; i++) await page.fill(`#family-wrong-${i}`, fact.wrong[i]);
      await press(page, '#family-preview-open');
      await page.waitForFunction((id) => document.getElementById(`family-${id}-message`).textContent !== '', c.field);
      assert.equal(await page.locator(`#family-${c.field}-message`).textContent(), c.message, c.name);
      assert.equal(await page.getAttribute(`#family-${c.field}`, 'aria-invalid'), 'true', c.name);
      assert.equal(await pane(page), 'entry', c.name);
    }
    // The good fact passes and is previewed over the game's board.
    await page.fill('#family-fact', good.fact);
    await page.fill('#family-question', good.question);
    await page.fill('#family-answer', good.answer);
    for (let i = 0; i < 3; i++) await page.fill(`#family-wrong-${i}`, good.wrong[i]);
    await press(page, '#family-preview-open');
    await page.waitForSelector('#family-preview-pane', { state: 'visible' });
    assert.ok((await page.locator('#family-preview-study .block').allTextContents()).includes(good.fact));
    await screenshot(page, 'family-preview-desktop');
    await page.locator('#family-save').scrollIntoViewIfNeeded();
    await screenshot(page, 'family-preview-question-desktop');
    assert.deepEqual(await axeViolations(page), [], 'axe on the preview');
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});

test('a ninth fact is refused, and files that are damaged, newer or hold a bad fact are not imported', async () => {
  const eight = Array.from({ length: 8 }, (_, i) => medicine(`아침 ${['한', '두', '세', '네', '다섯', '여섯', '일곱', '여덟'][i]} 시`, MEDICINES[i]));
  const { context, page, problems } = await openGame(rig, { viewport: PHONE_LANDSCAPE, hasTouch: true, initScript: withStored(storedFile(eight)) });
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'hwirodam-family-'));
  try {
    await openArea(page, true);
    await enterPin(page, true);
    assert.equal(await page.locator('#family-facts li').count(), 8);
    assert.equal(await page.locator('#family-full').textContent(), '가족 이야기는 여덟 개까지 넣을 수 있습니다.');
    await press(page, '#family-new', true);
    assert.equal(await status(page), '가족 이야기는 여덟 개까지 넣을 수 있습니다.');
    assert.equal(await pane(page), 'list');
    await screenshot(page, 'family-list-phone-landscape');
    assert.deepEqual(await axeViolations(page), [], 'axe on the list');

    const files = [
      { name: 'damaged', text: '{"format": "hwirodam-family-facts", "version": 1, "facts": [', message: '휘로담 가족 이야기 파일이 아니거나 손상된 파일입니다.' },
      { name: 'not ours', text: '{"format": "something-else", "version": 1, "facts": []}', message: '휘로담 가족 이야기 파일이 아니거나 손상된 파일입니다.' },
      { name: 'newer', text: '{"format": "hwirodam-family-facts", "version": 3, "facts": []}', message: '새 판 휘로담이 만든 파일이라 가져올 수 없습니다. 휘로담을 새 판으로 바꿔 주세요.' },
      {
        name: 'a fact with the answer among the wrong ones',
        text: storedFile([medicine(), { ...medicine(), wrong: ['아침 아홉 시', '저녁 일곱 시', '밤 열 시'] }], false),
        message: '파일 속 이야기에 고칠 것이 있어 가져오지 않았습니다. 2번째 이야기: 정답과 틀린 답 세 개는 모두 서로 달라야 합니다.',
      },
      {
        name: 'two facts asking the same question',
        text: storedFile([medicine(), { ...medicine('저녁 일곱 시'), wrong: ['아침 일곱 시', '낮 열두 시', '밤 열 시'] }], false),
        message: '파일 속 이야기에 고칠 것이 있어 가져오지 않았습니다. 2번째 이야기: 같은 질문으로 묻는 이야기가 이미 있습니다. 질문을 다르게 적어 주세요.',
      },
      {
        name: 'a fact too long for the board',
        text: storedFile([{ ...medicine(), answer: '아침 아홉 시 반에서 열 시 사이 아침 식사를 다 드시고 난 바로 뒤' }], false),
        message: '파일 속 이야기에 고칠 것이 있어 가져오지 않았습니다. 1번째 이야기: 답이 단추에 다 들어가지 않습니다. 더 짧게 적어 주세요.',
      },
      {
        name: 'nine facts',
        text: storedFile([...eight, medicine('밤 열 시 반')], false),
        message: '파일 속 이야기에 고칠 것이 있어 가져오지 않았습니다. 9번째 이야기: 가족 이야기는 여덟 개까지 넣을 수 있습니다.',
      },
    ];
    for (const f of files) {
      const file = path.join(dir, `${f.name}.json`);
      fs.writeFileSync(file, f.text);
      await page.setInputFiles('#family-import-file', file);
      await page.waitForFunction((m) => document.getElementById('caregiver-status').textContent === m, f.message, { timeout: 5000 }).catch(() => {});
      assert.equal(await status(page), f.message, f.name);
      assert.equal(await page.locator('#family-facts li').count(), 8, f.name);
    }
    assert.deepEqual(JSON.parse(await page.evaluate(() => localStorage.getItem('hwirodam-family'))).facts, eight);

    // A good file over the eight stored asks first; "돌아가기" keeps them.
    const one = path.join(dir, 'one.json');
    fs.writeFileSync(one, storedFile([medicine('밤 열 시 반')], false));
    await page.setInputFiles('#family-import-file', one);
    await page.waitForFunction(() => document.getElementById('caregiver').dataset.pane === 'ask');
    assert.equal(await page.locator('#family-ask-text').textContent(), '지금 넣어 둔 이야기 8개 대신 파일의 이야기를 넣습니다. 가져올까요?');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'family-ask-no');
    await press(page, '#family-ask-no', true);
    await page.waitForSelector('#family-list-pane', { state: 'visible' });
    assert.equal(await page.locator('#family-facts li').count(), 8);
    assert.deepEqual(JSON.parse(await page.evaluate(() => localStorage.getItem('hwirodam-family'))).facts, eight);
    // A file over the game's limit (the texts and eight photos) is refused before it is read.
    const limit = await page.evaluate(() => JSON.parse(Module.hwirodamSession.family({ op: 'state' })).maxImportBytes);
    assert.ok(limit > 8 * 1024 * 1024 && limit < 32 * 1024 * 1024, String(limit));
    const big = path.join(dir, 'big.json');
    fs.writeFileSync(big, storedFile([medicine()], false).replace('"facts"', `"padding": "${'x'.repeat(limit)}", "facts"`));
    await page.evaluate(() => {
      document.getElementById('caregiver-status').textContent = '';
    });
    await page.setInputFiles('#family-import-file', big);
    await page.waitForFunction(() => document.getElementById('caregiver-status').textContent !== '');
    assert.equal(await status(page), '파일이 너무 커서 가져오지 않았습니다. 휘로담이 내보낸 가족 이야기 파일을 골라 주세요.');
    assert.equal(await page.locator('#family-facts li').count(), 8);

    // Mending one of the eight is no ninth: its sentence follows the new answer.
    await press(page, '#family-facts li:nth-child(8) button:first-of-type', true);
    assert.equal(await page.inputValue('#family-fact'), '약은 아침 여덟 시에 드세요.');
    await page.fill('#family-answer', '아침 열 시');
    assert.equal(await page.inputValue('#family-fact'), '약은 아침 열 시에 드세요.');
    await press(page, '#family-preview-open', true);
    await page.waitForSelector('#family-preview-pane', { state: 'visible' });
    await press(page, '#family-save', true);
    await page.waitForSelector('#family-list-pane', { state: 'visible' });
    const mended = JSON.parse(await page.evaluate(() => localStorage.getItem('hwirodam-family'))).facts;
    assert.equal(mended.length, 8);
    assert.deepEqual(mended[7], { ...eight[7], fact: '약은 아침 열 시에 드세요.', answer: '아침 열 시' });
    assert.deepEqual(mended.slice(0, 7), eight.slice(0, 7));
    assert.deepEqual(problems, []);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
    await context.close();
  }
});

function familyTool() {
  const tool = process.env.HWIRODAM_FAMILY_TOOL || path.join(REPO_ROOT, 'build', 'debug', 'bin', 'family_file_tool');
  assert.ok(fs.existsSync(tool), `${tool} is missing: build the debug tree (cmake --build --preset debug)`);
  return tool;
}

test('the export is imported by the native game, and its export back in another browser', async () => {
  const tool = familyTool();
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'hwirodam-family-'));
  const tablet = await openGame(rig, { viewport: PHONE, hasTouch: true, initScript: withStored(storedFile([medicine()])) });
  try {
    await openArea(tablet.page, true);
    await enterPin(tablet.page, true);
    const [download] = await Promise.all([tablet.page.waitForEvent('download'), press(tablet.page, '#family-export', true)]);
    assert.match(download.suggestedFilename(), /^hwirodam-family-\d{4}-\d\d-\d\d\.json$/);
    const exported = path.join(dir, 'from-tablet.json');
    await download.saveAs(exported);
    const sent = JSON.parse(fs.readFileSync(exported, 'utf8'));
    assert.equal(sent.caregiver, undefined, 'the number stays on the device');
    assert.deepEqual(sent.facts, [medicine()]);

    // The computer: the native game's own store takes it, with its real fonts.
    const back = path.join(dir, 'from-computer.json');
    const out = execFileSync(tool, [exported, back], { env: { ...process.env, SDL_VIDEODRIVER: 'dummy', SDL_AUDIODRIVER: 'dummy' } });
    assert.equal(out.toString().trim(), '1');
    assert.deepEqual(JSON.parse(fs.readFileSync(back, 'utf8')).facts, [medicine()]);
    assert.deepEqual(tablet.problems, []);
  } finally {
    await tablet.context.close();
  }
  const phone = await openGame(rig, { viewport: PHONE, hasTouch: true });
  try {
    assert.equal(await phone.page.locator('#family-start').isVisible(), false);
    await openArea(phone.page, true);
    await enterPin(phone.page, true);
    await enterPin(phone.page, true);
    await phone.page.setInputFiles('#family-import-file', path.join(dir, 'from-computer.json'));
    await phone.page.waitForFunction(() => document.getElementById('caregiver-status').textContent !== '');
    assert.equal(await status(phone.page), '가족 이야기 1개를 가져왔습니다.');
    const stored = JSON.parse(await phone.page.evaluate(() => localStorage.getItem('hwirodam-family')));
    assert.deepEqual(stored.facts, [medicine()]);
    assert.ok(stored.caregiver, 'this device keeps its own number');
    await press(phone.page, '#family-list-pane .family-close', true);
    await phone.page.waitForSelector('#family-start', { state: 'visible' });
    assert.deepEqual(phone.problems, []);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
    await phone.context.close();
  }
});

test('a syllable the shipped font lacks fetches the fuller font, is drawn, and is there offline after', async () => {
  const { context, page, problems } = await openGame(rig, { viewport: DESKTOP, initScript: withStored(storedFile([])) });
  try {
    // The service worker keeps the build and serves this page from now on.
    await page.waitForFunction(() => document.documentElement.dataset.offline === 'ready', null, { timeout: START_TIMEOUT_MS });
    await page.reload();
    await waitForScreen(page, 'menu', START_TIMEOUT_MS);
    // The shipped subset has no 햏 (it is outside KS X 1001): the game says so.
    const missing = await page.evaluate(() => JSON.parse(Module.hwirodamSession.family({ op: 'missing', text: '햏 가' })));
    assert.deepEqual(missing, ['햏'.codePointAt(0)]);
    assert.equal(await page.evaluate(() => document.documentElement.dataset.hangulFont || ''), '');
    await openArea(page);
    await enterPin(page);
    await press(page, '#family-new');
    await page.check('#family-kinds input[value="person_name"]');
    await page.fill('#family-subject', '강아지');
    await page.fill('#family-answer', '햏순이');
    assert.equal(await page.inputValue('#family-fact'), '강아지 이름은 햏순이입니다.');
    // The caregiver's own question stays when the answer changes; the
    // template's sentence follows the answer.
    await page.fill('#family-question', '강아지를 뭐라고 부르나요?');
    await page.fill('#family-answer', '햏돌이');
    assert.equal(await page.inputValue('#family-fact'), '강아지 이름은 햏돌이입니다.');
    assert.equal(await page.inputValue('#family-question'), '강아지를 뭐라고 부르나요?');
    const fetched = page.waitForRequest((r) => r.url().endsWith('/fonts/hangul.ttf'));
    await press(page, '#family-preview-open');
    await fetched;
    await page.waitForSelector('#family-preview-pane', { state: 'visible' });
    const drawn = await page.evaluate(() => {
      const ctx = document.createElement('canvas').getContext('2d');
      ctx.font = "800 40px 'Hwirodam Hangul'";
      const full = { hyaeng: ctx.measureText('햏').width, ga: ctx.measureText('가').width };
      const node = Array.from(document.querySelectorAll('#family-preview-study .block')).find((n) => n.textContent.includes('햏'));
      const range = document.createRange();
      const at = node.firstChild.textContent.indexOf('햏');
      range.setStart(node.firstChild, at);
      range.setEnd(node.firstChild, at + 1);
      return { ...full, shown: range.getBoundingClientRect().width, face: document.fonts.check("40px 'Hwirodam Hangul'", '햏'), flag: document.documentElement.dataset.hangulFont };
    });
    assert.equal(drawn.flag, 'loaded');
    assert.ok(drawn.face);
    // The game took the same font: it finds the syllable now, and measures it.
    assert.equal(await page.evaluate(() => document.documentElement.dataset.gameFont || ''), 'fuller');
    assert.deepEqual(await page.evaluate(() => JSON.parse(Module.hwirodamSession.family({ op: 'missing', text: '햏 가' }))), []);
    assert.ok(drawn.hyaeng > 0 && drawn.hyaeng === drawn.ga, JSON.stringify(drawn));
    assert.ok(drawn.shown > 0, JSON.stringify(drawn));
    await press(page, '#family-save');
    await page.waitForSelector('#family-list-pane', { state: 'visible' });

    // On the next visit, with the network off, the stored fact has the font
    // the worker kept once fetched, before play shows it.
    await context.setOffline(true);
    await page.reload();
    await page.waitForFunction(() => document.documentElement.dataset.hangulFont === 'loaded', null, { timeout: 20000 });
    await page.waitForSelector('#family-start', { state: 'visible' });
    assert.equal(await page.evaluate(() => document.documentElement.dataset.gameFont || ''), 'fuller');
    await context.setOffline(false);
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});

test('by keyboard alone: the door on the start screen, the number typed twice, Escape back to the door', async () => {
  const { context, page, problems } = await openGame(rig, { viewport: DESKTOP });
  try {
    for (let i = 0; i < 12 && (await page.evaluate(() => document.activeElement.id)) !== 'caregiver-open'; i++) {
      await page.keyboard.press('ArrowRight');
    }
    assert.equal(await page.evaluate(() => document.activeElement.id), 'caregiver-open');
    await page.keyboard.press('Enter');
    await page.waitForSelector('#caregiver-veil', { state: 'visible' });
    assert.equal(await page.evaluate(() => document.activeElement.id), 'family-pin');
    for (let round = 0; round < 2; round++) {
      await page.waitForSelector('#caregiver[data-armed="yes"]', { state: 'attached' });
      await page.keyboard.type(PIN);
      await page.keyboard.press('Enter');
    }
    await page.waitForSelector('#family-list-pane', { state: 'visible' });
    assert.equal(await page.evaluate(() => document.activeElement.id), 'family-new');
    // Keys typed in the area are the caregiver's, not the start screen's shortcuts.
    await page.keyboard.press('s');
    assert.equal(await page.locator('#settings-veil').isVisible(), false);
    await page.keyboard.press('Escape');
    await page.waitForSelector('#caregiver-veil', { state: 'hidden' });
    assert.equal(await page.evaluate(() => document.activeElement.id), 'caregiver-open');
    assert.equal(await page.locator('#family-start').isVisible(), false, 'no facts, no family game');
    // 게임 안내 says where the facts are kept.
    await settle(page);
    await page.keyboard.press('i');
    await page.waitForSelector('#modal-family-note', { state: 'visible' });
    assert.match(await page.locator('#modal-family-note').textContent(), /이 기기의 이 브라우저에만 저장됩니다/);
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});

test('an option as long as fits is taken, and one syllable more refused, by the page as by the native game', async () => {
  const tool = familyTool();
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'hwirodam-family-'));
  const { context, page, problems } = await openGame(rig, { viewport: PHONE, hasTouch: true, initScript: withStored(storedFile([])) });
  try {
    await openArea(page, true);
    await enterPin(page, true);
    const syllables = '가나다라마바사아자차카타파하거너더러머버서어저처커터퍼허';
    const verdicts = [];
    for (let n = 12; n <= 24; n++) {
      const answer = syllables.slice(0, n);
      const file = path.join(dir, `${n}.json`);
      fs.writeFileSync(file, storedFile([{ ...medicine(), answer }], false));
      let native;
      try {
        execFileSync(tool, [file, path.join(dir, 'out.json')], { env: { ...process.env, SDL_VIDEODRIVER: 'dummy', SDL_AUDIODRIVER: 'dummy' } });
        native = 'taken';
      } catch (e) {
        assert.equal(e.stdout.toString().trim(), 'family_import_invalid');
        native = 'refused';
      }
      await page.evaluate(() => {
        document.getElementById('caregiver-status').textContent = '';
      });
      const said = await importOver(page, file);
      const browser = said === '가족 이야기 1개를 가져왔습니다.' ? 'taken' : 'refused';
      if (browser === 'refused') assert.match(said, /답이 단추에 다 들어가지 않습니다/);
      verdicts.push({ n, native, browser });
    }
    assert.deepEqual(
      verdicts.map((v) => v.browser),
      verdicts.map((v) => v.native),
      JSON.stringify(verdicts),
    );
    assert.ok(verdicts.some((v) => v.native === 'taken') && verdicts.some((v) => v.native === 'refused'), JSON.stringify(verdicts));
    assert.deepEqual(problems, []);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
    await context.close();
  }
});

// The sentence and the question wrap by the game's rule on both sides: a
// text growing a word at a time is taken and then refused at the same word
// by the page as by the native game.
test('a sentence and a question as long as fit are taken, and a word more refused, by the page as by the native game', async () => {
  const tool = familyTool();
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'hwirodam-family-'));
  const { context, page, problems } = await openGame(rig, { viewport: PHONE, hasTouch: true, initScript: withStored(storedFile([])) });
  const cases = [
    { field: 'fact', grow: (k) => ({ fact: `약은 ${'아주 '.repeat(k)}아침 아홉 시에 드세요.` }), refusal: /문장이 외우기 화면에 다 들어가지 않습니다/ },
    { field: 'question', grow: (k) => ({ question: `약은 ${'아주 '.repeat(k)}몇 시에 드시기로 했나요?` }), refusal: /질문이 두 줄을 넘습니다/ },
  ];
  try {
    await openArea(page, true);
    await enterPin(page, true);
    for (const c of cases) {
      const verdicts = [];
      for (let k = 0; k <= 30; k++) {
        const file = path.join(dir, `${c.field}-${k}.json`);
        fs.writeFileSync(file, storedFile([{ ...medicine(), kind: 'free', ...c.grow(k) }], false));
        let native;
        try {
          execFileSync(tool, [file, path.join(dir, 'out.json')], { env: { ...process.env, SDL_VIDEODRIVER: 'dummy', SDL_AUDIODRIVER: 'dummy' } });
          native = 'taken';
        } catch (e) {
          assert.equal(e.stdout.toString().trim(), 'family_import_invalid');
          native = 'refused';
        }
        await page.evaluate(() => {
          document.getElementById('caregiver-status').textContent = '';
        });
        const said = await importOver(page, file);
        const browser = said === '가족 이야기 1개를 가져왔습니다.' ? 'taken' : 'refused';
        if (browser === 'refused') assert.match(said, c.refusal, said);
        verdicts.push({ k, native, browser });
      }
      assert.deepEqual(verdicts.map((v) => v.browser), verdicts.map((v) => v.native), `${c.field}: ${JSON.stringify(verdicts)}`);
      assert.ok(verdicts.some((v) => v.native === 'taken') && verdicts.some((v) => v.native === 'refused'), `${c.field}: ${JSON.stringify(verdicts)}`);
    }
    assert.deepEqual(problems, []);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
    await context.close();
  }
});

test('a stored text the game cannot read is kept aside and reported; one from a newer game is left alone', async () => {
  const cases = [
    {
      name: 'damaged',
      stored: '{"format": "hwirodam-family-facts", "version": 1, "facts": [{"kind": "medicine_time", "fact": "약은',
      notice: '가족 이야기 파일이 손상되어 따로 옮겨 두었습니다. 이야기를 다시 넣어 주세요.',
      keptAs: null,
      aside: true,
    },
    {
      name: 'newer',
      stored: '{"format": "hwirodam-family-facts", "version": 3, "facts": []}\n',
      notice: '새 판 휘로담이 만든 가족 이야기 파일이라 열 수 없습니다. 휘로담을 새 판으로 바꿔 주세요.',
      keptAs: 'same',
      aside: false,
    },
  ];
  for (const c of cases) {
    const { context, page, problems } = await openGame(rig, { viewport: PHONE, hasTouch: true, initScript: withStored(c.stored) });
    try {
      await openArea(page, true);
      assert.equal(await status(page), c.notice, c.name);
      const kept = await page.evaluate(() => ({
        text: localStorage.getItem('hwirodam-family'),
        aside: localStorage.getItem('hwirodam-family-damaged'),
      }));
      assert.equal(kept.text, c.keptAs === 'same' ? c.stored : null, c.name);
      assert.deepEqual(kept.aside ? JSON.parse(kept.aside) : [], c.aside ? [c.stored] : [], c.name);
      if (c.name === 'newer') {
        // Nothing is written over it, not even a new number.
        await enterPin(page, true);
        await enterPin(page, true);
        assert.equal(await status(page), c.notice);
        assert.equal(await page.evaluate(() => localStorage.getItem('hwirodam-family')), c.stored);
      }
      assert.deepEqual(problems, [], c.name);
    } finally {
      await context.close();
    }
  }
});
