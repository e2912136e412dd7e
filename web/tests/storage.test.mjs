// The browser's storage under the log: the page asks to keep it at the first
// finished session and says whether it is kept; says so when the stored log
// is cleared while the page is open, or cannot be opened at all, and keeps
// this visit's rows for the download; and takes the log kept the old way
// (the whole file in one record) over on its first start, losing nothing.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { TEXTS } from '../js/log/log-store.js';
import { LOG_PATH, closeProgressView, gameLogBytes, openProgressView, sharedRig, waitForScreen } from './game.mjs';
import {
  answerAll,
  assertPiecesAgree,
  counts,
  dataRows,
  downloadBytes,
  escapeToMenu,
  openTab,
  settled,
  startSession,
  storedRows,
} from './logrig.mjs';

const rig = sharedRig();
const gameUrl = () => `${rig.server.url}index.html`;
const origin = () => rig.server.url.replace(/\/$/, '');

async function storageLineOf(page) {
  await openProgressView(page);
  const line = await page.locator('#progress-unkept');
  assert.ok(await line.isVisible(), 'the storage line shows');
  const text = await line.textContent();
  const lines = await line.evaluate((el) => el.getBoundingClientRect().height / parseFloat(getComputedStyle(el).lineHeight));
  assert.ok(lines < 1.5, `one line at the desktop size: ${text}`);
  await closeProgressView(page);
  return text;
}

// The start screen's word leads where the person who can act can go: the
// caregiver's door and, inside, the download, each by the name it shows.
async function leadsToTheDownload(page) {
  const said = await page.locator('#menu-status').textContent();
  for (const id of ['caregiver-open', 'download']) {
    const name = await page.locator(`#${id}`).textContent();
    assert.ok(said.includes(name), `"${said}" names ${name}`);
  }
  return said;
}

async function quickSession(page, answers) {
  const view = await startSession(page);
  await answerAll(page, view, answers);
  await escapeToMenu(page);
  await settled(page);
}

test('the first finished session asks the browser to keep the log, once; the progress view says what it answered', async () => {
  const cases = [
    { name: 'kept when asked', persisted: false, grants: true, asks: 1, line: TEXTS.keptLine },
    { name: 'refused', persisted: false, grants: false, asks: 1, line: TEXTS.mayEvictLine },
    { name: 'kept already', persisted: true, grants: true, asks: 0, line: TEXTS.keptLine },
  ];
  for (const c of cases) {
    const context = await rig.browser.newContext({ viewport: { width: 1440, height: 900 } });
    try {
      await context.addInitScript(({ persisted, grants }) => {
        let kept = persisted;
        window.__persistAsked = 0;
        navigator.storage.persisted = () => Promise.resolve(kept);
        navigator.storage.persist = () => {
          window.__persistAsked += 1;
          kept = grants;
          return Promise.resolve(grants);
        };
      }, c);
      const { page, problems } = await openTab(context, gameUrl());
      assert.equal(await page.evaluate(() => window.__persistAsked), 0, `${c.name}: not before a session`);
      await quickSession(page, [true]);
      await quickSession(page, [false]);
      await page.waitForTimeout(300);
      assert.equal(await page.evaluate(() => window.__persistAsked), c.asks, `${c.name}: asked`);
      assert.equal(await storageLineOf(page), c.line, c.name);
      assert.deepEqual(problems, []);
    } finally {
      await context.close();
    }
  }
});

