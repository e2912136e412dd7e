// What a screen reader hears once when a screen of play comes: the question
// of a trial, the fact of a study screen before its way on, nothing for a
// dialog; the same question later in the level is heard again.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { announcement } from '../../js/view/choices.js';
import { viewOf } from '../../js/base/payload.js';

// The option style as the game names it to the page.
const OPTION_STYLE = { paddingX: 14, lineHeight: 1.15 };
const text = (t, y) => ({ text: t, x: 160, y, w: 1120, h: 80, paddingX: 16, lineHeight: 1.25 });
const option = (t, y) => ({ ...text(t, y), ...OPTION_STYLE });
const play = (left, blocks) => viewOf({ hudVisible: true, leftLines: left, contentBlocks: blocks }, OPTION_STYLE);

const trial = (n) =>
  play(['단계 1', `문항 ${n} / 6`], [option('저녁 여섯 시', 548), text('약은 몇 시에 드시기로 했나요?', 158), option('저녁 여덟 시', 436)]);
const study = play(['단계 1'], [text('잠시 뒤에 다시 여쭤 보겠습니다.', 408), text('이것을 외워 두세요', 156), text('다 외우셨으면 화면을 누르세요.', 806), text('약은 저녁 여덟 시에 드세요.', 244)]);

test('a trial is its question, a study screen its texts before the way on, a dialog nothing', () => {
  const cases = [
    [trial(1), '약은 몇 시에 드시기로 했나요?'],
    [study, '이것을 외워 두세요 약은 저녁 여덟 시에 드세요. 잠시 뒤에 다시 여쭤 보겠습니다.'],
    [play(['단계 1'], [text('하나뿐인 글', 300)]), '하나뿐인 글'],
    [viewOf({ modalVisible: true, modalTitle: '단계를 마쳤습니다' }), ''],
    [viewOf({ menuVisible: true }), ''],
    [null, ''],
  ];
  for (const [view, said] of cases) {
    const { key, text: heard } = announcement(view);
    assert.equal(heard, said);
    assert.equal(key === '', said === '', `a key exactly when something is said: ${said}`);
  }
});

test('the same question at another place in the level is a new announcement; a redraw of it is not', () => {
  assert.equal(announcement(trial(1)).key, announcement(trial(1)).key);
  assert.notEqual(announcement(trial(1)).key, announcement(trial(3)).key);
  assert.notEqual(announcement(trial(1)).key, announcement(study).key);
});
