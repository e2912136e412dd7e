// A session survives the tab: a reload, closing the tab, or the tab's process
// killed, mid-level or on the level-complete dialog, each leaves exactly one
// "stopped" row with the session's counters, kept on the next visit. When
// the tab had time, the row is the game's own, ended as the tab went; when it
// was killed, it is made by the game from the checkpoint of the last answer.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { gameLogBytes, sharedRig, waitForScreen } from './game.mjs';
import {
  COL,
  assertPiecesAgree,
  checkpoints,
  counts,
  dataRows,
  downloadBytes,
  fileRows,
  finishLevel,
  openTab,
  settled,
  startSession,
  answerAll,
  gameSessionId,
  storedRows,
  escapeToMenu,
} from './logrig.mjs';

const rig = sharedRig();
const gameUrl = () => `${rig.server.url}index.html`;

// Nothing happens on screen for this long before the tab goes.
const PAUSE_MS = 3000;

// Ways a tab goes. Each returns the page to look at the log from.
async function reload(page) {
  await page.reload();
  await waitForScreen(page, 'menu', 60_000);
  return { page, next: page };
}

async function closeTab(page, runBeforeUnload) {
  await page.close({ runBeforeUnload });
  const { page: next } = await openTab(page.context(), gameUrl());
  return { next };
}

async function crash(page) {
  const cdp = await page.context().newCDPSession(page);
  const crashed = page.waitForEvent('crash');
  // The answer to Page.crash never comes: the page is gone before it.
  cdp.send('Page.crash').catch(() => {});
  await crashed;
  await page.close().catch(() => {});
  const { page: next } = await openTab(page.context(), gameUrl());
  return { next };
}

const CASES = [
  { name: 'a reload after three answers', answers: [true, false, true], end: reload, own: true },
  { name: 'closing the tab after two answers, beforeunload run', answers: [true, true], end: (p) => closeTab(p, true), own: true },
  { name: 'closing the tab after one answer', answers: [false], end: (p) => closeTab(p, false), own: true },
  { name: 'a reload on the level-complete dialog', level: true, end: reload, own: true },
  { name: 'closing the tab on the level-complete dialog', level: true, end: (p) => closeTab(p, true), own: true },
  { name: 'the renderer killed after three answers', answers: [true, true, false], end: crash, own: false },
  { name: 'the renderer killed on the level-complete dialog', level: true, end: crash, own: false },
];

const seconds = (stamp) => Date.parse(stamp + 'Z') / 1000;

for (const c of CASES) {
  test(`one stopped row: ${c.name}`, async () => {
    const context = await rig.browser.newContext({ viewport: { width: 1440, height: 900 }, acceptDownloads: true });
    try {
      const { page, problems } = await openTab(context, gameUrl());
      const startedBefore = Date.now();
      let view = await startSession(page);
      let right = 0;
      let wrong = 0;
      if (c.level) {
        ({ view, right } = await finishLevel(page, view));
        assert.equal(view.screen, 'dialog');
      } else {
        view = await answerAll(page, view, c.answers);
        right = c.answers.filter(Boolean).length;
        wrong = c.answers.length - right;
      }
      const lastChange = Date.now();
      const id = await gameSessionId(page);
      assert.match(id, /^[0-9a-f]{32}$/, "the game's id for the session");
      assert.deepEqual(await fileRows(page), [], 'no row while the session runs');
      await page.waitForTimeout(PAUSE_MS);
      if (c.end !== crash) assert.deepEqual(problems, []);

      const { next } = await c.end(page);
      await settled(next);
      const rows = await fileRows(next);
      assert.deepEqual(counts(rows), [['stopped', right, wrong, right]]);
      const [row] = rows;
      const span = seconds(row[COL.ENDED]) - seconds(row[COL.STARTED]);
      assert.ok(Math.abs(Number(row[COL.DURATION]) - span) <= 1, `duration ${row[COL.DURATION]} fits ${span}`);
      if (c.own) {
        // Ended as the tab went, after the pause.
        assert.ok(Number(row[COL.DURATION]) >= PAUSE_MS / 1000, `the game's own end: ${row}`);
      } else {
        // Ended at the last checkpoint, before the pause.
        assert.ok(Number(row[COL.DURATION]) * 1000 <= lastChange - startedBefore, `the checkpoint's end: ${row}`);
      }

      // Kept once, under the game's id: in the store, the download, and still one after a reload.
      assert.deepEqual(
        (await storedRows(next)).map((r) => r.session),
        [id],
        "stored under the game's id",
      );
      assert.deepEqual(await checkpoints(next), [], 'the checkpoint went with the stored row');
      const downloaded = await downloadBytes(next);
      assert.deepEqual(dataRows(downloaded), rows);
      assert.deepEqual(downloaded, await gameLogBytes(next));
      await next.reload();
      await waitForScreen(next, 'menu', 60_000);
      await settled(next);
      assert.deepEqual(dataRows(await gameLogBytes(next)), rows);
      assert.equal((await storedRows(next)).length, 1);
      await assertPiecesAgree(next);
    } finally {
      await context.close();
    }
  });
}

test('a checkpoint left beside a row the log has already adds no second row', async () => {
  const context = await rig.browser.newContext({ acceptDownloads: true });
  try {
    const { page, problems } = await openTab(context, gameUrl());
    const view = await startSession(page);
    await answerAll(page, view, [true, false]);
    await escapeToMenu(page);
    await settled(page);
    const [stored] = await storedRows(page);
    assert.ok(stored, 'the row is stored');
    // As if the tab died after storing the row and before clearing its
    // checkpoint: the checkpoint is back, with the row it waited with.
    await page.evaluate(({ session, text }) => {
      localStorage.setItem(
        'hwirodam.session.' + session,
        JSON.stringify({ v: 1, state: '', row: text }),
      );
    }, stored);
    await page.close();
    const { page: next } = await openTab(context, gameUrl());
    await settled(next);
    assert.deepEqual(counts(await fileRows(next)), [['stopped', 1, 1, 1]]);
    assert.equal((await storedRows(next)).length, 1);
    assert.deepEqual(await checkpoints(next), []);
    await assertPiecesAgree(next);
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});

test('a row the store would not take waits beside its checkpoint and is stored on the next visit, as the game wrote it', async () => {
  const context = await rig.browser.newContext({ acceptDownloads: true });
  // The first visit's store takes no rows (a full disk, say).
  await context.addInitScript(() => {
    if (!location.search.includes('full')) return;
    IDBObjectStore.prototype.add = function () {
      throw new DOMException('no room', 'QuotaExceededError');
    };
  });
  try {
    const { page } = await openTab(context, `${gameUrl()}?full`);
    const view = await startSession(page);
    await answerAll(page, view, [true, true, true]);
    await escapeToMenu(page);
    await settled(page);
    const written = await gameLogBytes(page);
    assert.deepEqual(counts(dataRows(written)), [['stopped', 3, 0, 3]]);
    assert.equal((await storedRows(page)).length, 0);
    const waiting = await checkpoints(page);
    assert.equal(waiting.length, 1);
    await page.close();

    const { page: next, problems } = await openTab(context, gameUrl());
    await settled(next);
    assert.deepEqual(await gameLogBytes(next), written, 'the same bytes the game wrote');
    assert.deepEqual((await storedRows(next)).map((r) => r.session), [waiting[0].key.slice('hwirodam.session.'.length)]);
    assert.deepEqual(await checkpoints(next), []);
    await assertPiecesAgree(next);
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});
