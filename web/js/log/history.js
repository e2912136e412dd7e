// The sessions of the log file as the progress view lists them, kept up to
// date by reading only what the file gained since the last look: the file
// only grows, so what was read stays read. A file that no longer starts with
// what was read (rebuilt under the page) is read again from its start. The
// first read of a long log runs in slices while the page is idle, so that
// neither the start-up nor the view waits for it. Pure but for the timer.
import { dayNumber } from './facts.js';
import { recordEnd } from './log-rows.js';
import { STATUS, parseCsv, sessionReader } from './sessions.js';

// A slice of the first read stops after this long, to let the page go on.
const SLICE_MS = 8;

const decoder = new TextDecoder('utf-8');

// upTo: the bytes read so far end there, after a whole record.
// read: the header's reader of rows (null before the header, or without the
// columns a session needs).
function emptyHistory() {
  return { bytes: new Uint8Array(0), upTo: 0, headed: false, read: null, sessions: [], completed: 0, days: new Map() };
}

let history = emptyHistory();

function rowOf(bytes, from, to) {
  return parseCsv(decoder.decode(bytes.subarray(from, to)))[0] || [''];
}

function sameStart(a, b, length) {
  if (a.length < length || b.length < length) return false;
  for (let i = 0; i < length; i++) if (a[i] !== b[i]) return false;
  return true;
}

function take(session) {
  if (!session) return;
  history.sessions.push(session);
  if (session.status === STATUS.COMPLETED) history.completed += 1;
  const day = dayNumber(session.startedAt);
  if (day !== null) history.days.set(day, (history.days.get(day) || 0) + 1);
}

// Reads whole records of `bytes` from where the last read stopped, until
// `deadline` (a performance.now() time) if one is given. True when done.
function advance(bytes, deadline) {
  if (bytes !== history.bytes) {
    if (!sameStart(bytes, history.bytes, history.upTo)) history = emptyHistory();
    history.bytes = bytes;
  }
  let at = history.upTo;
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
  history.upTo = at;
  return at >= bytes.length || recordEnd(bytes, at) < 0;
}

// The sessions of `bytes` (the log file, or null), oldest first, how many
// were completed, and how many began on each day (by day number). A last row without its line ending shows, but is read again
// next time, when it may have grown.
export function sessionHistory(bytes) {
  if (!bytes || !bytes.length) {
    history = emptyHistory();
    return { sessions: [], completed: 0, days: new Map() };
  }
  advance(bytes);
  const sessions = history.sessions;
  const rest = history.upTo < bytes.length && history.read ? history.read(rowOf(bytes, history.upTo, bytes.length)) : null;
  if (!rest) return { sessions, completed: history.completed, days: history.days };
  const days = new Map(history.days);
  const day = dayNumber(rest.startedAt);
  if (day !== null) days.set(day, (days.get(day) || 0) + 1);
  return {
    sessions: sessions.concat([rest]),
    completed: history.completed + (rest.status === STATUS.COMPLETED ? 1 : 0),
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
  const slice = (budget) => {
    if (history.bytes !== bytes && history.bytes.length) return;
    if (!advance(bytes, performance.now() + budget)) whenIdle(slice);
  };
  whenIdle(slice);
}
