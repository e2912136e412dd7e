// What a long history costs the page: with many sessions (and ten answers
// each) stored against a few, the start-up to the armed start screen, opening
// "지난 기록" and its caregiver's summary (and the longest the page is blocked
// meanwhile), storing a session's row and an answer's, and the downloads.
// Each figure is the long history's time over the short one's, both measured
// in the same run, medians of a few tries. Each history is stored as the page
// keeps it: the rows, the log file's pieces beside them, the answers and
// their summaries. The log's downloads have no target: their figures are for
// reading. The answers' download is held to ten times the short one's at a
// hundred times the answers, never blocking the page over 50 ms.
//
//   node bench/web_history.mjs [--sessions 10000] [--few 100] [--tries 5]
import { DESKTOP, enterArea } from '../web/tests/game.mjs';
import { startBenchRig, verdict } from './web_rig.mjs';

function option(name, fallback) {
  const i = process.argv.indexOf(name);
  return i >= 0 ? process.argv[i + 1] : fallback;
}
const MANY = Number(option('--sessions', '10000'));
const FEW = Number(option('--few', '100'));
const TRIES = Number(option('--tries', '5'));
// A start-up varies with the machine more than the other figures: twice the tries.
const STARTUPS = TRIES * 2;

const TARGETS = { startup: 1.2, view: 1.5, store: 1.2, answers: 10 };
const ANSWERS_BLOCK_LIMIT_MS = 50;
const BLOCK_LIMIT_MS = 100;
const ANSWERS_PER_SESSION = 10;
const SETTLE_MS = 5000;

// Marks the moments the bench waits for, and every long task, from the
// page's first line on.
function watch() {
  window.__bench = { longTasks: [], menuArmedAt: null, blobAt: [] };
  new PerformanceObserver((list) => {
    for (const e of list.getEntries()) window.__bench.longTasks.push({ start: e.startTime, duration: e.duration });
  }).observe({ type: 'longtask', buffered: true });
  const create = URL.createObjectURL;
  URL.createObjectURL = function (blob) {
    window.__bench.blobAt.push(performance.now());
    return create.call(this, blob);
  };
  const armed = () => {
    const menu = document.getElementById('menu');
    if (window.__bench.menuArmedAt === null && menu && menu.dataset.armed === 'yes') {
      window.__bench.menuArmedAt = performance.now();
    }
  };
  new MutationObserver(armed).observe(document, { subtree: true, attributes: true, attributeFilter: ['data-armed'] });
}

// A year and more of daily sessions, most left part way, as the game writes
// them, and the file's pieces the log store keeps beside them.
function seed(count) {
  return async (n) => {
    const { piecesWith } = await import('./js/log/log-pieces.js');
    const pad = (v) => String(v).padStart(2, '0');
    const encoder = new TextEncoder();
    const records = [];
    for (let i = 0; i < n; i++) {
      const day = new Date(Date.UTC(2000, 0, 1) + i * 86400000);
      const date = `${day.getUTCFullYear()}-${pad(day.getUTCMonth() + 1)}-${pad(day.getUTCDate())}`;
      const done = i % 7 === 6;
      const right = done ? 228 : 3 + (i % 50);
      const wrong = done ? 12 : i % 3;
      const row = `velnor_33_spaced_retrieval,${done ? 'completed' : 'stopped'},${date}T15:05:00,${date}T15:20:00,900,ko,0,${right},${wrong},0,0,${right}\r\n`;
      records.push({ session: `bench-${i}`, row: encoder.encode(row), seq: null });
    }
    const open = indexedDB.open('hwirodam-log', 1);
    open.onupgradeneeded = () => {
      const rows = open.result.createObjectStore('rows', { keyPath: 'seq', autoIncrement: true });
      rows.createIndex('session', 'session', { unique: true });
    };
    const db = await new Promise((resolve, reject) => {
      open.onerror = () => reject(open.error);
      open.onsuccess = () => resolve(open.result);
    });
    const write = (fill) =>
      new Promise((resolve, reject) => {
        const tx = db.transaction('rows', 'readwrite');
        fill(tx.objectStore('rows'));
        tx.oncomplete = resolve;
        tx.onerror = () => reject(tx.error);
      });
    await write((store) => {
      for (const r of records) {
        const request = store.add({ session: r.session, row: r.row });
        request.onsuccess = () => {
          r.seq = request.result;
        };
      }
    });
    await write((store) => {
      for (const piece of piecesWith([], records).pieces) store.put(piece);
    });
    db.close();
  };
}

