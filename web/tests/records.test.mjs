// The records at their edges, each checked by the bytes it must leave: a
// store that opens only after the page stopped waiting for it, a hung tab
// taken over by force, and the site's data cleared in the middle of a trial
// followed by a crash before the next screen.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { test } from 'node:test';
import { closeProgressView, gameLogBytes, openProgressView, sharedRig, waitForScreen } from './game.mjs';
import {
  answerAll,
  assertPiecesAgree,
  counts,
  csvRows,
  dataRows,
  downloadBytes,
  openTab,
  settled,
  startSession,
  storedRows,
} from './logrig.mjs';

const rig = sharedRig();
const gameUrl = () => `${rig.server.url}index.html`;
const origin = () => new URL(rig.server.url).origin;
const FIXTURES = path.join(path.dirname(fileURLToPath(import.meta.url)), 'fixtures');
const PAST = fs.readFileSync(path.join(FIXTURES, 'past-sessions.csv'));

// The fixture's rows into the store, as a visit before this one left them.
async function seedStore(page, bytes) {
  const rows = csvRows(bytes);
  const text = bytes.toString('utf8');
  const records = text.split('\r\n').slice(1, rows.length).map((line) => line + '\r\n');
  await page.evaluate(
    (lines) =>
      new Promise((resolve, reject) => {
        const open = indexedDB.open('hwirodam-log');
        open.onerror = () => reject(open.error);
        open.onsuccess = () => {
          const db = open.result;
          const tx = db.transaction('rows', 'readwrite');
          lines.forEach((line, i) => tx.objectStore('rows').add({ session: `past-${i}`, row: new TextEncoder().encode(line) }));
          tx.oncomplete = () => {
            db.close();
            resolve();
          };
          tx.onerror = () => reject(tx.error);
        };
      }),
    records,
  );
}

