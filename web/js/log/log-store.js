// The session log on the page: the rows of every tab, kept one record each in
// IndexedDB, and the CSV file the game appends to, rebuilt before the game
// starts from the file's pieces the store keeps beside the rows (a few
// records, however long the history), and grown with the rows other tabs
// write. Downloads and the progress view read that file. Says so when the
// stored log goes away.
import { openLogDb, readOldLog, skippedRecords } from './log-db.js';
import { readHistoryAhead } from './history.js';
import { concatBytes, logFile, mergeRows, newerRows } from './log-rows.js';
import { firstRow, joinLate, lastRow, pieceRows, piecesEnd } from './log-pieces.js';
import { gameFs, gameStartFacts, offerDownload, page, say, sessionBridge, withPatience } from '../base/shell.js';
import { onTabMessage, tellOtherTabs } from '../base/tabs.js';

// The game's log folder and file, in its file system: the game names them.
const logDir = () => gameStartFacts().log.folder;
const logName = () => gameStartFacts().log.sessions;
const logPath = () => logDir() + '/' + logName();
// A blocked database may hold the game's start this long at most.
export const LOG_LOAD_PATIENCE_MS = 5000;
// A download or the progress view waits this long for other tabs' rows.
const REFRESH_PATIENCE_MS = 1500;

// The progress view's storage line fits one line; the start screen's words
// name where the download is: behind the caregiver's number.
export const TEXTS = Object.freeze({
  keptLine: '이 브라우저가 기록을 계속 보관합니다.',
  mayEvictLine: '브라우저가 기록을 지울 수도 있으니 가끔 내려받아 두세요.',
  unkeptLine: '기록이 남지 않으니 창을 닫기 전에 내려받아 두세요.',
  goneLine: '저장된 기록이 지워졌습니다. 창을 닫기 전에 내려받아 두세요.',
  goneNotice: '저장해 둔 기록이 지워졌습니다. 이번 기록은 창을 닫기 전에 보호자 설정의 기록 내려받기로 받아 두세요.',
  cannotStoreNotice: '이 브라우저에는 기록을 저장할 수 없습니다. 창을 닫기 전에 보호자 설정에서 기록 내려받기를 눌러 주세요.',
  none: '아직 저장된 기록이 없습니다.',
  downloaded: '기록을 내려받았습니다.',
  skipped: (n) => `읽을 수 없는 기록 ${n}개는 빼고 내려받았습니다.`,
});

// base: the rows the store held when this tab read it first, as the file's
// pieces (log-pieces.js), one block; rows: this tab's rows after them in its
// file's order ({session, row, seq, unsaved}), bySession the same entries by
// session. readTo: the store's last row this tab has read; the next look
// reads only the rows after it.
// status: 'opening', 'open', or 'none' (no store this visit).
const log = {
  base: [],
  baseSessions: null,
  rows: [],
  bySession: new Map(),
  readTo: 0,
  header: null,
  db: null,
  status: 'opening',
  gone: false,
  persisted: false,
  askedToKeep: false,
  saving: 0,
};

let storeReady = Promise.resolve(null);

function setRows(rows) {
  log.rows = rows;
  log.bySession = new Map(rows.map((r) => [r.session, r]));
}

function lastSeq(stored) {
  return stored.reduce((top, r) => (typeof r.seq === 'number' && r.seq > top ? r.seq : top), 0);
}

function setBase(pieces) {
  log.base = pieces;
  log.baseSessions = null;
}

// Whether the first read had the session's row. Its sessions are gathered
// the first time this is asked (a checkpoint to recover, a row to keep),
// never on the way to the start screen otherwise.
function baseHolds(session) {
  if (!log.base.length) return false;
  if (!log.baseSessions) log.baseSessions = new Set(log.base.flatMap((p) => p.sessions));
  return log.baseSessions.has(session);
}

// The rows of the first read become entries of their own: only for a join
// row by row with a store that lost what this tab read from it.
function spreadBase() {
  if (!log.base.length) return;
  const entries = pieceRows(log.base).map((r) => ({ ...r, unsaved: false }));
  setBase([]);
  setRows(entries.concat(log.rows));
}

function holdsRows() {
  return log.base.length > 0 || log.rows.length > 0;
}

// The game's file as this tab holds the log: the header, then every row.
function fileBytes() {
  if (!holdsRows()) return new Uint8Array(0);
  return concatBytes([log.header, ...log.base.map((p) => p.bytes), ...log.rows.map((r) => r.row)]);
}