// As many answers, ten a session, with the summaries the store keeps beside
// them; the answers file's pieces and copies the page makes at the first
// download (the medians leave that one out).
function seedAnswers() {
  return async (n) => {
    const { answerLevel, emptySummary, foldAnswer } = await import('./js/store/facts.js');
    const questions = ['약은 몇 시에 드시기로 했나요?', '병원 예약은 무슨 요일인가요?', '우산은 어디에 두었나요?'];
    const summary = emptySummary();
    const levels = new Map();
    const encoder = new TextEncoder();
    const records = [];
    for (let i = 0; i < n; i++) {
      const session = `bench-${Math.floor(i / 10)}`;
      const day = new Date(Date.UTC(2000, 0, 1) + Math.floor(i / 10) * 86400000).toISOString().slice(0, 10);
      const target = i % 3 === 0;
      const row = `${day}T15:05:00,${day}T15:06:00,${1 + (i % 20)},${1 + (i % 12)},${target ? 'target' : 'filler'},built_in,${questions[i % 3]},답,${i % 4 ? 1 : 0},${target ? i % 5 : ''},900\r\n`;
      foldAnswer(summary, session, row);
      const reached = answerLevel(row);
      if (!(levels.get(reached.startedAt) >= reached.level)) levels.set(reached.startedAt, reached.level);
      records.push({ answer: `${session}#${i % 10}`, row: encoder.encode(row) });
    }
    await new Promise((resolve, reject) => {
      const open = indexedDB.open('hwirodam-answers', 1);
      open.onupgradeneeded = () => {
        const db = open.result;
        db.createObjectStore('rows', { keyPath: 'seq', autoIncrement: true }).createIndex('answer', 'answer', { unique: true });
        db.createObjectStore('summary');
        db.createObjectStore('levels');
      };
      open.onerror = () => reject(open.error);
      open.onsuccess = () => {
        const db = open.result;
        const tx = db.transaction(['rows', 'summary', 'levels'], 'readwrite');
        for (const r of records) tx.objectStore('rows').add(r);
        tx.objectStore('summary').put(summary, 'facts');
        for (const [key, level] of levels) tx.objectStore('levels').put(level, key);
        tx.oncomplete = () => {
          db.close();
          resolve();
        };
        tx.onerror = () => reject(tx.error);
      };
    });
  };
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

// One frame after the paint that follows the work of a click.
const AFTER_PAINT = 'new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)))';

// A browser profile of its own holding `count` sessions and their answers.
async function prepare(rig, count) {
  const context = await rig.browser.newContext({ viewport: DESKTOP, acceptDownloads: true });
  await context.addInitScript(watch);
  const first = await context.newPage();
  await first.goto(`${rig.server.url}index.html`, { waitUntil: 'load' });
  await first.evaluate(seed(count), count);
  await first.evaluate(seedAnswers(), count * ANSWERS_PER_SESSION);
  await first.close();
  return { context, count, url: `${rig.server.url}index.html`, page: null, startups: [], stores: [], answerStores: [] };
}

// One start-up: from the page's first line to the armed start screen.
async function startUp(side) {
  if (side.page) await side.page.close();
  side.page = await side.context.newPage();
  await side.page.goto(side.url, { waitUntil: 'load' });
  await side.page.waitForFunction(() => window.__bench.menuArmedAt !== null, null, { timeout: 120_000 });
  side.startups.push(await side.page.evaluate(() => window.__bench.menuArmedAt));
}

// The records live in the caregiver's area: each press is timed from there.
const areaArmed = (page) => page.waitForSelector('#caregiver[data-armed="yes"]', { state: 'visible' });

async function measure(side) {
  const { page, count } = side;
  const views = [];
  const blocks = [];
  const excels = [];
  await enterArea(page);
  for (let i = 0; i < TRIES; i++) {
    await areaArmed(page);
    const { took, block, items } = await page.evaluate(async (afterPaint) => {
      const t0 = performance.now();
      document.getElementById('progress-open').click();
      await eval(afterPaint);
      const t1 = performance.now();
      // Long tasks are reported a moment after they end.
      await new Promise((r) => setTimeout(r, 200));
      const tasks = window.__bench.longTasks.filter((t) => t.start + t.duration >= t0 && t.start <= t1 + 200);
      const items = document.querySelectorAll('#progress-list li').length;
      return { took: t1 - t0, block: Math.max(0, ...tasks.map((t) => t.duration)), items };
    }, AFTER_PAINT);
    if (!items) throw new Error(`the view showed no session at ${count} sessions`);
    views.push(took);
    blocks.push(block);
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => document.getElementById('progress-veil').hidden);
    await areaArmed(page);
    const excel = await page.evaluate(async () => {
      const before = window.__bench.blobAt.length;
      const t0 = performance.now();
      document.getElementById('download-excel').click();
      while (window.__bench.blobAt.length === before) await new Promise((r) => setTimeout(r, 1));
      return window.__bench.blobAt[before] - t0;
    });
    excels.push(excel);
  }

  // The caregiver's summary: from the press to the painted pane, and the answers' download.
  const summaries = [];
  const answerFiles = [];
  const answerBlocks = [];
  for (let i = 0; i < TRIES; i++) {
    await areaArmed(page);
    await page.click('#progress-open');
    await page.waitForSelector('#progress[data-armed="yes"]', { state: 'visible' });
    const { took, block } = await page.evaluate(async (afterPaint) => {
      const t0 = performance.now();
      document.getElementById('summary-open').click();
      while (document.getElementById('progress').dataset.pane !== 'summary') await new Promise((r) => setTimeout(r, 0));
      await eval(afterPaint);
      const t1 = performance.now();
      await new Promise((r) => setTimeout(r, 200));
      const tasks = window.__bench.longTasks.filter((t) => t.start + t.duration >= t0 && t.start <= t1 + 200);
      return { took: t1 - t0, block: Math.max(0, ...tasks.map((t) => t.duration)) };
    }, AFTER_PAINT);
    summaries.push(took);
    blocks.push(block);
    const answers = await page.evaluate(async () => {
      const before = window.__bench.blobAt.length;
      const t0 = performance.now();
      document.getElementById('download-answers').click();
      while (window.__bench.blobAt.length === before) await new Promise((r) => setTimeout(r, 1));
      const t1 = window.__bench.blobAt[before];
      await new Promise((r) => setTimeout(r, 100));
      const tasks = window.__bench.longTasks.filter((t) => t.start + t.duration >= t0 && t.start <= t1);
      return { took: t1 - t0, block: Math.max(0, ...tasks.map((t) => t.duration)) };
    });
    answerFiles.push(answers.took);
    answerBlocks.push(answers.block);
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => document.getElementById('progress-veil').hidden);
  }

  const downloads = [];
  for (let i = 0; i < TRIES; i++) {
    await areaArmed(page);
    downloads.push(
      await page.evaluate(async () => {
        const before = window.__bench.blobAt.length;
        const t0 = performance.now();
        document.getElementById('download').click();
        while (window.__bench.blobAt.length === before) await new Promise((r) => setTimeout(r, 1));
        return window.__bench.blobAt[before] - t0;
      }),
    );
  }

  return {
    startup: median(side.startups),
    summary: median(summaries),
    answers: median(answerFiles),
    answersBlock: Math.max(...answerBlocks),
    view: median(views),
    block: Math.max(...blocks),
    excel: median(excels),
    download: median(downloads),
    store: median(side.stores),
    answerStore: median(side.answerStores),
  };
}

