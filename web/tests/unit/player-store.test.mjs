// The page's store of the player's settings and the resume point, against a
// storage of its own: the records as the game writes them, damaged ones.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import {
  RESUME_KEY,
  SETTINGS_KEY,
  defaultSettings,
  loadResume,
  loadSettings,
  parseSettings,
  saveResume,
  saveSettings,
  settingsSchema,
  settingsText,
} from '../../js/store/player-store.js';

// The game's table as its page facts give it (web_session_test checks the
// game's side of it).
const SCHEMA = settingsSchema({
  settingsVersion: 1,
  settings: [
    { name: 'feedback', kind: 'choice', label: '알림을 보여 주는 시간', group: '알림을 보여 주는 시간', default: 'brief',
      values: [{ value: 'brief', label: '잠깐' }, { value: 'slow', label: '천천히' }, { value: 'until_pressed', label: '누를 때까지' }] },
    { name: 'show_answer_after_miss', kind: 'flag', label: '틀리면 정답 보여 주기', group: '틀렸을 때', default: false },
    { name: 'ask_again_after_miss', kind: 'flag', label: '틀리면 다시 묻기', group: '틀렸을 때', default: false },
  ],
});
const DEFAULT_SETTINGS = defaultSettings(SCHEMA);

function memoryStorage(initial = {}) {
  const items = new Map(Object.entries(initial));
  return {
    getItem: (k) => (items.has(k) ? items.get(k) : null),
    setItem: (k, v) => items.set(k, String(v)),
    removeItem: (k) => items.delete(k),
    items,
  };
}

test('every choice is kept and read back as the record the game reads', () => {
  for (const feedback of ['brief', 'slow', 'until_pressed']) {
    for (const show of [false, true]) {
      for (const ask of [false, true]) {
        const storage = memoryStorage();
        const settings = { feedback, show_answer_after_miss: show, ask_again_after_miss: ask };
        assert.ok(saveSettings(storage, settings, SCHEMA));
        assert.deepEqual(loadSettings(storage, SCHEMA), { settings, damaged: false });
        assert.deepEqual(JSON.parse(storage.items.get(SETTINGS_KEY)), { version: 1, ...settings });
      }
    }
  }
});

test('nothing stored gives the game as it plays without settings', () => {
  assert.deepEqual(loadSettings(memoryStorage(), SCHEMA), { settings: DEFAULT_SETTINGS, damaged: false });
  assert.deepEqual(DEFAULT_SETTINGS, { feedback: 'brief', show_answer_after_miss: false, ask_again_after_miss: false });
});

test('a damaged record gives the defaults and stays until the player saves', () => {
  const damaged = ['', '{', '[]', 'null', '{"feedback":"slow"}', '{"version":2}', '{"version":1,"feedback":"fast"}',
    '{"version":1,"show_answer_after_miss":"yes"}'];
  for (const text of damaged) {
    const storage = memoryStorage({ [SETTINGS_KEY]: text });
    assert.deepEqual(loadSettings(storage, SCHEMA), { settings: DEFAULT_SETTINGS, damaged: true }, text);
    assert.equal(storage.items.get(SETTINGS_KEY), text);
    assert.equal(parseSettings(text, SCHEMA), null);
  }
  assert.deepEqual(parseSettings('{"version": 1, "ask_again_after_miss": true, "colour": 3}', SCHEMA),
    { ...DEFAULT_SETTINGS, ask_again_after_miss: true });
  assert.equal(settingsText(DEFAULT_SETTINGS, SCHEMA).endsWith('\n'), true);
});

test('a resume point is kept only for a level a run can go on from', () => {
  const storage = memoryStorage();
  assert.equal(loadResume(storage), '');
  const point = '{\n  "version": 1,\n  "next_level": 2\n}\n';
  assert.ok(saveResume(storage, point));
  assert.equal(loadResume(storage), point);
  for (const text of ['', '{"version":1,"next_level":0}', '{"version":1,"next_level":20}', 'x']) {
    saveResume(storage, text);
    assert.equal(storage.items.has(RESUME_KEY), false, text);
    assert.equal(loadResume(storage), '');
  }
});

test("the record lists the settings in the table's order, as the game writes its file", () => {
  const text = settingsText({ ask_again_after_miss: true, feedback: 'slow', show_answer_after_miss: false }, SCHEMA);
  assert.deepEqual(Object.keys(JSON.parse(text)), ['version', 'feedback', 'show_answer_after_miss', 'ask_again_after_miss']);
  assert.equal(settingsSchema({ settings: [] }), null, 'a table without its version is none');
});
