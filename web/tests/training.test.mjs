// The family's training in Chromium: the first session shows the fact and
// asks it; the next session opens with the question cold, before any study
// screen, also after a reload, and a miss shows the right answer; a fact
// learned on another visit is told to the caregiver, with room for the next.
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import { test } from 'node:test';
import {
  DESKTOP,
  PHONE,
  answer,
  isStudy,
  isTrial,
  leaveStudy,
  openGame,
  openProgressView,
  optionCentre,
  pressOn,
  screenshot,
  seeView,
  settle,
  sharedRig,
  waitForView,
} from './game.mjs';

const rig = sharedRig();

const SENTENCE = '약은 아침 아홉 시에 드세요.';
const QUESTION = '약은 몇 시에 드시기로 했나요?';
const ANSWER = '아침 아홉 시';

function storedFacts() {
  const salt = crypto.randomBytes(16).toString('hex');
  const file = {
    format: 'hwirodam-family-facts',
    version: 1,
    facts: [{ kind: 'medicine_time', fact: SENTENCE, question: QUESTION, answer: ANSWER, wrong: ['낮 열두 시', '저녁 일곱 시', '밤 열 시'] }],
    caregiver: { salt, hash: crypto.createHash('sha256').update(salt + '2468').digest('hex') },
  };
  const text = JSON.stringify(file, null, 2) + '\n';
  return `if (localStorage.getItem('hwirodam-family') === null) localStorage.setItem('hwirodam-family', ${JSON.stringify(text)});`;
}

const optionTexts = (view) => view.blocks.filter((b) => b.option).map((b) => b.text);
const prompt = (view) => view.blocks.find((b) => !b.option).text;

async function stop(page) {
  await page.click('#quit-open');
  await page.waitForSelector('#quit-veil', { state: 'visible' });
  await settle(page);
  await page.click('#quit-stop');
  await page.waitForFunction(() => document.documentElement.dataset.screen === 'menu');
  await settle(page);
}

