// One log for every tab, and one tab playing at a time: a second tab says the
// game is open elsewhere and offers to play here; taking over ends the other
// tab's session as "stopped". Three sessions played in turn by two tabs are
// all in each tab's file, download and progress view.
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { test } from 'node:test';
import { closeProgressView, gameLogBytes, openProgressView, sharedRig, waitForScreen } from './game.mjs';
import {
  answerAll,
  assertPiecesAgree,
  checkpoints,
  counts,
  csvRows,
  dataRows,
  downloadBytes,
  escapeToMenu,
  fileRows,
  openTab,
  settled,
  startSession,
  gameSessionId,
  storedRows,
} from './logrig.mjs';

const rig = sharedRig();
const AXE_PATH = createRequire(import.meta.url).resolve('axe-core/axe.min.js');

async function axeViolations(page) {
  await page.addScriptTag({ path: AXE_PATH });
  return page.evaluate(async () => {
    const result = await window.axe.run(document, { rules: { 'color-contrast-enhanced': { enabled: true } } });
    return result.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
  });
}
const gameUrl = () => `${rig.server.url}index.html`;

const COVER_TEXT =
  '휘로담이 다른 창에서 열려 있습니다. 여기에서 하시면 그 창의 게임은 멈추고, 그때까지 하신 것은 기록에 남습니다.';

const covered = (page) => page.evaluate(() => document.documentElement.dataset.elsewhere === 'yes');

async function waitCovered(page, on) {
  await page.waitForFunction((want) => (document.documentElement.dataset.elsewhere === 'yes') === want, on, {
    timeout: 15_000,
  });
}

async function playHere(page, other) {
  await page.bringToFront();
  await page.waitForTimeout(700);
  await page.click('#play-here');
  await waitCovered(page, false);
  await waitCovered(other, true);
  await waitForScreen(page, 'menu');
}

// Each session of the progress view, newest first: its outcome and counts.
async function progressTable(page) {
  await openProgressView(page);
  await page.waitForFunction(() => document.querySelectorAll('#progress-list li').length >= 3, null, {
    timeout: 10_000,
  });
  const table = await page.$$eval('#progress-list li', (items) =>
    items.map((li) =>
      ['.session-status', '.count-right', '.count-wrong'].map((sel) => li.querySelector(sel).textContent),
    ),
  );
  await closeProgressView(page);
  return table;
}

test('two tabs play three sessions in turn: every row in both tabs, the take-over stops the other session', async () => {
  const context = await rig.browser.newContext({ viewport: { width: 1440, height: 900 }, acceptDownloads: true });
  try {
    const one = await openTab(context, gameUrl());
    assert.equal(await covered(one.page), false, 'the first tab plays');

    // Session 1 in tab 1: two answers, then tab 2 opens.
    let view = await startSession(one.page);
    await answerAll(one.page, view, [true, true]);
    const firstId = await gameSessionId(one.page);
    const two = await openTab(context, gameUrl());
    await waitCovered(two.page, true);
    assert.equal(await two.page.locator('#elsewhere-title').textContent(), '다른 창에서 열려 있습니다');
    assert.equal(await two.page.locator('#elsewhere-text').textContent(), COVER_TEXT);
    assert.equal(await two.page.evaluate(() => document.activeElement.id), 'play-here');
    // Nothing beneath the cover takes a key: Enter does not start a game there.
    await two.page.evaluate(() => document.activeElement.blur());
    await two.page.keyboard.press('Enter');
    await two.page.waitForTimeout(500);
    assert.equal(await two.page.evaluate(() => document.documentElement.dataset.screen), 'menu');
    assert.deepEqual(await axeViolations(two.page), [], 'the cover passes axe');
    assert.deepEqual(await fileRows(one.page), [], 'session 1 still runs');

    // Tab 2 takes over: tab 1's session is stopped with its two answers.
    await playHere(two.page, one.page);
    await settled(one.page);
    assert.deepEqual(counts(await fileRows(two.page)), [['stopped', 2, 0, 2]], "tab 1's row reached tab 2");
    assert.deepEqual(
      (await storedRows(two.page)).map((r) => r.session),
      [firstId],
      "the take-over's row is stored under the game's id",
    );

    // Session 2 in tab 2: one wrong answer, Escape.
    view = await startSession(two.page);
    await answerAll(two.page, view, [false]);
    await escapeToMenu(two.page);
    await settled(two.page);

    // Tab 1 plays again (nothing runs in tab 2 now), on the start screen its
    // stopped session left: session 3, one right answer.
    await playHere(one.page, two.page);
    view = await startSession(one.page);
    await answerAll(one.page, view, [true]);
    await escapeToMenu(one.page);
    await settled(one.page);

    const expected = [
      ['stopped', 2, 0, 2],
      ['stopped', 0, 1, 0],
      ['stopped', 1, 0, 1],
    ];
    const fileOne = await gameLogBytes(one.page);
    assert.deepEqual(counts(dataRows(fileOne)), expected, "tab 1's file");
    const downloadOne = await downloadBytes(one.page);
    assert.deepEqual(downloadOne, fileOne, "tab 1's download");
    // Newest first.
    const table = [
      ['중간에 그만둠', '맞힌 답 1개', '틀린 답 0개'],
      ['중간에 그만둠', '맞힌 답 0개', '틀린 답 1개'],
      ['중간에 그만둠', '맞힌 답 2개', '틀린 답 0개'],
    ];
    assert.deepEqual(await progressTable(one.page), table, "tab 1's progress view");

    // Tab 2 has the rows tab 1 wrote since, without taking over.
    await two.page.waitForFunction(
      (n) => {
        try {
          return new TextDecoder().decode(FS.readFile('/session_logs/velnor_33_spaced_retrieval_sessions.csv')).split('\r\n').length - 2 >= n;
        } catch (e) {
          return false;
        }
      },
      3,
      { timeout: 10_000 },
    );
    assert.deepEqual(await gameLogBytes(two.page), fileOne, "tab 2's file is tab 1's, byte for byte");
    await playHere(two.page, one.page);
    assert.deepEqual(await downloadBytes(two.page), downloadOne, "tab 2's download");
    assert.deepEqual(await progressTable(two.page), table, "tab 2's progress view");

    assert.equal((await storedRows(two.page)).length, 3, 'one record per row');
    await assertPiecesAgree(two.page);
    assert.deepEqual(await checkpoints(two.page), []);
    assert.deepEqual(one.problems, []);
    assert.deepEqual(two.problems, []);
  } finally {
    await context.close();
  }
});

