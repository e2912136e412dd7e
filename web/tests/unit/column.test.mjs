// Which viewports get the page's own play screen, and what it shows for the
// game's text blocks: reading order, the options, and the way on while memorising.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { columnPlan, readingOrder } from '../../js/view/column.js';
import { READABLE_SCALE, wantsColumn } from '../../js/view/overlay.js';

const text = (t, y, x = 160) => ({ text: t, x, y, w: 1120, h: 80, paddingX: 16, lineHeight: 1.25 });
const option = (t, y) => ({ ...text(t, y), option: true });

test('upright and too small for the canvas: the column; otherwise the canvas', () => {
  const scale = (w, h) => Math.min(w / 1440, h / 900);
  const cases = [
    [390, 844, true],
    [360, 640, true],
    [768, 1024, true],
    [844, 390, false],
    [1024, 768, false],
    [1440, 900, false],
    // Upright but wide enough for the canvas at a readable size.
    [1200, 1300, false],
  ];
  for (const [w, h, column] of cases) assert.equal(wantsColumn(w, h, scale(w, h)), column, `${w}x${h}`);
  assert.equal(wantsColumn(500, 800, READABLE_SCALE), false, 'the readable scale itself is enough');
});

test('texts in reading order; the options apart; the last line the way on when there are none', () => {
  const study = [text('잠시 뒤에', 408), text('이것을 외워 두세요', 156), text('다 외우셨으면', 806), text('약은 저녁 여덟 시에', 244)];
  assert.deepEqual(
    readingOrder(study).map((b) => b.text),
    ['이것을 외워 두세요', '약은 저녁 여덟 시에', '잠시 뒤에', '다 외우셨으면'],
  );
  let plan = columnPlan(study);
  assert.deepEqual(plan.texts.map((b) => b.text), ['이것을 외워 두세요', '약은 저녁 여덟 시에', '잠시 뒤에']);
  assert.equal(plan.proceed.text, '다 외우셨으면');
  assert.deepEqual(plan.options, []);

  plan = columnPlan([option('셋', 660), text('질문', 158), option('하나', 436), option('둘', 548), option('넷', 772)]);
  assert.deepEqual(plan.texts.map((b) => b.text), ['질문']);
  assert.deepEqual(plan.options.map((b) => b.text), ['하나', '둘', '셋', '넷']);
  assert.equal(plan.proceed, null);

  // One text alone, or none: nothing to go on with.
  assert.equal(columnPlan([text('하나', 10)]).proceed, null);
  assert.deepEqual(columnPlan([]), { texts: [], options: [], proceed: null });
  // Blocks on one line read left to right, as placed.
  assert.deepEqual(readingOrder([text('오른쪽', 100, 800), text('왼쪽', 100, 100)]).map((b) => b.text), ['왼쪽', '오른쪽']);
});
