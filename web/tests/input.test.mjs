// Every control by keyboard alone, by touch alone and by mouse alone, and a
// key pressed on a page control acting once, never also in the game.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { animationFrames } from './support.mjs';
import { CAREGIVER_PIN, isStudy, openGame, playLevel, readScreen, sharedRig, waitForScreen, waitForView } from './game.mjs';

const rig = sharedRig();

async function focusedId(page) {
  return (await readScreen(page)).active;
}

// Tab until the element with `id` has the focus.
async function tabTo(page, id) {
  for (let i = 0; i < 12; i++) {
    if ((await focusedId(page)) === id) return;
    await page.keyboard.press('Tab');
  }
  assert.fail(`Tab never reached #${id}`);
}

test('keyboard alone: a whole level, the next level, the guide and back', async () => {
  const { page, problems } = await openGame(rig);
  try {
    assert.equal(await focusedId(page), 'start');
    await page.keyboard.press('Enter');
    const { dialog, toasts } = await playLevel(page, 'keyboard');
    assert.equal(toasts.length, 6);
    assert.deepEqual(dialog.lines, ['이번 단계 점수 6 / 6']);
    assert.equal(dialog.active, 'modal-primary');

    await page.keyboard.press('Enter');
    const next = await waitForView(page, isStudy, 'the study screen of level 2');
    assert.deepEqual(next.left, ['단계 2']);
    // Escape keeps its meaning in the game: back to the start screen.
    await page.keyboard.press('Escape');
    await waitForScreen(page, 'menu');
    // Level 2 reached is saved: going on with it has the keyboard first.
    assert.equal(await focusedId(page), 'continue');

    // I opens the guide from the start screen, as in the game; Escape leaves it.
    await page.keyboard.press('i');
    await waitForScreen(page, 'dialog');
    let view = await readScreen(page);
    assert.deepEqual([view.kicker, view.title, view.active], ['안내', '게임 안내', 'modal-primary']);
    await page.keyboard.press('Escape');
    await waitForScreen(page, 'menu');

    // The guide button by Tab and Enter; its dialog's button by Space.
    await tabTo(page, 'guide');
    await page.keyboard.press('Enter');
    await waitForScreen(page, 'dialog');
    view = await readScreen(page);
    assert.equal(view.title, '게임 안내');
    assert.equal(view.active, 'modal-primary');
    await page.keyboard.press('Space');
    await waitForScreen(page, 'menu');
    assert.deepEqual(problems, []);
  } finally {
    await page.context().close();
  }
});

test('touch alone: a whole level, back to the start screen, the guide and back', async () => {
  const { page, problems } = await openGame(rig, { hasTouch: true });
  try {
    const tapOn = async (selector) => {
      const box = await page.locator(selector).boundingBox();
      await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
    };
    await tapOn('#start');
    const { dialog, toasts } = await playLevel(page, 'touch');
    assert.equal(toasts.length, 6);
    assert.deepEqual(dialog.lines, ['이번 단계 점수 6 / 6']);
    await tapOn('#modal-secondary');
    await waitForScreen(page, 'menu');
    await tapOn('#guide');
    await waitForScreen(page, 'dialog');
    assert.equal((await readScreen(page)).title, '게임 안내');
    await tapOn('#modal-primary');
    await waitForScreen(page, 'menu');
    assert.deepEqual(problems, []);
  } finally {
    await page.context().close();
  }
});

test('mouse alone: a whole level and on to the next', async () => {
  const { page, problems } = await openGame(rig);
  try {
    await page.click('#start');
    const { toasts } = await playLevel(page, 'mouse');
    assert.equal(toasts.length, 6);
    await page.click('#modal-primary');
    const next = await waitForView(page, isStudy, 'the study screen of level 2');
    assert.deepEqual(next.left, ['단계 2']);
    assert.deepEqual(problems, []);
  } finally {
    await page.context().close();
  }
});

// Counts payloads that show the play screen: a key that also reached the
// game on the start screen would start a level.
async function watchForPlay(page) {
  await page.evaluate(() => {
    const ui = window.__pavoxGameUi;
    const original = ui.setState;
    window.__playShown = 0;
    ui.setState = function (text) {
      if (JSON.parse(text).hudVisible) window.__playShown += 1;
      return original.call(this, text);
    };
  });
}

test('a key pressed on a page control acts once, and only on the page', async () => {
  const { page, problems } = await openGame(rig);
  try {
    await watchForPlay(page);

    // The caregiver's area by keys alone: its number chosen, typed twice.
    await tabTo(page, 'caregiver-open');
    await page.keyboard.press('Enter');
    for (let i = 0; i < 2; i++) {
      await page.waitForSelector('#caregiver[data-armed="yes"]', { state: 'attached' });
      assert.equal(await focusedId(page), 'family-pin');
      await page.keyboard.type(CAREGIVER_PIN);
      await page.keyboard.press('Enter');
    }
    await page.waitForSelector('#family-list-pane', { state: 'visible' });
    await page.waitForSelector('#caregiver[data-armed="yes"]', { state: 'attached' });
    await tabTo(page, 'progress-open');
    await page.keyboard.press('Enter');
    await page.waitForSelector('#progress-veil', { state: 'visible' });
    assert.equal(await focusedId(page), 'progress-close');
    await page.keyboard.press('Escape');
    await page.waitForSelector('#progress-veil', { state: 'hidden' });
    assert.equal(await focusedId(page), 'progress-open');

    await page.waitForSelector('#caregiver[data-armed="yes"]', { state: 'attached' });
    await tabTo(page, 'download');
    await page.keyboard.press('Space');
    await page.waitForFunction(() => document.getElementById('caregiver-status').textContent !== '');
    await page.keyboard.press('Escape');
    await page.waitForSelector('#caregiver-veil', { state: 'hidden' });
    assert.equal(await focusedId(page), 'caregiver-open');

    // Enter on the guide button opens the guide, and nothing else.
    await tabTo(page, 'guide');
    await page.keyboard.press('Enter');
    await waitForScreen(page, 'dialog');
    await page.keyboard.press('Escape');
    await waitForScreen(page, 'menu');

    await animationFrames(page, 30);
    assert.equal(await page.evaluate(() => window.__playShown), 0, 'no level started');
    assert.equal((await readScreen(page)).screen, 'menu');
    assert.deepEqual(problems, []);
  } finally {
    await page.context().close();
  }
});

test('a key held through a change of screen counts as one press', async () => {
  const { page, problems } = await openGame(rig);
  try {
    // Enter held on the start button: its repeats reach the canvas, but the
    // study screen stays until a new press.
    assert.equal(await focusedId(page), 'start');
    await page.keyboard.down('Enter');
    await waitForView(page, isStudy, 'the study screen');
    for (let i = 0; i < 3; i++) await page.keyboard.down('Enter');
    await animationFrames(page, 20);
    assert.ok(isStudy(await readScreen(page)), 'repeats are not presses');
    await page.keyboard.up('Enter');
    await page.keyboard.press('Enter');
    await waitForView(page, (v) => v.screen === 'play' && v.blocks.length === 5, 'the first trial');

    // Escape leaves for the start screen and is released there; the next
    // Escape on the canvas is a new press all the same.
    for (let round = 0; round < 2; round++) {
      await page.keyboard.down('Escape');
      await waitForScreen(page, 'menu');
      await page.keyboard.up('Escape');
      await page.keyboard.press('Enter');
      await waitForView(page, isStudy, 'the study screen');
    }
    await page.keyboard.press('Escape');
    await waitForScreen(page, 'menu');
    assert.deepEqual(problems, []);
  } finally {
    await page.context().close();
  }
});
