// What a fact's recordings become when its form is saved: kept under its
// question, dropped where the caregiver took one away, moved when the
// question changed, never left behind under the old question.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { savedChange } from '../../js/store/voice-store.js';

const A = new Blob(['a'], { type: 'audio/webm' });
const B = new Blob(['b'], { type: 'audio/webm' });

const keys = (list) => list.map((r) => `${r.part}:${r.question}${r.sound ? `=${r.sound === A ? 'A' : 'B'}` : ''}`).sort();

test('each saved form changes exactly the recordings it should', () => {
  const cases = [
    { name: 'a new fact with both', old: null, now: 'Q', sounds: { fact: A, question: B }, put: ['fact:Q=A', 'question:Q=B'], remove: [] },
    { name: 'a new fact with none', old: null, now: 'Q', sounds: { fact: null, question: null }, put: [], remove: ['fact:Q', 'question:Q'] },
    { name: 'one taken away', old: 'Q', now: 'Q', sounds: { fact: A, question: null }, put: ['fact:Q=A'], remove: ['question:Q'] },
    {
      name: 'the question changed, both kept',
      old: 'Q',
      now: 'R',
      sounds: { fact: A, question: B },
      put: ['fact:R=A', 'question:R=B'],
      remove: ['fact:Q', 'question:Q'],
    },
    {
      name: 'the question changed, none kept',
      old: 'Q',
      now: 'R',
      sounds: { fact: null, question: null },
      put: [],
      remove: ['fact:Q', 'fact:R', 'question:Q', 'question:R'],
    },
  ];
  for (const c of cases) {
    const change = savedChange(c.old, c.now, c.sounds);
    assert.deepEqual(keys(change.put), c.put, c.name);
    assert.deepEqual(keys(change.remove), c.remove, c.name);
    // A key is never put and removed in the same change.
    const put = new Set(change.put.map((r) => `${r.part}:${r.question}`));
    assert.ok(change.remove.every((r) => !put.has(`${r.part}:${r.question}`)), c.name);
  }
});
