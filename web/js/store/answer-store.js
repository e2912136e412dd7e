// Every answer the game hands over, one IndexedDB record each in a store of
// its own that every tab shares, and the answers file for download: its
// header, then every stored row in the order the store took them. A row
// waits in local storage until the store has it, so a tab that dies at once
// loses none: the next visit stores what waited. The store's unique index
// on the answer (its session and place) keeps any row from being stored twice.
import { answerLevel, answerRowNow, checkedSummary, foldAnswer } from './facts.js';
import { indexedDbFactory, settled } from '../log/idb.js';
import { ROW_KEYS, growPieces, storedPieces } from '../log/piece-store.js';
import { gameStartFacts, localStore, offerDownload, sessionBridge } from '../base/shell.js';

const DB_NAME = 'hwirodam-answers';
const DB_VERSION = 1;
const ROWS = 'rows';
const BY_ANSWER = 'answer';
// One record, the facts' figures, folded in with each row in the row's own
// transaction: never a row counted twice or missed, whichever tab stores it.
const SUMMARY = 'summary';
const SUMMARY_KEY = 'facts';
// The highest level each session reached, by the session's started_at.
const LEVELS = 'levels';
// Rows read at once for the download.
// Beside the rows, under text keys, the file they make in pieces, grown in
// each row's own transaction in the file's present columns (piece-store.js),
// and copies of the pieces' bytes as Blobs: reading Blobs hands the download
// its bytes without copying them through the page, so the download costs
// little more for a long history than for a short one.
const BLOB_PREFIX = 'blob ';
const BLOB_KEYS = () => IDBKeyRange.bound(BLOB_PREFIX, BLOB_PREFIX + '\uffff');
const WAITING = 'hwirodam.answer.';

export const ANSWER_TEXTS = Object.freeze({
  downloaded: '답 기록을 내려받았습니다.',
  none: '아직 저장된 답 기록이 없습니다.',
  skipped: (n) => `읽을 수 없는 기록 ${n}개는 빼고 내려받았습니다.`,
});

const encoder = new TextEncoder();
const decoder = new TextDecoder();

let opening = null;

// The store, or null without IndexedDB; opened again after the browser took it.
function answersDb() {
  if (!opening) {
    opening = (async () => {
      const idb = indexedDbFactory();
      if (!idb) return null;
      const request = idb.open(DB_NAME, DB_VERSION);
      request.onupgradeneeded = () => {
        const db = request.result;
        if (!db.objectStoreNames.contains(ROWS)) {
          db.createObjectStore(ROWS, { keyPath: 'seq', autoIncrement: true }).createIndex(BY_ANSWER, 'answer', {
            unique: true,
          });
        }
        if (!db.objectStoreNames.contains(SUMMARY)) db.createObjectStore(SUMMARY);
        if (!db.objectStoreNames.contains(LEVELS)) db.createObjectStore(LEVELS);
      };
      const db = await settled(request);
      const forget = () => {
        opening = null;
      };
      db.onclose = forget;
      db.onversionchange = () => {
        db.close();
        forget();
      };
      return db;
    })().catch(() => {
      opening = null;
      return null;
    });
  }
  return opening;
}

export function answerKey(session, number) {
  return `${session}#${number}`;
}

function sessionOf(answer) {
  const at = answer.lastIndexOf('#');
  return at < 0 ? answer : answer.slice(0, at);
}

// Stores one row and folds it into the summary; resolves true once both are
// on disk (or the row was stored before).
async function storeAnswer(answer, row) {
  const db = await answersDb();
  if (!db) return false;
  try {
    const tx = db.transaction([ROWS, SUMMARY, LEVELS], 'readwrite', { durability: 'strict' });
    const done = new Promise((resolve, reject) => {
      tx.oncomplete = () => resolve(true);
      tx.onabort = () => reject(tx.error);
    });
    const request = tx.objectStore(ROWS).add({ answer, row: encoder.encode(row) });
    request.onsuccess = () => {
      // The file holds the row in its present columns (a row that waited
      // from a page of before has the previous ones).
      const fileRow = answerRowNow(row, sessionOf(answer));
      if (fileRow !== null) {
        const store = tx.objectStore(ROWS);
        growPieces(store, answer, encoder.encode(fileRow), request.result, (piece) => putCopies(store, piece));
      }
      const summaries = tx.objectStore(SUMMARY);
      const read = summaries.get(SUMMARY_KEY);
      read.onsuccess = () => summaries.put(foldAnswer(checkedSummary(read.result).summary, sessionOf(answer), row), SUMMARY_KEY);
      const reached = answerLevel(row);
      if (!reached) return;
      const levels = tx.objectStore(LEVELS);
      const before = levels.get(reached.startedAt);
      before.onsuccess = () => {
        if (!(before.result >= reached.level)) levels.put(reached.level, reached.startedAt);
      };
    };
    request.onerror = (event) => {
      // Stored before, by this tab before a crash or by another: not an error.
      if (request.error && request.error.name === 'ConstraintError') {
        event.preventDefault();
        event.stopPropagation();
      }
    };
    return await done;
  } catch (e) {
    return false;
  }
}

