// The family's training in Chromium: the first session shows the fact and
// asks it; the next session of the same visit opens with the question cold,
// before any study screen, and a miss shows the right answer.
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import { test } from 'node:test';
import {
  DESKTOP,
  answer,
  isStudy,
  isTrial,
  leaveStudy,
  openGame,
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
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});
