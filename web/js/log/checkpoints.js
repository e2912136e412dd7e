// Checkpoints of running sessions, one per session in the page's local
// storage: written at once and kept by the browser even when the tab's
// process is killed. Each holds the game's own checkpoint text and, once the
// game has finished the session, its row until the log store has it.
// The decisions are pure; the storage is passed in.

export const CHECKPOINT_PREFIX = 'hwirodam.session.';

// A field of the game's checkpoint text ("name value" lines), or ''.
export function checkpointField(state, name) {
  for (const line of String(state).split('\n')) {
    const space = line.indexOf(' ');
    if (space > 0 && line.slice(0, space) === name) return line.slice(space + 1);
  }
  return '';
}

export function checkpointKey(session) {
  return CHECKPOINT_PREFIX + session;
}

// `alive`: when the tab playing the session last said it still runs.
export function checkpointValue({ state, row, alive = Date.now() }) {
  const value = { v: 1, state: String(state || ''), alive };
  if (row) value.row = String(row);
  return JSON.stringify(value);
}

// One stored checkpoint read back; broken when it is not one we wrote.
export function readCheckpoint(key, text) {
  const session = key.slice(CHECKPOINT_PREFIX.length);
  let value;
  try {
    value = JSON.parse(text);
  } catch (e) {
    return { key, session, broken: true };
  }
  if (!value || value.v !== 1 || typeof value.state !== 'string') return { key, session, broken: true };
  const row = typeof value.row === 'string' && value.row ? value.row : '';
  if (!row && !value.state) return { key, session, broken: true };
  const alive = Number.isFinite(value.alive) ? value.alive : 0;
  return { key, session, state: value.state, row, alive };
}

// What to do with the checkpoints found, oldest session first:
//   forget: broken, or its row is in the log already (the tab died between
//           storing the row and clearing its checkpoint);
//   store:  the game had finished the session: its own row, as it wrote it;
//   format: the tab died mid-session: the game makes the "stopped" row from
//           the checkpoint, ended at its last reading.
// The session this tab is playing is left alone, and so is one that another
// tab said runs after `aliveAfter` (where no lock tells which tabs play).
export function recoveryPlan(checkpoints, { known = new Set(), live = null, aliveAfter = Infinity } = {}) {
  const order = (c) => {
    const text = checkpointField(c.state || '', 'started_us');
    const us = text ? Number(text) : NaN;
    return Number.isFinite(us) ? us : Number.MAX_VALUE;
  };
  return checkpoints
    .filter((c) => c.session !== live && !(!c.broken && !c.row && c.alive > aliveAfter))
    .slice()
    .sort((a, b) => order(a) - order(b))
    .map((c) => {
      if (c.broken || known.has(c.session)) return { action: 'forget', key: c.key, session: c.session };
      if (c.row) return { action: 'store', key: c.key, session: c.session, row: c.row };
      return { action: 'format', key: c.key, session: c.session, state: c.state };
    });
}

// Every checkpoint in `storage` (a Storage), read back.
export function listCheckpoints(storage) {
  const found = [];
  try {
    for (let i = 0; i < storage.length; i++) {
      const key = storage.key(i);
      if (key && key.startsWith(CHECKPOINT_PREFIX)) found.push(readCheckpoint(key, storage.getItem(key)));
    }
  } catch (e) {
    // storage that cannot be read holds nothing to recover
  }
  return found;
}
