// Which viewports get the page's own play screen, and what it shows for the
// game's text blocks: reading order, the options, and the way on while memorising.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { columnPlan, readingOrder } from '../../js/view/column.js';
import { READABLE_SCALE, SMALLEST_CANVAS_TEXT, SMALLEST_TEXT_PX, wantsColumn } from '../../js/view/overlay.js';

const text = (t, y, x = 160) => ({ text: t, x, y, w: 1120, h: 80, paddingX: 16, lineHeight: 1.25 });
const option = (t, y) => ({ ...text(t, y), option: true });

test('the column wherever the canvas would show text under 22 CSS px, or upright and narrow; otherwise the canvas', () => {
  const scale = (w, h) => Math.min(w / 1440, h / 900);
  const cases = [
    [390, 844, true],
    [360, 640, true],
    [320, 568, true],
    [768, 1024, true],
    [820, 1180, true],
    // Sideways phones and a 1366x768 laptop zoomed to 200 %: the canvas's
    // text would be about 15 px.
    [844, 390, true],
    [683, 384, true],
    [1024, 768, false],
    [1180, 820, false],
    [1366, 768, false],
    [1440, 900, false],
    // Upright but wide enough for the canvas at a readable size.
    [1200, 1300, false],
  ];
  for (const [w, h, column] of cases) assert.equal(wantsColumn(w, h, scale(w, h)), column, `${w}x${h}`);
  // The boundary: the smallest canvas text at exactly 22 px stays on the canvas.
  assert.equal(wantsColumn(1000, 700, SMALLEST_TEXT_PX / SMALLEST_CANVAS_TEXT), false);
  assert.equal(wantsColumn(1000, 700, SMALLEST_TEXT_PX / SMALLEST_CANVAS_TEXT - 0.001), true);
  // A smaller text once shown moves the boundary with it.
  assert.equal(wantsColumn(1000, 700, 0.75), false);
  assert.equal(wantsColumn(1000, 700, 0.75, 28), true);
  // Upright, the readable scale is the floor whatever the text.
  assert.equal(wantsColumn(500, 800, READABLE_SCALE - 0.01, 1), true);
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
