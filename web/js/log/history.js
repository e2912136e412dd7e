// The sessions of the log file as the progress view lists them, kept up to
// date by reading only what the file gained since the last look: the file
// only grows, so what was read stays read. A file shorter than what was read,
// or different at its start or just before where the last read stopped
// (rebuilt under the page), is read again from its start. The
// first read of a long log runs in slices while the page is idle, so that
// neither the start-up nor the view waits for it. Pure but for the timer.
import { dayNumber } from '../store/facts.js';
import { recordEnd } from './log-rows.js';
import { STATUS, parseCsv, sessionReader } from './sessions.js';

// A slice of the first read stops after this long, to let the page go on.
const SLICE_MS = 8;

const decoder = new TextDecoder('utf-8');

// Bytes compared at the file's start and just before where the last read
// stopped, to tell a file that grew from one rebuilt under the page.
const WINDOW = 4096;

// upTo: the bytes read so far end there, after a whole record; head and
// tail: copies of the file's first bytes and of those just before upTo.
// read: the header's reader of rows (null before the header, or without the
// columns a session needs).
function emptyHistory() {
  return {
    upTo: 0,
    head: new Uint8Array(0),
    tail: new Uint8Array(0),
    headed: false,
    read: null,
    sessions: [],
    completed: 0,
    days: new Map(),
  };
}

let history = emptyHistory();

// A file over bytes held in memory: {size, read(from, to)}.
export function bytesFile(bytes) {
  return { size: bytes.length, read: (from, to) => bytes.subarray(from, to) };
}

function rowOf(bytes, from, to) {
  return parseCsv(decoder.decode(bytes.subarray(from, to)))[0] || [''];
}

function same(a, b) {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
  return true;
}

// Whether `file` is the file read so far, grown or not: as long, and the
// same at its start and just before where the last read stopped.
function stillGrowing(file) {
  if (file.size < history.upTo) return false;
  return same(file.read(0, history.head.length), history.head) && same(file.read(history.upTo - history.tail.length, history.upTo), history.tail);
}

function take(session) {
  if (!session) return;
  history.sessions.push(session);
  if (session.status === STATUS.COMPLETED) history.completed += 1;
  const day = dayNumber(session.startedAt);
  if (day !== null) history.days.set(day, (history.days.get(day) || 0) + 1);
}

// Reads whole records of `file` from where the last read stopped, until
// `deadline` (a performance.now() time) if one is given. Returns what
// follows the last whole record (a row without its line ending, or nothing).
function advance(file, deadline) {
  if (!stillGrowing(file)) history = emptyHistory();
  const from = history.upTo;
  const bytes = file.read(from, file.size);
  let at = 0;
  let steps = 0;
  while (at < bytes.length) {
    const end = recordEnd(bytes, at);
    if (end < 0) break;
    if (!history.headed) {
      history.headed = true;
      history.read = sessionReader(rowOf(bytes, at, end));
    } else if (history.read) {
      take(history.read(rowOf(bytes, at, end)));
    }
    at = end;
    steps += 1;
    if (deadline !== undefined && steps % 64 === 0 && performance.now() >= deadline) break;
  }
  history.upTo = from + at;
  // Copies, so that a file read in place cannot change them under us.
  history.head = file.read(0, Math.min(history.upTo, WINDOW)).slice();
  history.tail = file.read(Math.max(0, history.upTo - WINDOW), history.upTo).slice();
  const rest = bytes.subarray(at);
  return { done: at >= bytes.length || recordEnd(bytes, at) < 0, rest };
}

// The sessions of `file` (the log file as {size, read(from, to)}, or null),
// oldest first, how many were completed, and how many began on each day (by
// day number). A last row without its line ending shows, but is read again
// next time, when it may have grown.
export function sessionHistory(file) {
  if (!file || !file.size) {
    history = emptyHistory();
    return { sessions: [], completed: 0, days: new Map() };
  }
  const { rest } = advance(file);
  const sessions = history.sessions;
  const last = rest.length && history.read ? history.read(rowOf(rest, 0, rest.length)) : null;
  if (!last) return { sessions, completed: history.completed, days: history.days };
  const days = new Map(history.days);
  const day = dayNumber(last.startedAt);
  if (day !== null) days.set(day, (days.get(day) || 0) + 1);
  return {
    sessions: sessions.concat([last]),
    completed: history.completed + (last.status === STATUS.COMPLETED ? 1 : 0),
    days,
  };
}

// Within this long the read ahead runs even on a page that is never idle.
const IDLE_PATIENCE_MS = 3000;

// Runs `work` when the page is idle (the game's start-up goes first), with
// the time it may take.
function whenIdle(work) {
  if (typeof requestIdleCallback === 'function') {
    requestIdleCallback((deadline) => work(Math.max(1, Math.min(SLICE_MS, deadline.timeRemaining()))), {
      timeout: IDLE_PATIENCE_MS,
    });
  } else {
    setTimeout(() => work(SLICE_MS), 0);
  }
}

// Reads `bytes` (the log file as it is now) a slice at a time while the page
// is idle, each in a task of its own.
export function readHistoryAhead(bytes) {
  if (!bytes || !bytes.length) return;
  const file = bytesFile(bytes);
  const slice = (budget) => {
    // The view read the file meanwhile, and from further on.
    if (history.upTo > bytes.length) return;
    if (!advance(file, performance.now() + budget).done) whenIdle(slice);
  };
  whenIdle(slice);
}
