// Driving sessions for the log tests: presses a player's pace apart, the log
// as the game's file, the download and the store hold it, read back by
// Python's csv module.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import {
  START_TIMEOUT_MS,
  answer,
  downloadFromArea,
  gameLogBytes,
  isStudy,
  leaveArea,
  leaveStudy,
  rightIndex,
  waitForScreen,
  waitForView,
} from './game.mjs';
import { recordProblems } from './support.mjs';

// A new screen ignores presses for its first half second: a player's pace.
export const PRESS_GAP_MS = 700;

export const COL = Object.freeze({ STATUS: 1, STARTED: 2, ENDED: 3, DURATION: 4, CORRECT: 7, WRONG: 8, SCORE: 11 });

// Python's csv module reads the file: an oracle this page did not write.
export function csvRows(bytes) {
  const out = execFileSync(
    'python3',
    [
      '-c',
      'import csv, io, json, sys; print(json.dumps(list(csv.reader(io.StringIO(sys.stdin.buffer.read().decode("utf-8", "strict"), newline="")))))',
    ],
    { input: Buffer.from(bytes), maxBuffer: 256 * 1024 * 1024 },
  );
  return JSON.parse(out.toString('utf8'));
}

// The data rows of a log file, each checked to have the twelve columns.
export function dataRows(bytes) {
  assert.ok(bytes && bytes.length, 'a log file');
  const rows = csvRows(bytes);
  assert.equal(rows[0].join(','), 'game,status,started_at,ended_at,duration_seconds,language,levels_cleared,correct_actions,wrong_actions,hints_used,restarts,score');
  for (const r of rows) assert.equal(r.length, 12, `12 fields: ${r.join(',')}`);
  return rows.slice(1);
}

// status, right, wrong and score of each row.
export function counts(rows) {
  return rows.map((r) => [r[COL.STATUS], Number(r[COL.CORRECT]), Number(r[COL.WRONG]), Number(r[COL.SCORE])]);
}

export async function fileRows(page) {
  const bytes = await gameLogBytes(page);
  return bytes ? dataRows(bytes) : [];
}

// The download's bytes, from the caregiver's area, and back to the start screen.
export async function downloadBytes(page) {
  const { bytes } = await downloadFromArea(page, '#download');
  await leaveArea(page);
  return bytes;
}

// Waits until no row is being stored.
export async function settled(page) {
  await page.waitForFunction(() => !document.documentElement.dataset.logSaving);
}

// The id the game gave the session it is playing, '' while none runs.
export function gameSessionId(page) {
  return page.evaluate(() => {
    const state = window.Module.hwirodamSession.checkpoint();
    const line = state.split('\n').find((l) => l.startsWith('session '));
    return line ? line.slice('session '.length) : '';
  });
}

// The checkpoints the page keeps.
export function checkpoints(page) {
  return page.evaluate(() =>
    Object.keys(localStorage)
      .filter((k) => k.startsWith('hwirodam.session.'))
      .map((k) => ({ key: k, value: JSON.parse(localStorage.getItem(k)) })),
  );
}

// Every row record of the store: {seq, session, text}; the file's pieces
// beside them, under text keys, are not rows. Runs in the page, so any
// driver can hand it over as it is.
export function readStoredRows() {
  return new Promise((resolve, reject) => {
    const open = indexedDB.open('hwirodam-log');
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      const db = open.result;
      if (!db.objectStoreNames.contains('rows')) {
        db.close();
        resolve([]);
        return;
      }
      const get = db.transaction('rows').objectStore('rows').getAll(IDBKeyRange.upperBound(Infinity));
      get.onsuccess = () => {
        db.close();
        resolve(get.result.map((r) => ({ seq: r.seq, session: r.session, text: new TextDecoder().decode(r.row) })));
      };
      get.onerror = () => reject(get.error);
    };
  });
}

export function storedRows(page) {
  return page.evaluate(readStoredRows);
}

