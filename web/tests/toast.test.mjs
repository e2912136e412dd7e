// The feedback toast never covers an option: below or beside the canvas where
// the window leaves room, else above the board clear of the question and of
// 그만하기, and only on a window too low for that over the board above the
// options; on a phone held upright below the page's own options.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { animationFrames } from './support.mjs';
import { DESKTOP, PHONE, PHONE_LANDSCAPE, TABLET, isStudy, leaveStudy, openGame, seeView, sharedRig, waitForView } from './game.mjs';

const rig = sharedRig();

function toastPlace(page) {
  return page.evaluate(() => {
    const toast = document.getElementById('toast');
    const t = toast.getBoundingClientRect();
    const column = document.documentElement.dataset.layout === 'column';
    const options = column
      ? Array.from(document.querySelectorAll('#column-options button'))
      : Array.from(document.querySelectorAll('#blocks .block')).filter((n) => n.style.lineHeight === '1.15');
    const over = options
      .filter((o) => {
        const r = o.getBoundingClientRect();
        return t.left < r.right && r.left < t.right && t.top < r.bottom && r.top < t.bottom;
      })
      .map((o) => o.textContent);
    const canvas = document.getElementById('canvas').getBoundingClientRect();
    // The question: the first text over the canvas that is no option.
    const prompt = column ? null : Array.from(document.querySelectorAll('#blocks .block')).find((n) => n.style.lineHeight !== '1.15');
    const q = prompt ? prompt.getBoundingClientRect() : null;
    const tools = Array.from(document.querySelectorAll('#hud .hud-tools button')).filter((b) => !b.hidden);
    const overTools = tools.some((b) => {
      const r = b.getBoundingClientRect();
      return t.left < r.right && r.left < t.right && t.top < r.bottom && r.top < t.bottom;
    });
    return {
      place: toast.dataset.place,
      text: toast.textContent,
      over,
      overQuestion: Boolean(q && t.left < q.right && q.left < t.right && t.top < q.bottom && q.top < t.bottom),
      overTools,
      inside: t.left >= 0 && t.top >= 0 && t.right <= window.innerWidth && t.bottom <= window.innerHeight,
      belowCanvas: t.top >= canvas.bottom,
      besideCanvas: t.left >= canvas.right,
      px: parseFloat(getComputedStyle(toast).fontSize),
    };
  });
}

test('the toast covers no option, and lies beside or below the canvas where there is room', async () => {
  const { page, problems } = await openGame(rig);
  try {
    await page.keyboard.press('Enter');
    await waitForView(page, isStudy, 'the study screen');
    await leaveStudy(page, 'keyboard');
    await page.keyboard.press('Enter');
    await seeView(page, (v) => v.toast !== '', 'the feedback toast');
    // The toast lasts a second: the game holds still while it is measured.
    await page.evaluate(() => Module.pauseMainLoop());
    const cases = [
      [DESKTOP, 'top'],
      [TABLET, 'top'],
      // Too low above its board for the toast's words: over the question's panel.
      [PHONE_LANDSCAPE, 'board'],
      [PHONE, 'below'],
      [{ width: 1280, height: 1024 }, 'below'],
      [{ width: 2200, height: 900 }, 'beside'],
    ];
    for (const [viewport, place] of cases) {
      await page.setViewportSize(viewport);
      await animationFrames(page, 3);
      const where = `${viewport.width}x${viewport.height}`;
      const seen = await toastPlace(page);
      assert.equal(seen.place, place, where);
      assert.ok(seen.text, where);
      assert.deepEqual(seen.over, [], `${where}: the toast over an option`);
      if (place !== 'board') assert.equal(seen.overQuestion, false, `${where}: the toast over the question`);
      assert.equal(seen.overTools, false, `${where}: the toast over 그만하기`);
      assert.ok(seen.inside, `${where}: the toast outside the window`);
      if (place === 'below' && viewport !== PHONE) assert.ok(seen.belowCanvas, where);
      if (place === 'beside') assert.ok(seen.besideCanvas, where);
      assert.ok(seen.px >= 22, `${where}: toast text ${seen.px}px`);
    }
    await page.evaluate(() => Module.resumeMainLoop());
    assert.deepEqual(problems, []);
  } finally {
    await page.context().close();
  }
});