// ------------------------------------------------------------------ store

// The browser is still clearing for a moment after it closed the store.
const REOPEN_WAITS_MS = [200, 1000, 3000, 8000];

async function reopenStore() {
  for (const wait of REOPEN_WAITS_MS) {
    await new Promise((resolve) => setTimeout(resolve, wait));
    const db = await openLogDb({ gone: storeGone }).catch(() => null);
    if (db) {
      log.db = db;
      log.status = 'open';
      return db;
    }
  }
  log.status = 'none';
  if (log.base.length || log.rows.some((r) => r.seq !== null)) recordsGone();
  else notice(TEXTS.cannotStoreNotice);
  return null;
}

// Told when the browser takes the store away: its data cleared, the running
// session's checkpoint went with it.
const goneListeners = [];

export function onStoreGone(listener) {
  goneListeners.push(listener);
}

function storeGone() {
  if (!log.db) return;
  for (const listener of goneListeners) {
    try {
      listener();
    } catch (e) {
      // one listener's failure leaves the others theirs
    }
  }
  log.db.close();
  log.db = null;
  log.status = 'opening';
  // The browser took the store away (its data cleared): open a new one for
  // the rows still to come, and find out what went with the old one.
  storeReady = reopenStore();
  storeReady.then((db) => {
    if (!db) return;
    refreshLog().then(() => {
      for (const r of log.rows) if (r.unsaved) storeRow(r.session);
    });
  });
}

function openStore() {
  return openLogDb({ gone: storeGone }).then(
    (db) => {
      log.db = db;
      log.status = db ? 'open' : 'none';
      if (!db) notice(TEXTS.cannotStoreNotice);
      return db;
    },
    () => {
      log.status = 'none';
      notice(TEXTS.cannotStoreNotice);
      return null;
    },
  );
}

function pieces(db) {
  return db.pieces().catch(() => []);
}

// The old log is looked for while the store opens and its pieces are read:
// it is there once at most, on the first visit after the store took over.
async function loadRows() {
  const oldLog = readOldLog(logPath()).catch(() => null);
  const db = await storeReady;
  if (!db) return;
  const [old, first] = await Promise.all([oldLog, pieces(db)]);
  let read = first;
  try {
    if (old && (await db.migrate(old))) read = await pieces(db);
  } catch (e) {
    // the old log stays where it is and is tried again next time
  }
  setBase(read);
  // This visit's rows that the store took meanwhile are among the pieces.
  setRows(joinLate(log.rows, read));
  log.readTo = piecesEnd(read);
  // The game started without waiting any longer for the store: its file is
  // made anew, the stored rows before this visit's.
  if (log.header && holdsRows()) writeLogFile(fileBytes());
}

// Whether the browser keeps the log, for the progress view; the start does
// not wait for the answer.
async function askPersisted() {
  try {
    log.persisted = Boolean(await navigator.storage?.persisted?.());
  } catch (e) {
    log.persisted = false;
  }
}

let loading = null;

// Starts opening the store as the page loads, while the game downloads.
function startLoading() {
  if (!loading) {
    storeReady = openStore();
    loading = loadRows();
    askPersisted();
  }
  return loading;
}

// Holds the game's start (its main) until `promise` settles, `patience` ms at most.
export function holdStart(name, promise, patience) {
  const game = window.Module;
  let released = false;
  const release = () => {
    if (released) return;
    released = true;
    game.removeRunDependency(name);
  };
  game.addRunDependency(name);
  setTimeout(release, patience);
  promise.then(release, release);
}

// Before the game's main: the stored rows are in (a blocked store is waited
// for a few seconds, and joins later if it opens at all).
export function loadLog() {
  holdStart('hwirodam-session-log', startLoading(), LOG_LOAD_PATIENCE_MS);
}

// -------------------------------------------------------------- the file

function readFile(path) {
  const fs = gameFs();
  if (!fs) return null;
  try {
    return fs.readFile(path);
  } catch (e) {
    return null;
  }
}

function writeLogFile(bytes) {
  const fs = gameFs();
  if (!fs) return;
  try {
    fs.mkdir(logDir());
  } catch (e) {
    // already there
  }
  try {
    fs.writeFile(logPath(), bytes);
  } catch (e) {
    // the game's own appends still work
  }
}