// A row as the game hands it over after appending it to its own file: the
// log's own path for it, from the call to the store having it; then an answer's.
async function storeRows(side, n) {
  side.stores.push(
    await side.page.evaluate(async (n) => {
      const { keepRow } = await import('./js/log/log-store.js');
      const row = new TextEncoder().encode(
        `velnor_33_spaced_retrieval,stopped,2030-01-01T10:00:00,2030-01-01T10:01:00,60,ko,0,1,0,0,0,1\r\n`,
      );
      const t0 = performance.now();
      const stored = await keepRow(`bench-new-${n}`, row, { inFile: true });
      // The store's own refresh after the row: until it has run too.
      await new Promise((r) => setTimeout(r, 0));
      if (!stored) throw new Error('the row was not stored');
      return performance.now() - t0;
    }, n),
  );
  side.answerStores.push(
    await side.page.evaluate(async (n) => {
      const { answerWritten } = await import('./js/store/answer-store.js');
      const row = `2030-01-01T10:00:00,2030-01-01T10:00:05,1,1,target,built_in,약은 몇 시에 드시기로 했나요?,답,1,0,900\r\n`;
      const t0 = performance.now();
      if (!(await answerWritten('bench-new', n + 1, row))) throw new Error('the answer was not stored');
      return performance.now() - t0;
    }, n),
  );
}

