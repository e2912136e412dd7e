// The game asks the browser for no frames while its screen stands still, and
// steps again at once on a key, a press, a page button or a resize; the
// frames it slept still count in the answer's time. The animation frames the
// page asks for are counted, none are timed.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { isStudy, isTrial, leaveStudy, openGame, settle, sharedRig, waitForScreen, waitForView } from './game.mjs';

const rig = sharedRig();
const ANSWERS_PATH = '/session_logs/velnor_33_spaced_retrieval_answers.csv';

// Every requestAnimationFrame of the page, the game's loop's among them.
const countFrames = () => {
  window.__frameRequests = 0;
  const request = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (callback) => {
    window.__frameRequests += 1;
    return request(callback);
  };
};

const requests = (page) => page.evaluate(() => window.__frameRequests);

// The requests made while the screen is left alone for a second.
async function requestsWhileStill(page) {
  await settle(page);
  const before = await requests(page);
  await page.waitForTimeout(1000);
  return (await requests(page)) - before;
}

const selectedOption = (page) =>
  page.evaluate(() => {
    const options = Array.from(document.querySelectorAll('#choices [role="option"]'));
    return options.findIndex((o) => o.getAttribute('aria-selected') === 'true');
  });

test('still screens ask for no frames; a key, a button and a resize wake the game', async () => {
  const { context, page, problems } = await openGame(rig, { initScript: countFrames });
  try {
    const still = async (name) => assert.equal(await requestsWhileStill(page), 0, `${name}: frames asked while still`);
    await still('menu');

    await page.click('#guide');
    await waitForScreen(page, 'dialog');
    await still('guide');
    await page.keyboard.press('Escape');
    await waitForScreen(page, 'menu');
    await still('menu again');

    // The page's own button: an action queued wakes the game.
    await page.click('#start');
    await waitForView(page, isStudy, 'the study screen');
    await still('study screen');

    await leaveStudy(page, 'keyboard');
    await waitForView(page, isTrial, 'a trial');
    await still('trial');

    // An arrow after a still spell moves the ring, and the page's list with it.
    const cases = [
      ['ArrowDown', 1],
      ['ArrowDown', 2],
      ['ArrowUp', 1],
    ];
    for (const [key, at] of cases) {
      const before = await requests(page);
      await page.keyboard.press(key);
      await page.waitForFunction((n) => window.__frameRequests > n, before);
      await page.waitForFunction(
        (want) =>
          Array.from(document.querySelectorAll('#choices [role="option"]')).findIndex(
            (o) => o.getAttribute('aria-selected') === 'true',
          ) === want,
        at,
      );
      assert.equal(await selectedOption(page), at, key);
      await still(`trial after ${key}`);
    }

    // A resize wakes it too, and it falls asleep again.
    const before = await requests(page);
    await page.setViewportSize({ width: 1280, height: 800 });
    await page.waitForFunction((n) => window.__frameRequests > n, before);
    await still('trial after a resize');
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});

test('the seconds a trial stood still count in its answer time', async () => {
  const { context, page, problems } = await openGame(rig, { initScript: countFrames });
  try {
    await page.keyboard.press('Enter');
    await waitForView(page, isStudy, 'the study screen');
    await leaveStudy(page, 'keyboard');
    await waitForView(page, isTrial, 'a trial');
    assert.equal(await requestsWhileStill(page), 0, 'the trial is still');
    await page.waitForTimeout(1500);
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.getElementById('toast').textContent !== '');
    const rows = await page.evaluate((p) => new TextDecoder().decode(FS.readFile(p)).trim().split(/\r?\n/), ANSWERS_PATH);
    const header = rows[0].split(',');
    const last = rows[rows.length - 1].split(',');
    // The question and the option may hold quoted commas: the column is
    // counted from the row's end.
    const fromEnd = header.length - header.indexOf('response_ms');
    const ms = Number(last[last.length - fromEnd]);
    // At least the 3.2 s the trial stood (0.7 s settling, 1 s counted, 1.5 s
    // more): the frames slept were not lost.
    assert.ok(ms >= 3100, `response_ms ${ms}`);
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});