test('a tab that does not hear the ask is taken over after a while; its session still leaves one row', async () => {
  const context = await rig.browser.newContext({ acceptDownloads: true });
  // The first tab hears no other tab (a browser without BroadcastChannel).
  await context.addInitScript(() => {
    if (location.search.includes('deaf')) window.BroadcastChannel = undefined;
  });
  try {
    const one = await openTab(context, `${gameUrl()}?deaf`);
    const view = await startSession(one.page);
    await answerAll(one.page, view, [true, false, true]);
    const two = await openTab(context, gameUrl());
    await waitCovered(two.page, true);
    await two.page.click('#play-here');
    assert.equal(await two.page.locator('#play-here').textContent(), '잠시만 기다려 주세요');
    await waitCovered(two.page, false);
    await waitCovered(one.page, true);
    await settled(two.page);
    await settled(one.page);

    const expected = [['stopped', 2, 1, 2]];
    assert.equal((await storedRows(two.page)).length, 1, 'one row for the session, whoever stored it first');
    assert.deepEqual(counts(await fileRows(two.page)), expected);
    assert.deepEqual(counts(await fileRows(one.page)), expected);
    assert.deepEqual(await checkpoints(two.page), []);
    assert.deepEqual(one.problems, []);
    assert.deepEqual(two.problems, []);
  } finally {
    await context.close();
  }
});

test("without Web Locks both tabs play; neither takes the other's running session for dead, and each has both rows", async () => {
  const context = await rig.browser.newContext({ acceptDownloads: true });
  await context.addInitScript(() => {
    Object.defineProperty(Navigator.prototype, 'locks', { configurable: true, get: () => undefined });
  });
  try {
    const one = await openTab(context, gameUrl());
    let view = await startSession(one.page);
    view = await answerAll(one.page, view, [true]);
    // Tab 2 opens while session 1 runs, and plays at once.
    const two = await openTab(context, gameUrl());
    assert.equal(await covered(two.page), false);
    let other = await startSession(two.page);
    other = await answerAll(two.page, other, [false]);
    await escapeToMenu(two.page);
    await settled(two.page);
    // Session 1 goes on in tab 1: its row has all its answers.
    await one.page.bringToFront();
    await answerAll(one.page, view, [true, false]);
    await escapeToMenu(one.page);
    await settled(one.page);

    // Each row as the store holds it, read by Python's csv module.
    const stored = (await storedRows(one.page)).map((r) => csvRows(Buffer.from(r.text, 'utf8'))[0]);
    assert.deepEqual(counts(stored), [
      ['stopped', 0, 1, 0],
      ['stopped', 2, 1, 2],
    ]);
    await two.page.waitForFunction(() => Number(document.documentElement.dataset.logSaved) >= 1);
    for (const tab of [one, two]) {
      await tab.page.waitForFunction(
        () => new TextDecoder().decode(FS.readFile('/session_logs/velnor_33_spaced_retrieval_sessions.csv')).split('\r\n').length === 4,
        null,
        { timeout: 10_000 },
      );
      assert.deepEqual(counts(await fileRows(tab.page)).sort(), [
        ['stopped', 0, 1, 0],
        ['stopped', 2, 1, 2],
      ]);
    }
    assert.deepEqual(await checkpoints(one.page), []);
    assert.deepEqual(one.problems, []);
    assert.deepEqual(two.problems, []);
  } finally {
    await context.close();
  }
});
