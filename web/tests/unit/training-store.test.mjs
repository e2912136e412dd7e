// The page's copy of the family's training, against a storage and a game of
// its own: handed back to the game once, kept again when it changes, a
// damaged text kept aside and a newer one never written over.
import assert from 'node:assert/strict';
import { test } from 'node:test';

function storage(initial = {}) {
  const items = new Map(Object.entries(initial));
  return {
    items,
    getItem: (k) => (items.has(k) ? items.get(k) : null),
    setItem: (k, v) => items.set(k, String(v)),
    removeItem: (k) => items.delete(k),
  };
}

// A game whose training is `text` and that answers setTraining with `notice`.
function game(notice) {
  const calls = [];
  const state = { text: '{"format":"hwirodam-family-training","version":1}' };
  globalThis.window = {
    Module: {
      hwirodamSession: {
        header() {},
        checkpoint() {},
        family({ op, text }) {
          calls.push(op);
          if (op === 'setTraining') return JSON.stringify({ notice, damaged: notice === 'damaged' });
          if (op === 'training') return JSON.stringify(state.text);
          return '';
        },
      },
    },
  };
  return { calls, state };
}

let fresh = 0;
const load = () => import(`../../js/store/training-store.js?case=${++fresh}`);

test('kept, handed back once, kept again only when it changed', async () => {
  const { calls, state } = game('');
  const m = await load();
  const s = storage({ [m.TRAINING_KEY]: 'kept before' });
  assert.equal(m.keepTraining(s), false, 'nothing kept before the game took it back');
  m.restoreTraining(s);
  m.restoreTraining(s);
  assert.deepEqual(calls, ['setTraining'], 'once');
  assert.equal(m.keepTraining(s), true);
  assert.equal(s.getItem(m.TRAINING_KEY), state.text);
  state.text = 'after an answer';
  assert.equal(m.keepTraining(s), true);
  assert.equal(s.getItem(m.TRAINING_KEY), 'after an answer');
});

test('a damaged text is kept aside; a newer one is left as it is', async () => {
  {
    game('damaged');
    const m = await load();
    const s = storage({ [m.TRAINING_KEY]: '{"cut short' });
    m.restoreTraining(s);
    assert.equal(s.getItem(m.TRAINING_DAMAGED_KEY), '{"cut short');
    assert.equal(m.keepTraining(s), true);
    assert.notEqual(s.getItem(m.TRAINING_KEY), '{"cut short');
  }
  {
    game('새 판 휘로담이 만든 익힌 기록 파일이라 열 수 없습니다.');
    const m = await load();
    const newer = '{"format":"hwirodam-family-training","version":9}';
    const s = storage({ [m.TRAINING_KEY]: newer });
    m.restoreTraining(s);
    assert.equal(m.keepTraining(s), false);
    assert.equal(s.getItem(m.TRAINING_KEY), newer);
    assert.equal(s.getItem(m.TRAINING_DAMAGED_KEY), null);
  }
});

test('a storage that refuses leaves the game playing and says so', async () => {
  game('');
  const m = await load();
  const s = storage();
  m.restoreTraining(s);
  s.setItem = () => {
    throw new Error('full');
  };
  assert.equal(m.keepTraining(s), false);
});