function keep(answer, row) {
  return storeAnswer(answer, row).then((stored) => {
    if (stored) {
      try {
        localStore()?.removeItem(WAITING + answer);
      } catch (e) {
        // found stored next visit and forgotten then
      }
    }
    return stored;
  });
}

// The game stored an answer's row (Module.onAnswerRow); the page's store
// keeps it for every visit.
export function answerWritten(session, number, row) {
  const answer = answerKey(session, number);
  try {
    localStore()?.setItem(WAITING + answer, row);
  } catch (e) {
    // full or refused: the store is then the only keeper
  }
  return keep(answer, row);
}

// Rows that waited when a tab went away, stored now.
function storeWaiting() {
  const store = localStore();
  if (!store) return;
  const waiting = [];
  try {
    for (let i = 0; i < store.length; i++) {
      const key = store.key(i);
      if (key && key.startsWith(WAITING)) waiting.push([key.slice(WAITING.length), store.getItem(key)]);
    }
  } catch (e) {
    return;
  }
  for (const [answer, row] of waiting) if (typeof row === 'string') keep(answer, row);
}

// The answers file as the game writes it natively: the header, then the rows,
// each in the present columns; a record that is no row of ours (changed by
// hand, another program's) is left out and counted.
export async function answersFile() {
  const db = await answersDb();
  const api = sessionBridge();
  if (!db || !api || typeof api.answersHeader !== 'function') return null;
  let read = null;
  try {
    read = await copyParts(db);
  } catch (e) {
    read = null;
  }
  try {
    if (!read) {
      const pieces = await storedPieces(db, { rows: ROWS, by: BY_ANSWER, records: fileRecords });
      const store = db.transaction(ROWS, 'readonly').objectStore(ROWS);
      const count = await settled(store.count(ROW_KEYS()));
      read = { parts: pieces.map((p) => p.bytes), rows: pieces.reduce((sum, p) => sum + p.seqs.length, 0), count };
      rewriteCopies(db, pieces);
    }
  } catch (e) {
    return null;
  }
  if (!read.parts.length) return null;
  // Records of the wrong type are left out, and counted.
  return { blob: new Blob([api.answersHeader(), ...read.parts], { type: 'text/csv' }), skipped: read.count - read.rows };
}

// The stored rows as the file holds them, in its present columns; records of
// the wrong type left out.
function fileRecords(records) {
  const rows = [];
  for (const r of records) {
    if (!r || !(r.row instanceof Uint8Array) || typeof r.answer !== 'string' || typeof r.seq !== 'number') continue;
    const row = answerRowNow(decoder.decode(r.row), sessionOf(r.answer));
    if (row !== null) rows.push({ session: r.answer, seq: r.seq, row: encoder.encode(row) });
  }
  return rows;
}

// Full pieces are joined a group at a time into one copy, so a long
// history is a few dozen Blobs rather than a piece's each.
const GROUP = 16;
const copyKey = (piece) => BLOB_PREFIX + String(piece).padStart(8, '0');

// A copy of pieces `from` to `to`: their bytes, the first and the last row
// they hold, and how many rows.
function copyOf(from, to, first, last, rows, bytes) {
  return { seq: copyKey(from), from, to, first, last, rows, bytes };
}

function pieceCopy(piece) {
  const n = piece.seqs.length;
  const first = { answer: piece.sessions[0], seq: piece.seqs[0] };
  const last = { answer: piece.sessions[n - 1], seq: piece.seqs[n - 1] };
  return copyOf(piece.number, piece.number, first, last, n, new Blob([piece.bytes]));
}

function settledTx(tx) {
  return new Promise((resolve, reject) => {
    tx.oncomplete = () => resolve();
    tx.onabort = () => reject(tx.error || new Error('transaction aborted'));
  });
}

// After a row grew the last piece, in the row's own transaction: its copy
// anew and, when it is the first of a group, the group before joined into
// one copy. A browser that cannot keep a Blob loses only the copies: the
// failure is held here and the row's transaction goes on.
function putCopies(store, piece) {
  const quiet = (request) => {
    request.onerror = (event) => {
      event.preventDefault();
      event.stopPropagation();
    };
  };
  try {
    quiet(store.put(pieceCopy(piece)));
    const from = piece.number - GROUP;
    if (piece.number % GROUP !== 0 || from < 0) return;
    const singles = store.getAll(IDBKeyRange.bound(copyKey(from), copyKey(piece.number - 1)));
    quiet(singles);
    singles.onsuccess = () => {
      const c = singles.result;
      const whole = c.length === GROUP && c.every((x, i) => x.from === from + i && x.to === x.from && x.bytes instanceof Blob);
      if (!whole) return;
      const rows = c.reduce((sum, x) => sum + x.rows, 0);
      try {
        quiet(store.delete(IDBKeyRange.bound(copyKey(from), copyKey(piece.number - 1))));
        quiet(store.put(copyOf(from, piece.number - 1, c[0].first, c[GROUP - 1].last, rows, new Blob(c.map((x) => x.bytes)))));
      } catch (e) {
        // the singles stay
      }
    };
  } catch (e) {
    // no copies in this browser: the download reads the pieces
  }
}

