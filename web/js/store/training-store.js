// The family's facts' training as the page keeps it: the very text of the
// game's training file, in this browser's local storage beside the facts.
// The game takes it back once it runs, and the page keeps it again after
// each answer; a text the game could not read is kept aside, never dropped.
import { localStore, sessionBridge } from '../base/shell.js';

export const TRAINING_KEY = 'hwirodam-family-training';
export const TRAINING_DAMAGED_KEY = 'hwirodam-family-training-damaged';

function family(op, args = {}) {
  const bridge = sessionBridge();
  if (!bridge || typeof bridge.family !== 'function') return null;
  try {
    const text = bridge.family({ op, ...args });
    return text ? JSON.parse(text) : null;
  } catch (e) {
    return null;
  }
}

let restored = false;
let kept = '';
// Written by a newer game: left as it is.
let newer = false;

// Hands the kept text to the game, once, when the game first draws.
export function restoreTraining(storage = localStore()) {
  if (restored) return;
  let text = '';
  try {
    text = (storage && storage.getItem(TRAINING_KEY)) || '';
  } catch (e) {
    text = '';
  }
  const result = family('setTraining', { text });
  if (!result) return;
  restored = true;
  kept = text;
  newer = Boolean(result.notice) && !result.damaged;
  if (result.damaged && storage) {
    try {
      storage.setItem(TRAINING_DAMAGED_KEY, text);
    } catch (e) {
      // the game starts afresh all the same
    }
  }
}

// The game's training now, kept when it changed. False when the browser refused it.
export function keepTraining(storage = localStore()) {
  if (!restored || !storage || newer) return false;
  const text = family('training');
  if (typeof text !== 'string' || text === kept) return true;
  try {
    storage.setItem(TRAINING_KEY, text);
    kept = text;
    return true;
  } catch (e) {
    return false;
  }
}

export function installTrainingStore({ onDraw }) {
  onDraw({ after: () => restoreTraining() });
}
