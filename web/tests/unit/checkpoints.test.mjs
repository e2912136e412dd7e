// Checkpoints found at the start of a visit: each session turns into exactly
// one row. A session whose row the store has already is forgotten (the tab
// died between storing it and clearing the checkpoint), a finished one keeps
// the game's own row, a running one gets its "stopped" row made from the
// checkpoint, the tab's own running session is left alone.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import {
  CHECKPOINT_PREFIX,
  checkpointField,
  checkpointKey,
  checkpointValue,
  listCheckpoints,
  readCheckpoint,
  recoveryPlan,
} from '../../js/log/checkpoints.js';

const state = (startedUs) =>
  `hwirodam-session 1\ngame velnor_33_spaced_retrieval\nlanguage ko\nstarted_us ${startedUs}\nat_us ${startedUs + 5}\nstarted 2025-12-18T10:00:00\nmetric correct_actions 2\n`;
const ROW = 'velnor_33_spaced_retrieval,stopped,2025-12-18T10:00:00,2025-12-18T10:00:09,9,ko,0,2,0,0,0,2\r\n';

test('fields of the game checkpoint text', () => {
  const s = state(1700000000000000);
  assert.equal(checkpointField(s, 'started_us'), '1700000000000000');
  assert.equal(checkpointField(s, 'started'), '2025-12-18T10:00:00');
  assert.equal(checkpointField(s, 'metric'), 'correct_actions 2');
  assert.equal(checkpointField(s, 'missing'), '');
  assert.equal(checkpointField('', 'started'), '');
});

test('stored checkpoints read back, and what is not one is broken', () => {
  const key = checkpointKey('s1');
  const cases = [
    ['mid-session', checkpointValue({ state: state(1), alive: 7 }), { state: state(1), row: '', alive: 7 }],
    ['finished, row waiting', checkpointValue({ state: state(1), row: ROW, alive: 8 }), { state: state(1), row: ROW, alive: 8 }],
    ['finished, no state', checkpointValue({ state: '', row: ROW, alive: 9 }), { state: '', row: ROW, alive: 9 }],
    ['written before it said when it was alive', JSON.stringify({ v: 1, state: state(1) }), { state: state(1), row: '', alive: 0 }],
    ['not JSON', '{"v":1,', { broken: true }],
    ['another version', JSON.stringify({ v: 2, state: state(1) }), { broken: true }],
    ['nothing in it', checkpointValue({ state: '' }), { broken: true }],
    ['state not text', JSON.stringify({ v: 1, state: 5 }), { broken: true }],
    ['null', 'null', { broken: true }],
  ];
  for (const [name, text, expected] of cases) {
    assert.deepEqual(readCheckpoint(key, text), { key, session: 's1', ...expected }, name);
  }
});

test('what becomes of each checkpoint, oldest session first', () => {
  const c = (session, fields) => ({ key: checkpointKey(session), session, ...fields });
  const found = [
    c('later-running', { state: state(300), row: '' }),
    c('finished', { state: state(200), row: ROW }),
    c('stored-already', { state: state(100), row: ROW }),
    c('mine', { state: state(50), row: '' }),
    c('broken', { broken: true }),
    c('running', { state: state(150), row: '' }),
    c('finished-without-state', { state: '', row: ROW }),
  ];
  const plan = recoveryPlan(found, { known: new Set(['stored-already']), live: 'mine' });
  assert.deepEqual(
    plan.map((s) => [s.session, s.action]),
    [
      ['stored-already', 'forget'],
      ['running', 'format'],
      ['finished', 'store'],
      ['later-running', 'format'],
      ['broken', 'forget'],
      ['finished-without-state', 'store'],
    ],
  );
  assert.equal(plan.find((s) => s.session === 'finished').row, ROW);
  assert.equal(plan.find((s) => s.session === 'running').state, state(150));
  for (const s of plan) assert.equal(s.key, checkpointKey(s.session));
});

test("the tab's storage: only its checkpoints are read, and storage that fails holds none", () => {
  const items = new Map([
    ['other.key', 'x'],
    [checkpointKey('a'), checkpointValue({ state: state(1) })],
    [CHECKPOINT_PREFIX + 'b', 'garbage'],
  ]);
  const storage = {
    get length() {
      return items.size;
    },
    key: (i) => Array.from(items.keys())[i] ?? null,
    getItem: (k) => items.get(k) ?? null,
  };
  const found = listCheckpoints(storage);
  assert.deepEqual(
    found.map((c) => [c.session, Boolean(c.broken)]),
    [
      ['a', false],
      ['b', true],
    ],
  );
  const failing = {
    get length() {
      throw new Error('SecurityError');
    },
  };
  assert.deepEqual(listCheckpoints(failing), []);
});

test('where every tab plays, a session said alive lately is left to its tab; a finished row never waits', () => {
  const c = (session, fields) => ({ key: checkpointKey(session), session, ...fields });
  const found = [
    c('quiet', { state: state(1), row: '', alive: 1000 }),
    c('alive', { state: state(2), row: '', alive: 5000 }),
    c('alive-finished', { state: state(3), row: ROW, alive: 5000 }),
  ];
  const plan = recoveryPlan(found, { aliveAfter: 2000 });
  assert.deepEqual(
    plan.map((s) => [s.session, s.action]),
    [
      ['quiet', 'format'],
      ['alive-finished', 'store'],
    ],
  );
  assert.equal(recoveryPlan(found).length, 3, 'with a lock, every checkpoint is looked at');
});
