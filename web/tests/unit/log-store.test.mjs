// Saving the session log: one sync at a time, and a row that arrives while a
// sync runs is taken by exactly one more, so no row is left unsaved.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { createSyncQueue } from '../../js/log-store.js';

// A sync the test finishes by hand, recording what ran.
function rig({ canRun = () => true, throwOnCall = 0 } = {}) {
  const pending = [];
  const events = [];
  let running = 0;
  let calls = 0;
  const request = createSyncQueue(
    (done) => {
      running += 1;
      assert.equal(running, 1, 'never two syncs at once');
      calls += 1;
      if (calls === throwOnCall) {
        running -= 1;
        throw new Error('sync broke');
      }
      pending.push((err) => {
        running -= 1;
        done(err);
      });
    },
    { canRun, started: () => events.push('start'), finished: (err) => events.push(err ? 'failed' : 'saved') },
  );
  const finish = (err) => pending.shift()(err);
  return { request, finish, events, pending };
}

test('requests while a sync runs are taken by one more sync, not one each', () => {
  const r = rig();
  r.request();
  r.request();
  r.request();
  r.request();
  assert.deepEqual(r.events, ['start']);
  r.finish();
  assert.deepEqual(r.events, ['start', 'saved', 'start']);
  r.finish();
  assert.deepEqual(r.events, ['start', 'saved', 'start', 'saved']);
  assert.equal(r.pending.length, 0);
});

test('a failed or throwing sync does not stop later rows from being saved', () => {
  const r = rig({ throwOnCall: 1 });
  r.request();
  assert.deepEqual(r.events, ['start', 'failed']);
  r.request();
  r.request();
  r.finish(new Error('quota'));
  r.finish();
  assert.deepEqual(r.events, ['start', 'failed', 'start', 'failed', 'start', 'saved']);
});

test('nothing is synced while the log is not kept', () => {
  let kept = false;
  const r = rig({ canRun: () => kept });
  r.request();
  assert.deepEqual(r.events, []);
  kept = true;
  r.request();
  assert.deepEqual(r.events, ['start']);
});
