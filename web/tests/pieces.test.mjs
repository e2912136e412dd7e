// The log file the store keeps in pieces beside its rows, which the page
// reads at start-up instead of every row: the pieces hold exactly the stored
// rows as sessions end (across a piece's end, and when a second tab takes
// over), and pieces missing, damaged, behind the rows or not this store's
// are made anew from the rows, with a file that shows every row meanwhile.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { DESKTOP, gameLogBytes, sharedRig, waitForScreen } from './game.mjs';
import {
  answerAll,
  assertPiecesAgree,
  dataRows,
  downloadBytes,
  openTab,
  readStoredPieces,
  settled,
  startSession,
  storedRows,
} from './logrig.mjs';

const rig = sharedRig();
const gameUrl = () => `${rig.server.url}index.html`;

// More rows than a piece holds (256), so that the file spans pieces.
const MANY_ROWS = 300;

function pastRow(i) {
  const day = String(1 + (i % 28)).padStart(2, '0');
  return `velnor_33_spaced_retrieval,stopped,2025-02-${day}T10:00:00,2025-02-${day}T10:05:00,300,ko,0,${i % 40},1,0,0,${i % 40}\r\n`;
}

// The game's file is its header and every stored row, in the store's order.
async function assertFileHoldsStore(page, message) {
  const header = await page.evaluate(() => Module.hwirodamSession.header());
  const expected = Buffer.from(header + (await storedRows(page)).map((r) => r.text).join(''));
  assert.deepEqual(Buffer.from(await gameLogBytes(page)), expected, message);
  return expected;
}

// Rows through the log's own path, as the game hands them over.
function keepRows(page, from, count) {
  return page.evaluate(
    async ([from, count, rows]) => {
      const { keepRow } = await import('./js/log/log-store.js');
      for (let i = 0; i < count; i++) {
        if (!(await keepRow(`kept-${from + i}`, new TextEncoder().encode(rows[i])))) throw new Error('not stored');
      }
    },
    [from, count, Array.from({ length: count }, (_, i) => pastRow(from + i))],
  );
}

test('the pieces hold every stored row as sessions end, across a piece, after a take-over, and make the next file', async () => {
  const context = await rig.browser.newContext({ viewport: DESKTOP, acceptDownloads: true });
  try {
    const one = await openTab(context, gameUrl());
    let view = await startSession(one.page);
    view = await answerAll(one.page, view, [true]);
    await one.page.keyboard.press('Escape');
    await waitForScreen(one.page, 'menu');
    await settled(one.page);
    await assertPiecesAgree(one.page, "the game's row");
    await keepRows(one.page, 0, MANY_ROWS);
    assert.ok((await one.page.evaluate(readStoredPieces)).length >= 2, 'the rows span pieces');
    await assertPiecesAgree(one.page, 'across the end of a piece');

    // A second tab takes over the session tab one plays.
    view = await startSession(one.page);
    view = await answerAll(one.page, view, [true, false]);
    const two = await openTab(context, gameUrl());
    await two.page.waitForFunction(() => document.documentElement.dataset.elsewhere === 'yes');
    await two.page.bringToFront();
    await two.page.waitForTimeout(700);
    await two.page.click('#play-here');
    await two.page.waitForFunction(() => !document.documentElement.dataset.elsewhere, null, { timeout: 20_000 });
    await one.page.waitForFunction(() => document.documentElement.dataset.elsewhere === 'yes');
    await settled(one.page);
    await settled(two.page);
    const stored = await storedRows(two.page);
    assert.equal(stored.length, MANY_ROWS + 2);
    await assertPiecesAgree(two.page, 'after the take-over');
    const file = await assertFileHoldsStore(one.page, "the stopped tab's file");
    assert.deepEqual(await assertFileHoldsStore(two.page, "the taking tab's file"), file);
    assert.deepEqual(dataRows(file).at(-1).slice(1, 2), ['stopped']);

    // The next visit's file comes from the pieces: the same bytes, downloaded too.
    await two.page.reload();
    await waitForScreen(two.page, 'menu', 60_000);
    await settled(two.page);
    assert.deepEqual(await assertFileHoldsStore(two.page, 'the file of the next visit'), file);
    assert.deepEqual(Buffer.from(await downloadBytes(two.page)), file, 'the download');
    assert.deepEqual(two.problems, []);
    assert.deepEqual(one.problems, []);
  } finally {
    await context.close();
  }
});