test("storage cleared with the tab open: the page says so, and this visit's rows are still downloadable", async () => {
  const context = await rig.browser.newContext({ viewport: { width: 1440, height: 900 }, acceptDownloads: true });
  try {
    const { page, problems } = await openTab(context, gameUrl());
    await quickSession(page, [true, true]);
    assert.equal((await storedRows(page)).length, 1);

    // Session 2 runs when the site's data is cleared.
    let view = await startSession(page);
    view = await answerAll(page, view, [true]);
    const cdp = await context.newCDPSession(page);
    await cdp.send('Storage.clearDataForOrigin', { origin: origin(), storageTypes: 'all' });
    await answerAll(page, view, [false]);
    await escapeToMenu(page);
    await settled(page);

    assert.equal(await leadsToTheDownload(page), TEXTS.goneNotice, 'the start screen says so');
    assert.equal(await storageLineOf(page), TEXTS.goneLine, 'and the progress view');
    const expected = [
      ['stopped', 2, 0, 2],
      ['stopped', 1, 1, 1],
    ];
    const downloaded = await downloadBytes(page);
    assert.deepEqual(counts(dataRows(downloaded)), expected, 'both rows of this visit');
    assert.deepEqual(downloaded, await gameLogBytes(page));
    // The word comes back with the start screen.
    await quickSession(page, []);
    assert.equal(await page.locator('#menu-status').textContent(), TEXTS.goneNotice);

    // The rows after the clearing are kept anew; the ones before went with it.
    const after = await storedRows(page);
    assert.equal(after.length, 2);
    await page.reload();
    await waitForScreen(page, 'menu', 60_000);
    assert.deepEqual(counts(dataRows(await gameLogBytes(page))), [
      ['stopped', 1, 1, 1],
      ['stopped', 0, 0, 0],
    ]);
    await assertPiecesAgree(page, "the new store's pieces");
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});

test('a store that cannot be opened is said on the start screen, and the visit still logs', async () => {
  const context = await rig.browser.newContext({ viewport: { width: 1440, height: 900 }, acceptDownloads: true });
  await context.addInitScript(() => {
    IDBFactory.prototype.open = function () {
      const request = { result: undefined, error: new DOMException('refused', 'UnknownError') };
      setTimeout(() => request.onerror && request.onerror(new Event('error')), 0);
      return request;
    };
  });
  try {
    const { page, problems } = await openTab(context, gameUrl());
    assert.equal(await leadsToTheDownload(page), TEXTS.cannotStoreNotice);
    await quickSession(page, [true]);
    assert.equal(await storageLineOf(page), TEXTS.unkeptLine);
    assert.deepEqual(counts(dataRows(await downloadBytes(page))), [['stopped', 1, 0, 1]]);
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});

// The old page kept the log directory in IDBFS: a database named after the
// mount point, each file under its path with its bytes in `contents`.
function writeOldLog(page, text) {
  return page.evaluate(
    ({ path, text }) =>
      new Promise((resolve, reject) => {
        const open = indexedDB.open('/session_logs', 21);
        open.onupgradeneeded = () => {
          const store = open.result.createObjectStore('FILE_DATA');
          store.createIndex('timestamp', 'timestamp', { unique: false });
        };
        open.onerror = () => reject(open.error);
        open.onsuccess = () => {
          const db = open.result;
          const tx = db.transaction('FILE_DATA', 'readwrite');
          tx.objectStore('FILE_DATA').put(
            { timestamp: new Date(), mode: 33188, contents: new TextEncoder().encode(text) },
            path,
          );
          tx.oncomplete = () => {
            db.close();
            resolve();
          };
          tx.onerror = () => reject(tx.error);
        };
      }),
    { path: LOG_PATH, text },
  );
}

const HEADER =
  'game,status,started_at,ended_at,duration_seconds,language,levels_cleared,correct_actions,wrong_actions,hints_used,restarts,score\r\n';
const OLD_ROWS = [
  'velnor_33_spaced_retrieval,completed,2025-03-05T09:07:00,2025-03-05T09:40:10,1990,ko,0,230,10,0,0,230\r\n',
  'velnor_33_spaced_retrieval,stopped,2025-03-06T18:30:59,2025-03-06T18:32:00,61,ko,0,3,2,0,0,3\r\n',
];

test('the log kept the old way is taken over on the first start, byte for byte, and only once', async () => {
  const context = await rig.browser.newContext({ viewport: { width: 1440, height: 900 }, acceptDownloads: true });
  // A page of the same origin that is not the game, to set the old log up.
  await context.route('**/blank.html', (route) => route.fulfill({ contentType: 'text/html', body: '<!doctype html><title>x</title>' }));
  try {
    const setup = await context.newPage();
    await setup.goto(`${rig.server.url}blank.html`);
    const old = HEADER + OLD_ROWS.join('');
    await writeOldLog(setup, old);
    await setup.close();

    const { page, problems } = await openTab(context, gameUrl());
    assert.equal(Buffer.from(await gameLogBytes(page)).toString('utf8'), old, 'the old file, as it was');
    assert.equal((await storedRows(page)).length, 2);
    await quickSession(page, [true]);

    // The old page, still open somewhere, appended one more row: only that one is new.
    const grown = old + 'velnor_33_spaced_retrieval,stopped,2025-03-07T07:00:00,2025-03-07T07:00:05,5,ko,0,0,1,0,0,0';
    await writeOldLog(page, grown);
    await page.reload();
    await waitForScreen(page, 'menu', 60_000);
    const rows = dataRows(await gameLogBytes(page));
    assert.deepEqual(counts(rows), [
      ['completed', 230, 10, 230],
      ['stopped', 3, 2, 3],
      ['stopped', 1, 0, 1],
      ['stopped', 0, 1, 0],
    ]);
    assert.equal((await storedRows(page)).length, 4);
    await page.reload();
    await waitForScreen(page, 'menu', 60_000);
    assert.equal((await storedRows(page)).length, 4, 'a third start adds nothing');
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});

test('local storage refused: no checkpoints, and finished sessions are still stored', async () => {
  const context = await rig.browser.newContext({ acceptDownloads: true });
  await context.addInitScript(() => {
    Object.defineProperty(window, 'localStorage', {
      configurable: true,
      get() {
        throw new DOMException('denied', 'SecurityError');
      },
    });
  });
  try {
    const { page, problems } = await openTab(context, gameUrl());
    await quickSession(page, [true, false]);
    assert.equal((await storedRows(page)).length, 1);
    await page.reload();
    await waitForScreen(page, 'menu', 60_000);
    assert.deepEqual(counts(dataRows(await gameLogBytes(page))), [['stopped', 1, 1, 1]]);
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});