function fileSize(path) {
  try {
    return gameFs().stat(path).size;
  } catch (e) {
    return 0;
  }
}

// Appends rows the game did not write itself; a missing file starts with the
// header. Only the new rows are written, whatever the file holds already.
function appendToLogFile(rows) {
  const fs = gameFs();
  if (!rows.length || !log.header || !fs) return;
  const fresh = logFile(log.header, rows);
  if (!fileSize(logPath())) {
    writeLogFile(fresh);
    return;
  }
  let stream = null;
  try {
    stream = fs.open(logPath(), 'a');
    fs.write(stream, fresh, log.header.length, fresh.length - log.header.length);
  } catch (e) {
    // the rows stay in the store and this tab's list
  } finally {
    if (stream) fs.close(stream);
  }
}

// With the game's runtime up and before its main: the file from the stored rows.
export function buildLogFile() {
  const api = sessionBridge();
  if (!api) return;
  log.header = new TextEncoder().encode(api.header());
  if (holdsRows()) {
    const bytes = fileBytes();
    writeLogFile(bytes);
    readHistoryAhead(bytes);
  } else {
    try {
      gameFs()?.mkdir(logDir());
    } catch (e) {
      // already there
    }
  }
}

// The log file to read a part at a time, without copying the whole:
// {size, read(from, to)}, or null when there is none.
export function logFileReader() {
  const fs = gameFs();
  const size = fs ? fileSize(logPath()) : 0;
  if (!size) return null;
  return {
    size,
    read(from, to) {
      const out = new Uint8Array(Math.max(0, to - from));
      if (!out.length) return out;
      let stream = null;
      try {
        stream = fs.open(logPath(), 'r');
        fs.read(stream, out, 0, out.length, from);
      } catch (e) {
        // a short read leaves zeros, which no log starts with: read afresh next time
      } finally {
        if (stream) fs.close(stream);
      }
      return out;
    },
  };
}

export function readLog() {
  const bytes = readFile(logPath());
  return bytes && bytes.length ? bytes : null;
}

// ------------------------------------------------------------------- rows

function markSaving() {
  const root = document.documentElement;
  if (log.saving) root.dataset.logSaving = 'yes';
  else delete root.dataset.logSaving;
}

// The first session kept: ask the browser not to evict the log.
function askToKeep() {
  if (log.askedToKeep) return;
  log.askedToKeep = true;
  const storage = navigator.storage;
  if (!storage || typeof storage.persist !== 'function') return;
  Promise.resolve()
    .then(() => (typeof storage.persisted === 'function' ? storage.persisted() : false))
    .then((already) => already || storage.persist())
    .then(
      (kept) => {
        log.persisted = Boolean(kept);
      },
      () => {},
    );
}

const storing = new Map();

// Stores one of this tab's rows; resolves true once the store has it.
function storeRow(session) {
  if (storing.has(session)) return storing.get(session);
  const job = (async () => {
    log.saving += 1;
    markSaving();
    try {
      const db = await storeReady;
      const entry = log.bySession.get(session);
      if (!db || !entry) return false;
      const seq = await db.add(session, entry.row);
      const now = log.bySession.get(session);
      if (now) {
        now.seq = seq;
        now.unsaved = false;
      }
      const root = document.documentElement;
      root.dataset.logSaved = String(Number(root.dataset.logSaved || 0) + 1);
      tellOtherTabs({ type: 'rows' });
      askToKeep();
      // A store that lost its rows without a word shows it here.
      refreshLog();
      return true;
    } catch (e) {
      return false;
    } finally {
      storing.delete(session);
      log.saving -= 1;
      markSaving();
    }
  })();
  storing.set(session, job);
  return job;
}

// Sessions whose rows the store has, asked one at a time ({has}).
export function storedSessions() {
  return {
    has(session) {
      const entry = log.bySession.get(session);
      return entry ? entry.seq !== null && entry.seq !== undefined : baseHolds(session);
    },
  };
}

// A session's row into the log: `inFile` when the game appended it itself.
// A session the log has already keeps its first row. Resolves true once the
// row is stored (so its checkpoint may go), false when it stays only here.
export function keepRow(session, row, { inFile = false } = {}) {
  if (baseHolds(session)) return Promise.resolve(true);
  const entry = log.bySession.get(session);
  if (entry) return entry.unsaved ? storeRow(session) : Promise.resolve(entry.seq !== null);
  const fresh = { session, row, seq: null, unsaved: true };
  log.rows.push(fresh);
  log.bySession.set(session, fresh);
  if (!inFile) appendToLogFile([{ session, row }]);
  return storeRow(session);
}