test("a store that opens after the page's wait: the file, the download and the progress view show the stored sessions", async () => {
  const context = await rig.browser.newContext({ viewport: { width: 1440, height: 900 }, acceptDownloads: true });
  try {
    const first = await openTab(context, gameUrl());
    await seedStore(first.page, PAST);
    await first.page.close();

    // The store answers only after the page's five seconds of waiting.
    await context.addInitScript(() => {
      const open = IDBFactory.prototype.open;
      IDBFactory.prototype.open = function (name, version) {
        if (name !== 'hwirodam-log') return open.call(this, name, version);
        const factory = this;
        const late = { result: undefined, error: null, readyState: 'pending' };
        setTimeout(() => {
          const real = open.call(factory, name, version);
          real.onupgradeneeded = (e) => {
            late.result = real.result;
            late.transaction = real.transaction;
            if (late.onupgradeneeded) late.onupgradeneeded(e);
          };
          real.onsuccess = (e) => {
            late.result = real.result;
            if (late.onsuccess) late.onsuccess(e);
          };
          real.onerror = (e) => {
            late.error = real.error;
            if (late.onerror) late.onerror(e);
          };
        }, 7000);
        return late;
      };
    });
    const { page, problems } = await openTab(context, gameUrl());
    await page.waitForFunction(
      (size) => {
        try {
          return FS.readFile('/session_logs/velnor_33_spaced_retrieval_sessions.csv').length === size;
        } catch (e) {
          return false;
        }
      },
      PAST.length,
      { timeout: 20_000 },
    );
    assert.deepEqual(Buffer.from(await gameLogBytes(page)), PAST, "the game's file: the stored rows byte for byte");
    assert.deepEqual(Buffer.from(await downloadBytes(page)), PAST, 'the download');
    await openProgressView(page);
    assert.equal(await page.locator('#progress-list li').count(), 2, 'both sessions in the progress view');
    await closeProgressView(page);

    // A session of this visit comes after them.
    let view = await startSession(page);
    view = await answerAll(page, view, [true]);
    await page.keyboard.press('Escape');
    await waitForScreen(page, 'menu');
    await settled(page);
    const file = Buffer.from(await gameLogBytes(page));
    assert.deepEqual(file.subarray(0, PAST.length), PAST);
    assert.deepEqual(counts(dataRows(file)).slice(2), [['stopped', 1, 0, 1]]);
    await assertPiecesAgree(page, 'the late store: its rows, then the new one');
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});

test('a hung tab taken over by force: one version of its row, the stored one, in both files and the store', async () => {
  const context = await rig.browser.newContext({ viewport: { width: 1440, height: 900 }, acceptDownloads: true });
  try {
    const one = await openTab(context, gameUrl());
    let view = await startSession(one.page);
    view = await answerAll(one.page, view, [true, true]);
    const two = await openTab(context, gameUrl());
    await two.page.waitForFunction(() => document.documentElement.dataset.elsewhere === 'yes');
    await two.page.bringToFront();
    await two.page.waitForTimeout(700);
    // Tab one hears nothing for longer than tab two waits before it takes the game.
    const hang = one.page.evaluate(() => {
      const until = Date.now() + 8000;
      while (Date.now() < until) {
        // busy: no message, no timer, no frame
      }
    });
    await two.page.click('#play-here');
    await two.page.waitForFunction(() => !document.documentElement.dataset.elsewhere, null, { timeout: 20_000 });
    await hang;
    await one.page.waitForFunction(() => document.documentElement.dataset.elsewhere === 'yes', null, { timeout: 20_000 });
    await settled(one.page);
    await settled(two.page);
    // Tab one's own row (ended later) went to the store after tab two's: the
    // store kept the first, and tab one's file takes it over.
    const stored = await storedRows(two.page);
    assert.equal(stored.length, 1, 'one row stored');
    const header = await one.page.evaluate(() => Module.hwirodamSession.header());
    const expected = Buffer.from(header + stored[0].text);
    await one.page.waitForFunction(
      (size) => FS.readFile('/session_logs/velnor_33_spaced_retrieval_sessions.csv').length === size,
      expected.length,
      { timeout: 10_000 },
    );
    assert.deepEqual(Buffer.from(await gameLogBytes(one.page)), expected, "the hung tab's file");
    assert.deepEqual(Buffer.from(await gameLogBytes(two.page)), expected, "the taking tab's file");
    assert.deepEqual(counts(dataRows(expected)), [['stopped', 2, 0, 2]]);
    await assertPiecesAgree(two.page, 'the stored version alone');
    assert.deepEqual(one.problems, []);
    assert.deepEqual(two.problems, []);
  } finally {
    await context.close();
  }
});

test('the site data cleared mid-trial, then a crash before the next screen: the session is still one stopped row', async () => {
  const context = await rig.browser.newContext({ viewport: { width: 1440, height: 900 }, acceptDownloads: true });
  try {
    const { page } = await openTab(context, gameUrl());
    let view = await startSession(page);
    view = await answerAll(page, view, [true, false]);
    const cdp = await context.newCDPSession(page);
    await cdp.send('Storage.clearDataForOrigin', { origin: origin(), storageTypes: 'all' });
    // The checkpoint is back as soon as the page learns of the clearing, with
    // no answer in between.
    await page.waitForFunction(() => Object.keys(localStorage).some((k) => k.startsWith('hwirodam.session.')), null, {
      timeout: 5000,
    });
    const crashed = page.waitForEvent('crash');
    cdp.send('Page.crash').catch(() => {});
    await crashed;
    await page.close().catch(() => {});
    const next = await openTab(context, gameUrl());
    await settled(next.page);
    const rows = dataRows(await gameLogBytes(next.page));
    assert.deepEqual(counts(rows), [['stopped', 1, 1, 1]], 'the session of the two answers');
    assert.equal((await storedRows(next.page)).length, 1);
    await assertPiecesAgree(next.page);
    assert.deepEqual(next.problems, []);
  } finally {
    await context.close();
  }
});
