// The running session kept where a closed or crashed tab cannot lose it: a
// checkpoint at every change of screen (every answer among them), the game's
// own "stopped" row when the tab goes away, and, before the game starts, the
// rows of sessions a dead tab left behind, made by the game from their
// checkpoints. Each session is one row: a checkpoint goes only once the log
// store has its row, and the store takes no session twice.
import { checkpointField, checkpointKey, checkpointValue, listCheckpoints, recoveryPlan } from './checkpoints.js';
import { keepRow, onStoreGone, storedSessions } from './log-store.js';
import { localStore, sessionBridge } from '../base/shell.js';

// A running session says it is alive this often, even while nothing moves
// on screen; one quiet for QUIET_MS counts as left behind (a background tab's
// timers may run only once a minute).
const ALIVE_EVERY_MS = 20_000;
export const QUIET_MS = 180_000;

// The session the game is playing: {session, state}, under the game's id.
let live = null;
let lastKeep = Promise.resolve(false);

const encoder = new TextEncoder();

function save(session, value) {
  try {
    localStore()?.setItem(checkpointKey(session), checkpointValue(value));
  } catch (e) {
    // full or refused: the log store is then the only keeper
  }
}

function forget(key) {
  try {
    localStore()?.removeItem(key);
  } catch (e) {
    // left for the next visit, which finds the row stored and forgets it
  }
}

function keep(session, row, options) {
  const kept = keepRow(session, row, options);
  lastKeep = kept;
  kept.then((stored) => {
    if (stored) forget(checkpointKey(session));
  });
  return kept;
}

// The game ended a session and no row came (its file could not be written):
// the row is made from the last checkpoint, as for a tab that died.
function endedWithoutRow(api) {
  const { session, state } = live;
  live = null;
  const text = api.stoppedRow(state);
  if (!text) return;
  save(session, { state, row: text });
  keep(session, encoder.encode(text));
}

// Reads the running session from the game and keeps it as its checkpoint.
export function noteSession() {
  const api = sessionBridge();
  if (!api) return;
  let state = '';
  try {
    state = api.checkpoint();
  } catch (e) {
    return;
  }
  if (!state) {
    if (live) endedWithoutRow(api);
    return;
  }
  const session = checkpointField(state, 'session');
  if (!session) return;
  if (!live || live.session !== session) live = { session };
  live.state = state;
  save(live.session, { state });
}

// The game finished session `session` with the row `text`
// (Module.onSessionRow); `inFile` when its log file has the row already.
// The row waits beside its checkpoint until the log store has it.
export function rowWritten(session, text, inFile) {
  const mine = live && live.session === session ? live : null;
  if (mine) live = null;
  save(session, { state: mine ? mine.state : '', row: text });
  keep(session, encoder.encode(text), { inFile });
}

// Finishes the running session as "stopped" through the game; resolves once
// its row is stored (false when no session ran or the row stays unstored).
export function stopSession() {
  const api = sessionBridge();
  if (!api) return Promise.resolve(false);
  noteSession();
  let stopped = false;
  try {
    stopped = api.stop();
  } catch (e) {
    stopped = false;
  }
  return stopped ? lastKeep : Promise.resolve(false);
}

// Rows for the checkpoints that closed or crashed tabs left. Runs in the tab
// that plays, so no other tab's running session is taken for dead; where no
// lock says which tab plays, only sessions not said alive lately are taken.
export function recoverCheckpoints({ onlyQuiet = false } = {}) {
  const store = localStore();
  if (!store) return;
  const api = sessionBridge();
  const plan = recoveryPlan(listCheckpoints(store), {
    known: storedSessions(),
    live: live && live.session,
    aliveAfter: onlyQuiet ? Date.now() - QUIET_MS : Infinity,
  });
  for (const step of plan) {
    if (step.action === 'forget') {
      forget(step.key);
      continue;
    }
    let text = step.row;
    if (step.action === 'format') {
      if (!api) continue;
      text = api.stoppedRow(step.state);
      if (!text) {
        forget(step.key);
        continue;
      }
      // With its row from now on: a crash before the store has it gives the same bytes.
      save(step.session, { state: step.state, row: text });
    }
    keep(step.session, encoder.encode(text));
  }
}

// onDraw: the view's hook on each new payload (the log stands below the view).
export function installSessionKeeper({ onDraw }) {
  onDraw({ after: () => noteSession() });
  // The site's data cleared in the middle of a trial: the checkpoint is
  // written again at once, not at the next answer, which a crash may forestall.
  onStoreGone(() => noteSession());
  setInterval(() => {
    if (live && live.state) save(live.session, { state: live.state });
  }, ALIVE_EVERY_MS);
  // A phone may kill a tab in the background without a word: the
  // checkpoint then ends where the player left.
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'hidden') noteSession();
  });
  document.addEventListener('freeze', () => noteSession());
  // Reload, closing the tab, leaving the page: the game's own row.
  window.addEventListener('pagehide', () => {
    stopSession();
  });
}