let refreshing = Promise.resolve({ added: [], lost: [] });

// The first and the last of this tab's rows that the store has had.
function probes() {
  const first = firstRow(log.base) || log.rows.find((r) => typeof r.seq === 'number');
  let last = null;
  for (let i = log.rows.length - 1; i >= 0 && !last; i--) if (typeof log.rows[i].seq === 'number') last = log.rows[i];
  if (!last) last = lastRow(log.base);
  return first ? [first, last] : [];
}

// The store still holds what this tab read from it when its first and last
// known rows are where they were: the store only ever adds, and a cleared or
// new store lacks them. Then the rows after the last one read are all that is new.
async function readNewer(db) {
  const known = probes();
  const places = await db.placesOf(known.map((r) => r.session));
  if (places.some((seq, i) => seq !== known[i].seq)) return null;
  const newer = await db.since(log.readTo);
  const { placed, added, replaced } = newerRows(log.bySession, newer);
  for (const { session, seq, row } of placed) {
    const mine = log.bySession.get(session);
    mine.seq = seq;
    mine.row = row;
    mine.unsaved = false;
  }
  for (const r of added) {
    log.rows.push(r);
    log.bySession.set(r.session, r);
  }
  log.readTo = Math.max(log.readTo, lastSeq(newer));
  return { added, lost: [], replaced };
}

async function refreshNow() {
  const db = await storeReady;
  if (!db) return { added: [], lost: [] };
  let stored;
  try {
    const newer = await readNewer(db);
    if (newer) {
      // As after a full read: a row stored in another version makes the file anew.
      if (newer.replaced.length && log.header) writeLogFile(fileBytes());
      else appendToLogFile(newer.added);
      return { added: newer.added, lost: [] };
    }
    stored = await db.all();
  } catch (e) {
    return { added: [], lost: [] };
  }
  spreadBase();
  const { rows, added, lost, replaced } = mergeRows(log.rows, stored);
  setRows(rows);
  log.readTo = lastSeq(stored);
  // A row of this tab's file that the store holds in another version: the
  // file is made anew, so every place shows the one stored.
  if (replaced.length && log.header) writeLogFile(fileBytes());
  else appendToLogFile(added);
  if (lost.length) recordsGone();
  return { added, lost };
}

// Takes in the rows other tabs stored; resolves to what came and what went.
export function refreshLog() {
  refreshing = refreshing.then(refreshNow, refreshNow);
  return refreshing;
}

// ---------------------------------------------------------------- notices

let standing = '';

// A word about the log that stays on the start screen for this visit.
function notice(text) {
  standing = text;
  if (page.view && page.view.menuVisible) say(text);
}

function recordsGone() {
  log.gone = true;
  notice(TEXTS.goneNotice);
}

// One line for the progress view: does this browser keep the records?
export function storageLine() {
  if (log.gone) return { kept: false, text: TEXTS.goneLine };
  if (log.status === 'none') return { kept: false, text: TEXTS.unkeptLine };
  if (log.persisted) return { kept: true, text: TEXTS.keptLine };
  return { kept: false, text: TEXTS.mayEvictLine };
}

// The game's file as it is; what came of it, in words for whoever asked.
export async function downloadLog() {
  await withPatience(refreshLog(), REFRESH_PATIENCE_MS, null);
  const bytes = readLog();
  if (!bytes) return TEXTS.none;
  offerDownload(new Blob([bytes], { type: 'text/csv' }), logName());
  const left = skippedRecords();
  return left ? `${TEXTS.downloaded} ${TEXTS.skipped(left)}` : TEXTS.downloaded;
}

// <html data-log-saved> counts rows stored, data-log-saving marks a store under way.
// onDraw: the view's hook on each new payload (the log stands below the view).
export function installLogStore({ onDraw }) {
  document.documentElement.dataset.logSaved = '0';
  startLoading();
  onTabMessage('rows', () => refreshLog());
  // The word stays: each time the start screen comes back, it is said again.
  onDraw({
    after: (previous, next) => {
      if (standing && next.menuVisible && !(previous && previous.menuVisible)) say(standing);
    },
  });
}

