// The session log the game writes: its directory kept in IndexedDB across
// visits, saved after each new row, read back for the progress view and downloads.
import { gameFs, say } from './shell.js';

export const LOG_DIR = '/session_logs';
export const LOG_NAME = 'velnor_33_spaced_retrieval_sessions.csv';
export const LOG_PATH = LOG_DIR + '/' + LOG_NAME;
// A blocked database may hold the game's start this long at most.
export const LOG_LOAD_PATIENCE_MS = 5000;
const RUN_DEPENDENCY = 'hwirodam-session-log';

// One sync at a time; rows that arrive meanwhile are taken by one more.
// `sync(done)` starts one and calls done(err) when it is over; a sync that
// throws counts as one that failed. Nothing here touches the page.
export function createSyncQueue(sync, { canRun = () => true, started = () => {}, finished = () => {} } = {}) {
  let running = false;
  let again = false;
  function request() {
    if (!canRun()) return;
    if (running) {
      again = true;
      return;
    }
    running = true;
    started();
    const done = (err) => {
      running = false;
      finished(err);
      if (again) {
        again = false;
        request();
      }
    };
    try {
      sync(done);
    } catch (e) {
      done(e);
    }
  }
  return request;
}

const logState = { persistent: false };
let save = () => {};

// Whether finished sessions outlive this visit.
export function logIsKept() {
  return logState.persistent;
}

// Runs before the game starts: the log directory lives in IndexedDB, so
// every finished session survives a reload.
export function mountPersistentLog() {
  const fs = gameFs();
  if (!fs || typeof IDBFS !== 'object' || !IDBFS) return;
  try {
    if (!window.indexedDB) return;
  } catch (e) {
    return;
  }
  try {
    try {
      fs.mkdir(LOG_DIR);
    } catch (e) {
      // already there
    }
    fs.mount(IDBFS, {}, LOG_DIR);
  } catch (e) {
    return;
  }
  logState.persistent = true;
  const game = window.Module;
  let released = false;
  const release = () => {
    if (released) return;
    released = true;
    game.removeRunDependency(RUN_DEPENDENCY);
  };
  game.addRunDependency(RUN_DEPENDENCY);
  // A blocked database must not keep the game from starting.
  setTimeout(release, LOG_LOAD_PATIENCE_MS);
  try {
    fs.syncfs(true, (err) => {
      // The log still works for this visit; it is just not kept.
      if (err) logState.persistent = false;
      release();
    });
  } catch (e) {
    logState.persistent = false;
    release();
  }
}

// The game appended a row: write the directory back to IndexedDB.
export function saveLog() {
  save();
}

export function readLog() {
  const fs = gameFs();
  if (!fs) return null;
  try {
    const bytes = fs.readFile(LOG_PATH);
    return bytes && bytes.length ? bytes : null;
  } catch (e) {
    return null;
  }
}

function downloadLog() {
  const bytes = readLog();
  if (!bytes) {
    say('아직 저장된 기록이 없습니다.');
    return;
  }
  const url = URL.createObjectURL(new Blob([bytes], { type: 'text/csv' }));
  const link = document.createElement('a');
  link.href = url;
  link.download = LOG_NAME;
  link.hidden = true;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 60000);
  say('기록을 내려받았습니다.');
}

// <html data-log-saved> counts finished saves, data-log-saving marks one under way.
export function installLogStore() {
  const root = document.documentElement;
  root.dataset.logSaved = '0';
  save = createSyncQueue((done) => gameFs().syncfs(false, done), {
    canRun: () => logState.persistent && gameFs() !== null,
    started: () => {
      root.dataset.logSaving = 'yes';
    },
    finished: (err) => {
      delete root.dataset.logSaving;
      if (!err) root.dataset.logSaved = String(Number(root.dataset.logSaved) + 1);
    },
  });
  document.getElementById('download').addEventListener('click', downloadLog);
}
