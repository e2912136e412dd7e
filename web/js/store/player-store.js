// What the player chose and where a stopped run goes on, kept in the page's
// local storage, which every tab of the game shares. The texts are the JSON
// records the native game keeps in its files; the game reads them itself.
// Pure apart from the storage handed in.

export const SETTINGS_KEY = 'hwirodam-settings';
export const RESUME_KEY = 'hwirodam-resume';

export const PACES = Object.freeze(['brief', 'slow', 'until_pressed']);
export const DEFAULT_SETTINGS = Object.freeze({
  feedback: 'brief',
  show_answer_after_miss: false,
  ask_again_after_miss: false,
});

// The settings record, as the game writes its file.
export function settingsText(settings) {
  return JSON.stringify({ version: 1, ...settings }, null, 2) + '\n';
}

// The record in `text`, or null for text that is none (the game reads it the same way).
export function parseSettings(text) {
  let value;
  try {
    value = JSON.parse(text);
  } catch (e) {
    return null;
  }
  if (!value || typeof value !== 'object' || Array.isArray(value) || value.version !== 1) return null;
  const settings = { ...DEFAULT_SETTINGS };
  if ('feedback' in value) {
    if (!PACES.includes(value.feedback)) return null;
    settings.feedback = value.feedback;
  }
  for (const flag of ['show_answer_after_miss', 'ask_again_after_miss']) {
    if (flag in value) {
      if (typeof value[flag] !== 'boolean') return null;
      settings[flag] = value[flag];
    }
  }
  return settings;
}

function read(storage, key) {
  try {
    return storage.getItem(key);
  } catch (e) {
    return null;
  }
}

function write(storage, key, text) {
  try {
    if (text) storage.setItem(key, text);
    else storage.removeItem(key);
    return true;
  } catch (e) {
    return false;
  }
}

// The stored settings; a damaged record gives the defaults and stays stored
// until the player saves.
export function loadSettings(storage) {
  const text = read(storage, SETTINGS_KEY);
  const parsed = text === null ? null : parseSettings(text);
  return { settings: parsed || { ...DEFAULT_SETTINGS }, damaged: text !== null && !parsed };
}

export function saveSettings(storage, settings) {
  return write(storage, SETTINGS_KEY, settingsText(settings));
}

// The level index a stopped run goes on from (1 to 19), or null.
export function resumeLevel(text) {
  try {
    const value = JSON.parse(text);
    const level = value && value.version === 1 ? value.next_level : null;
    return Number.isInteger(level) && level >= 1 && level <= 19 ? level : null;
  } catch (e) {
    return null;
  }
}

export function loadResume(storage) {
  const text = read(storage, RESUME_KEY) || '';
  return resumeLevel(text) === null ? '' : text;
}

export function saveResume(storage, text) {
  return write(storage, RESUME_KEY, resumeLevel(text) === null ? '' : text);
}