// The file's pieces the store keeps beside its rows, as stored, with their
// bytes as plain numbers. Runs in the page.
export function readStoredPieces() {
  return new Promise((resolve, reject) => {
    const open = indexedDB.open('hwirodam-log');
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      const db = open.result;
      if (!db.objectStoreNames.contains('rows')) {
        db.close();
        resolve([]);
        return;
      }
      const get = db.transaction('rows').objectStore('rows').getAll(IDBKeyRange.lowerBound(''));
      get.onsuccess = () => {
        db.close();
        resolve(get.result.map((p) => ({ ...p, bytes: p.bytes instanceof Uint8Array ? Array.from(p.bytes) : null })));
      };
      get.onerror = () => reject(get.error);
    };
  });
}

// The rows the pieces hold, read here apart from the page's own reading:
// [{seq, session, text}], or the reason they do not make one file.
export function piecesRows(pieces) {
  const rows = [];
  for (const [i, p] of pieces.entries()) {
    if (p.number !== i || !p.bytes || !p.sessions?.length) return `piece ${i}: ${JSON.stringify(p).slice(0, 200)}`;
    if (p.seqs.length !== p.sessions.length || p.ends.length !== p.sessions.length || p.ends.at(-1) !== p.bytes.length) {
      return `piece ${i} does not add up`;
    }
    let start = 0;
    for (let j = 0; j < p.sessions.length; j++) {
      rows.push({ seq: p.seqs[j], session: p.sessions[j], text: Buffer.from(p.bytes.slice(start, p.ends[j])).toString('utf8') });
      start = p.ends[j];
    }
  }
  return rows;
}

// The pieces hold exactly the stored rows, in the store's order. Pieces made
// anew at a start-up are written a moment after it: asked again meanwhile.
export async function assertPiecesAgree(page, message = 'the pieces hold every stored row') {
  let pieces;
  let rows;
  for (let tries = 0; tries < 50; tries++) {
    pieces = piecesRows(await page.evaluate(readStoredPieces));
    rows = await storedRows(page);
    if (JSON.stringify(pieces) === JSON.stringify(rows)) break;
    await page.waitForTimeout(200);
  }
  assert.deepEqual(pieces, rows, message);
}

// A new page in the same browser profile (same storage), on the game.
export async function openTab(context, url, { waitFor = 'menu' } = {}) {
  const page = await context.newPage();
  const recorded = recordProblems(page);
  await page.bringToFront();
  const response = await page.goto(url, { waitUntil: 'load' });
  assert.equal(response.status(), 200);
  if (waitFor) await waitForScreen(page, waitFor, START_TIMEOUT_MS);
  return { page, ...recorded };
}

async function pace(page) {
  await page.waitForTimeout(PRESS_GAP_MS);
}

// Start to the first trial, at a player's pace.
export async function startSession(page) {
  await pace(page);
  await page.click('#start');
  await waitForView(page, isStudy, 'the study screen');
  await pace(page);
  return leaveStudy(page, 'keyboard');
}

// Answers right (true) or wrong (false) in turn; returns the screen after.
export async function answerAll(page, view, answers) {
  for (const right of answers) {
    assert.ok(view.screen !== 'dialog', 'a trial to answer');
    await pace(page);
    const pick = right ? rightIndex(view) : (rightIndex(view) + 1) % 4;
    view = (await answer(page, 'keyboard', view, pick)).next;
  }
  return view;
}

// Every trial of the level answered right: the level-complete dialog.
export async function finishLevel(page, view) {
  let right = 0;
  while (view.screen !== 'dialog') {
    view = await answerAll(page, view, [true]);
    right += 1;
    assert.ok(right <= 40, 'the level ends');
  }
  return { view, right };
}

export async function escapeToMenu(page) {
  await pace(page);
  await page.keyboard.press('Escape');
  await waitForScreen(page, 'menu');
}
