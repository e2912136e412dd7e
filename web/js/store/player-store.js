// What the player chose and where a stopped run goes on, kept in the page's
// local storage, which every tab of the game shares. The texts are the JSON
// records the native game keeps in its files; the game reads them itself.
// Pure apart from the storage handed in.

export const SETTINGS_KEY = 'hwirodam-settings';
export const RESUME_KEY = 'hwirodam-resume';

// The settings' shape is the game's own table (its page facts' `settings`
// and `settingsVersion`), handed in as a schema { version, rows }: each row a
// setting's name, its kind ('choice', with its values, or 'flag') and its
// default. The page spells none of them.
export function settingsSchema(facts) {
  return facts && Array.isArray(facts.settings) && Number.isInteger(facts.settingsVersion)
    ? { version: facts.settingsVersion, rows: facts.settings }
    : null;
}

// The game as it plays without settings.
export function defaultSettings(schema) {
  return Object.fromEntries(schema.rows.map((row) => [row.name, row.default]));
}

// The settings record, as the game writes its file: its settings in the table's order.
export function settingsText(settings, schema) {
  const record = { version: schema.version };
  for (const row of schema.rows) record[row.name] = settings[row.name];
  return JSON.stringify(record, null, 2) + '\n';
}

const allowed = (row, value) =>
  row.kind === 'flag' ? typeof value === 'boolean' : row.values.some((v) => v.value === value);

// The record in `text`, or null for text that is none (the game reads it the same way).
export function parseSettings(text, schema) {
  let value;
  try {
    value = JSON.parse(text);
  } catch (e) {
    return null;
  }
  if (!value || typeof value !== 'object' || Array.isArray(value) || value.version !== schema.version) return null;
  const settings = defaultSettings(schema);
  for (const row of schema.rows) {
    if (!(row.name in value)) continue;
    if (!allowed(row, value[row.name])) return null;
    settings[row.name] = value[row.name];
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
export function loadSettings(storage, schema) {
  const text = read(storage, SETTINGS_KEY);
  const parsed = text === null ? null : parseSettings(text, schema);
  return { settings: parsed || defaultSettings(schema), damaged: text !== null && !parsed };
}

export function saveSettings(storage, settings, schema) {
  return write(storage, SETTINGS_KEY, settingsText(settings, schema));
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