// Each spoils the pieces in the store of the page it runs in, in its own way.
async function spoil(how) {
  const db = await new Promise((resolve, reject) => {
    const open = indexedDB.open('hwirodam-log');
    open.onsuccess = () => resolve(open.result);
    open.onerror = () => reject(open.error);
  });
  const tx = db.transaction('rows', 'readwrite');
  const store = tx.objectStore('rows');
  const pieces = IDBKeyRange.lowerBound('');
  const first = () =>
    new Promise((resolve) => {
      store.openCursor(pieces).onsuccess = (e) => resolve(e.target.result.value);
    });
  if (how === 'gone') store.delete(pieces);
  if (how === 'first missing') store.delete((await first()).seq);
  if (how === 'cut short') {
    const p = await first();
    store.put({ ...p, bytes: p.bytes.slice(0, p.bytes.length - 2) });
  }
  if (how === 'sessions swapped') {
    const p = await first();
    store.put({ ...p, sessions: [p.sessions[1], p.sessions[0], ...p.sessions.slice(2)] });
  }
  if (how === 'rows after them') {
    // Stored as a page of before the pieces stores them.
    for (let i = 0; i < 3; i++) {
      const row = `velnor_33_spaced_retrieval,completed,2025-03-0${i + 1}T10:00:00,2025-03-0${i + 1}T10:20:00,1200,ko,0,230,10,0,0,230\r\n`;
      store.add({ session: `older-page-${i}`, row: new TextEncoder().encode(row) });
    }
  }
  await new Promise((resolve, reject) => {
    tx.oncomplete = resolve;
    tx.onabort = () => reject(tx.error);
  });
  db.close();
}

test('pieces missing, damaged, behind the rows or not this store\'s: the page starts with every row and makes them anew', async () => {
  const context = await rig.browser.newContext({ viewport: DESKTOP, acceptDownloads: true });
  try {
    // A store an older page left: rows, and no pieces.
    const seeding = await openTab(context, gameUrl());
    await seeding.page.evaluate(
      (rows) =>
        new Promise((resolve, reject) => {
          const open = indexedDB.open('hwirodam-log');
          open.onsuccess = () => {
            const tx = open.result.transaction('rows', 'readwrite');
            rows.forEach((row, i) => tx.objectStore('rows').add({ session: `past-${i}`, row: new TextEncoder().encode(row) }));
            tx.oncomplete = () => {
              open.result.close();
              resolve();
            };
            tx.onabort = () => reject(tx.error);
          };
          open.onerror = () => reject(open.error);
        }),
      Array.from({ length: MANY_ROWS }, (_, i) => pastRow(i)),
    );
    await seeding.page.close();
    const { page, problems } = await openTab(context, gameUrl());
    await settled(page);
    await assertFileHoldsStore(page, "an older page's rows");
    await assertPiecesAgree(page, "made from an older page's rows");

    for (const how of ['gone', 'first missing', 'cut short', 'sessions swapped', 'rows after them']) {
      await page.evaluate(spoil, how);
      await page.reload();
      await waitForScreen(page, 'menu', 60_000);
      await settled(page);
      await assertFileHoldsStore(page, `${how}: the file`);
      await assertPiecesAgree(page, `${how}: made anew`);
    }
    assert.equal((await storedRows(page)).length, MANY_ROWS + 3);

    // And a session of this visit grows them again.
    let view = await startSession(page);
    view = await answerAll(page, view, [true]);
    await page.keyboard.press('Escape');
    await waitForScreen(page, 'menu');
    await settled(page);
    await assertFileHoldsStore(page, 'with the new session');
    await assertPiecesAgree(page, 'grown by the new session');
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});
