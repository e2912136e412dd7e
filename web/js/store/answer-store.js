// Every answer the game hands over, one IndexedDB record each in a store of
// its own that every tab shares, and the answers file for download: its
// header, then every stored row in the order the store took them. A row
// waits in local storage until the store has it, so a tab that dies at once
// loses none: the next visit stores what waited. The store's unique index
// on the answer (its session and place) keeps any row from being stored twice.
import { answerLevel, answerRowNow, checkedSummary, foldAnswer } from './facts.js';
import { indexedDbFactory, settled } from '../log/idb.js';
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
const READ_SLICE = 5000;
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
  const parts = [];
  let skipped = 0;
  const take = (r) => {
    const row = r && r.row instanceof Uint8Array && typeof r.answer === 'string' ? answerRowNow(decoder.decode(r.row), sessionOf(r.answer)) : null;
    if (row === null) skipped += 1;
    else parts.push(encoder.encode(row));
  };
  try {
    // A slice at a time, so that a long history never holds the page long.
    let after = null;
    for (;;) {
      const range = after === null ? null : IDBKeyRange.lowerBound(after, true);
      const rows = await settled(db.transaction(ROWS, 'readonly').objectStore(ROWS).getAll(range, READ_SLICE));
      for (const r of rows) take(r);
      if (rows.length < READ_SLICE) break;
      after = rows[rows.length - 1].seq;
    }
  } catch (e) {
    return null;
  }
  if (!parts.length) return null;
  return { blob: new Blob([api.answersHeader(), ...parts], { type: 'text/csv' }), skipped };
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