async function main() {
  const rig = await startBenchRig(option('--dir', undefined));
  try {
    const sides = [await prepare(rig, FEW), await prepare(rig, MANY)];
    // A history at rest: the browser's store settles after the bulk writes.
    await new Promise((resolve) => setTimeout(resolve, SETTLE_MS));
    // Start-ups take turns, so that the machine's other work falls on both
    // alike; so do the rows stored.
    for (let i = 0; i < STARTUPS; i++) for (const side of sides) await startUp(side);
    for (let i = 0; i < TRIES * 2; i++) for (const side of sides) await storeRows(side, i);
    const few = await measure(sides[0]);
    const many = await measure(sides[1]);
    for (const side of sides) await side.context.close();
    const line = (name, a, b) =>
      console.log(`  ${name.padEnd(34)} ${a.toFixed(1).padStart(9)} ms at ${FEW}   ${b.toFixed(1).padStart(9)} ms at ${MANY}   ${(b / a).toFixed(2)}x`);
    console.log(
      `History of ${MANY} sessions and ${MANY * ANSWERS_PER_SESSION} answers against ${FEW} and ${FEW * ANSWERS_PER_SESSION} (medians of ${TRIES}, of ${STARTUPS} for the start-up):`,
    );
    line('start-up to the armed start screen', few.startup, many.startup);
    line('opening 지난 기록', few.view, many.view);
    line("opening the caregiver's summary", few.summary, many.summary);
    line("storing one session's row", few.store, many.store);
    line("storing one answer's row", few.answerStore, many.answerStore);
    line('the log download', few.download, many.download);
    line('the spreadsheet download', few.excel, many.excel);
    line('the answers download', few.answers, many.answers);
    verdict('start-up, long over short', `${(many.startup / few.startup).toFixed(2)}x`, `<= ${TARGETS.startup}x`, many.startup <= TARGETS.startup * few.startup);
    verdict('opening 지난 기록, long over short', `${(many.view / few.view).toFixed(2)}x`, `<= ${TARGETS.view}x`, many.view <= TARGETS.view * few.view);
    verdict("opening the summary, long over short", `${(many.summary / few.summary).toFixed(2)}x`, `<= ${TARGETS.view}x`, many.summary <= TARGETS.view * few.summary);
    verdict('opening either pane, longest block', `${many.block.toFixed(0)} ms`, `<= ${BLOCK_LIMIT_MS} ms`, many.block <= BLOCK_LIMIT_MS);
    verdict("storing a session's row, long over short", `${(many.store / few.store).toFixed(2)}x`, `<= ${TARGETS.store}x`, many.store <= TARGETS.store * few.store);
    verdict('the answers download, long over short', `${(many.answers / few.answers).toFixed(2)}x`, `<= ${TARGETS.answers}x`, many.answers <= TARGETS.answers * few.answers);
    verdict('the answers download, longest block', `${many.answersBlock.toFixed(0)} ms`, `<= ${ANSWERS_BLOCK_LIMIT_MS} ms`, many.answersBlock <= ANSWERS_BLOCK_LIMIT_MS);
    verdict("storing an answer's row, long over short", `${(many.answerStore / few.answerStore).toFixed(2)}x`, `<= ${TARGETS.store}x`, many.answerStore <= TARGETS.store * few.answerStore);
  } finally {
    await rig.close();
  }
}

main().catch((err) => {
  console.error(err);
  process.exit(1);
});