test('a second session opens with the cold question before any study screen', async () => {
  const { context, page, problems } = await openGame(rig, { viewport: DESKTOP, initScript: storedFacts() });
  try {
    await page.waitForSelector('#family-start', { state: 'visible' });
    await settle(page);
    await page.click('#family-start');
    const study = await waitForView(page, isStudy, 'the fact shown in the first session');
    assert.ok(study.blocks.some((b) => b.text === SENTENCE), JSON.stringify(study.blocks));
    const first = await leaveStudy(page, 'mouse');
    assert.equal(prompt(first), QUESTION);
    const { next } = await answer(page, 'mouse', first, optionTexts(first).indexOf(ANSWER));
    assert.notEqual(prompt(next), QUESTION, 'a filler fills the fifteen seconds');
    await stop(page);

    await page.click('#family-start');
    const opening = await seeView(page, (v) => isStudy(v) || isTrial(v), 'the second session\'s first screen');
    assert.ok(isTrial(opening), `no study screen first: ${JSON.stringify(opening.blocks)}`);
    assert.equal(prompt(opening), QUESTION);
    await settle(page);
    await screenshot(page, 'family-cold-question');

    // Missed: the right answer is shown, the option marked, then the sentence again.
    const wrong = optionTexts(opening).findIndex((t) => t !== ANSWER);
    await pressOn(page, 'mouse', await optionCentre(page, wrong));
    const shown = await seeView(page, (v) => v.toast !== '', 'the right answer');
    assert.equal(shown.toast, `정답은 ‘${ANSWER}’입니다.`);
    await screenshot(page, 'family-miss-answer');
    const again = await waitForView(page, isStudy, 'the sentence again', 20_000);
    assert.ok(again.blocks.some((b) => b.text === SENTENCE));
    await leaveStudy(page, 'mouse');
    await stop(page);

    // Kept beside the facts in this browser: after a reload the session still opens cold.
    const kept = JSON.parse(await page.evaluate(() => localStorage.getItem('hwirodam-family-training')));
    assert.equal(kept.format, 'hwirodam-family-training');
    assert.deepEqual(kept.facts.map((f) => [f.question, f.stage, f.sessions.length]), [[QUESTION, 'training', 2]]);
    assert.equal(kept.facts[0].sessions[1].opening, false);
    await page.reload();
    await page.waitForSelector('#family-start', { state: 'visible' });
    await settle(page);
    await page.click('#family-start');
    const reloaded = await seeView(page, (v) => isStudy(v) || isTrial(v), 'the first screen after a reload');
    assert.ok(isTrial(reloaded), `no study screen first: ${JSON.stringify(reloaded.blocks)}`);
    assert.equal(prompt(reloaded), QUESTION);
    await stop(page);

    // The caregiver's summary: the fact's state and a line a session, in the game's words.
    await openProgressView(page);
    await page.click('#summary-open');
    await page.waitForSelector('#summary-scroll', { state: 'visible' });
    const sheet = await page.evaluate(() => Array.from(document.querySelectorAll('#summary-facts .family-sheet')).map((li) => ({
      question: li.querySelector('.fact-question').textContent,
      state: li.querySelector('.fact-state').textContent,
      sessions: Array.from(li.querySelectorAll('.fact-session')).map((n) => n.textContent),
    })));
    const game = JSON.parse(await page.evaluate(() => Module.hwirodamSession.family({ op: 'sheet' })));
    assert.deepEqual(sheet, game.map(({ question, state, sessions }) => ({ question, state, sessions })));
    assert.equal(sheet.length, 1);
    assert.equal(sheet[0].state, '익히는 중 · 처음 질문을 맞히신 날 0일 / 3일');
    // Newest first; the session after the reload was left before an answer.
    assert.equal(sheet[0].sessions.length, 2);
    assert.match(sheet[0].sessions[0], /^\d{4}년 \d{1,2}월 \d{1,2}일 · 처음 질문은 놓치셨어요 · 맞히신 질문이 없었습니다 · 1번 중 0번 맞히셨어요$/);
    assert.match(sheet[0].sessions[1], / · 처음 보신 날 · 곧바로는 기억하셨어요 · 1번 중 1번 맞히셨어요$/);
    for (const line of sheet[0].sessions) assert.equal(line.includes('문항'), false, line);
    const familyFigures = await page.locator('#summary-facts .fact:not(.family-sheet) .fact-question').allTextContents();
    assert.equal(familyFigures.includes(QUESTION), false, 'the sheet stands for the fact');
    await screenshot(page, 'family-sheet-desktop');
    await page.setViewportSize(PHONE);
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    await page.locator('#summary-facts .family-sheet').scrollIntoViewIfNeeded();
    await screenshot(page, 'family-sheet-phone');
    await page.evaluate(() => {
      document.documentElement.dataset.print = 'summary';
    });
    await page.emulateMedia({ media: 'print' });
    await page.setViewportSize({ width: 794, height: 1123 });
    await screenshot(page, 'family-sheet-print-a4');
    await page.emulateMedia({ media: 'screen' });
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});

// The training as another visit left it: the fact learned two days ago.
function storedTraining(learnedDay) {
  const sheet = (day, opening) => ({ day, opening, longest_right_s: 240, asked: 6, right: 6, missed_s: [] });
  const text = JSON.stringify({
    format: 'hwirodam-family-training',
    version: 1,
    session_minutes: 15,
    chosen: [],
    facts: [{ question: QUESTION, answer: ANSWER, stage: 'learned', right_days: [learnedDay - 2, learnedDay - 1, learnedDay], learned_day: learnedDay, checks_done: 0,
      sessions: [sheet(learnedDay - 3, null), sheet(learnedDay - 2, true), sheet(learnedDay - 1, true), sheet(learnedDay, true)] }],
  });
  return `if (localStorage.getItem('hwirodam-family-training') === null) localStorage.setItem('hwirodam-family-training', ${JSON.stringify(text)});`;
}

test('a fact learned on another visit: the caregiver is told and offered the next, the summary says so', async () => {
  const now = new Date();
  const today = Math.floor(Date.UTC(now.getFullYear(), now.getMonth(), now.getDate()) / 86_400_000);
  const { context, page, problems } = await openGame(rig, { viewport: PHONE, hasTouch: true, initScript: storedFacts() + storedTraining(today - 2) });
  try {
    await page.waitForSelector('#caregiver-open', { state: 'visible' });
    await settle(page);
    await page.tap('#caregiver-open');
    await page.waitForSelector('#caregiver-veil', { state: 'visible' });
    await page.waitForSelector('#caregiver[data-armed="yes"]', { state: 'attached' });
    await page.fill('#family-pin', '2468');
    await page.tap('#family-pin-ok');
    await page.waitForSelector('#family-list-pane', { state: 'visible' });
    assert.equal(await page.locator('#caregiver-status').textContent(), '익히셨습니다. 새 이야기를 넣으셔도 됩니다.');
    await screenshot(page, 'family-learned-offer-phone');
    const sheet = JSON.parse(await page.evaluate(() => Module.hwirodamSession.family({ op: 'sheet' })));
    assert.equal(sheet.length, 1);
    assert.match(sheet[0].state, /^익혔습니다 \(\d{4}년 \d{1,2}월 \d{1,2}일\) · 다음 확인 \d{4}년 \d{1,2}월 \d{1,2}일$/);
    assert.equal(sheet[0].learned, true);
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});