// Every piece copied anew, a group to a copy, in place of the copies there were.
async function rewriteCopies(db, pieces) {
  try {
    const tx = db.transaction(ROWS, 'readwrite');
    const store = tx.objectStore(ROWS);
    const done = settledTx(tx);
    const end = store.openKeyCursor(ROW_KEYS(), 'prev');
    await new Promise((resolve) => {
      end.onsuccess = resolve;
      end.onerror = resolve;
    });
    const last = pieces.length ? pieces[pieces.length - 1].seqs.at(-1) : 0;
    if (!end.result || end.result.key !== last) return;
    store.delete(BLOB_KEYS());
    const full = pieces.length - (pieces.length % GROUP === 0 ? GROUP : pieces.length % GROUP);
    for (let from = 0; from < full; from += GROUP) {
      const group = pieces.slice(from, from + GROUP).map(pieceCopy);
      const rows = group.reduce((sum, x) => sum + x.rows, 0);
      store.put(copyOf(from, from + GROUP - 1, group[0].first, group[GROUP - 1].last, rows, new Blob(group.map((x) => x.bytes))));
    }
    for (const p of pieces.slice(Math.max(0, full))) store.put(pieceCopy(p));
    await done;
  } catch (e) {
    // as above
  }
}

// The file's rows as the copies' Blobs, or null unless they hold every
// stored row once, in order: they cover the pieces from the first on without
// a hole, their rows in rising order, from the store's first row to its
// last, of this store. Copies grow with their pieces in the rows' own
// transactions, so none is left behind its piece.
async function copyParts(db) {
  const store = db.transaction(ROWS, 'readonly').objectStore(ROWS);
  const key = (direction) => settled(store.openKeyCursor(ROW_KEYS(), direction)).then((c) => (c ? c.key : null));
  const [copies, count, start, end] = await Promise.all([
    settled(store.getAll(BLOB_KEYS())),
    settled(store.count(ROW_KEYS())),
    key('next'),
    key('prev'),
  ]);
  if (!copies.length || end === null) return null;
  let piece = 0;
  let after = 0;
  let rows = 0;
  for (const c of copies) {
    const whole = c && c.from === piece && c.to >= c.from && c.bytes instanceof Blob && c.first && c.last;
    if (!whole || !(c.first.seq > after) || !(c.last.seq >= c.first.seq) || !(c.rows > 0)) return null;
    piece = c.to + 1;
    after = c.last.seq;
    rows += c.rows;
  }
  if (rows > count || copies[0].first.seq !== start || after !== end) return null;
  const index = db.transaction(ROWS, 'readonly').objectStore(ROWS).index(BY_ANSWER);
  const ends = [copies[0].first, copies[copies.length - 1].last];
  const places = await Promise.all(ends.map((r) => settled(index.getKey(r.answer))));
  if (places.some((seq, i) => seq !== ends[i].seq)) return null;
  return { parts: copies.map((c) => c.bytes), rows, count };
}

// The facts' figures as the store has them, with how many of its records
// were of the wrong type and left out, or null without a store.
export async function answerSummary() {
  const db = await answersDb();
  if (!db) return null;
  try {
    const { summary, skipped } = checkedSummary(await settled(db.transaction(SUMMARY, 'readonly').objectStore(SUMMARY).get(SUMMARY_KEY)));
    return { ...summary, skipped };
  } catch (e) {
    return null;
  }
}

// The highest level of each session, by its started_at (empty without a store).
export async function sessionLevels() {
  const db = await answersDb();
  const levels = new Map();
  if (!db) return levels;
  try {
    const store = db.transaction(LEVELS, 'readonly').objectStore(LEVELS);
    const [keys, values] = await Promise.all([settled(store.getAllKeys()), settled(store.getAll())]);
    keys.forEach((key, i) => levels.set(key, values[i]));
  } catch (e) {
    // the download goes without the levels
  }
  return levels;
}

// Offers the answers file; resolves to the word to say about it.
export async function downloadAnswers() {
  const file = await answersFile();
  if (!file) return ANSWER_TEXTS.none;
  offerDownload(file.blob, gameStartFacts().log.answers);
  return file.skipped ? `${ANSWER_TEXTS.downloaded} ${ANSWER_TEXTS.skipped(file.skipped)}` : ANSWER_TEXTS.downloaded;
}

export function installAnswerStore() {
  storeWaiting();
}
