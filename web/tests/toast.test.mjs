// The feedback toast never covers an option: below or beside the canvas where
// the window leaves room, else above the board clear of the question and of
// 그만하기, and only on a window too low for that over the board above the
// options; on a phone held upright below the page's own options.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { animationFrames } from './support.mjs';
import {
  DESKTOP,
  PHONE,
  PHONE_LANDSCAPE,
  TABLET,
  isStudy,
  leaveStudy,
  openGame,
  optionCentre,
  pressOn,
  rightIndex,
  screenshot,
  seeView,
  settle,
  sharedRig,
  waitForView,
} from './game.mjs';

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
      // The page's own column, no room below its options: over the heads-up band.
      [PHONE_LANDSCAPE, 'top'],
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

// A phone turned sideways has no room below the page's options: the toast
// stands over the heads-up band instead, clear of the question, the options
// and 그만하기, and with "누를 때까지" so does 다음 beside it.
test('on a phone held sideways the toast and 다음 leave the question and the options readable', async () => {
  const waiting = JSON.stringify({ version: 1, feedback: 'until_pressed', show_answer_after_miss: true, ask_again_after_miss: false });
  // A larger phone and a small one (667x375), each at the game's own pace and with 다음.
  const cases = [
    { name: 'brief', viewport: PHONE_LANDSCAPE, settings: null, next: false },
    { name: 'until pressed', viewport: PHONE_LANDSCAPE, settings: waiting, next: true },
    { name: 'small brief', viewport: { width: 667, height: 375 }, settings: null, next: false },
    { name: 'small until pressed', viewport: { width: 667, height: 375 }, settings: waiting, next: true },
  ];
  for (const c of cases) {
    const initScript = c.settings ? `localStorage.setItem('hwirodam-settings', ${JSON.stringify(c.settings)});` : undefined;
    const { page, problems } = await openGame(rig, { viewport: c.viewport, hasTouch: true, initScript });
    try {
      await settle(page);
      await page.tap('#start');
      await waitForView(page, isStudy, 'the study screen');
      await settle(page);
      const trial = await leaveStudy(page, 'touch');
      await settle(page);
      await pressOn(page, 'touch', await optionCentre(page, (rightIndex(trial) + 1) % 4));
      await seeView(page, (v) => v.toast !== '', 'the feedback toast');
      if (c.next) await page.waitForSelector('#toast-next', { state: 'visible' });
      await page.evaluate(() => Module.pauseMainLoop());
      await animationFrames(page, 3);
      await page.evaluate(() => Promise.all(document.getAnimations().map((a) => a.finished)));
      await screenshot(page, `sideways-miss-${c.name.replaceAll(' ', '-')}`);
      const seen = await page.evaluate(() => {
        const box = (n) => n.getBoundingClientRect();
        const meets = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
        const toast = box(document.getElementById('toast'));
        const nextButton = document.getElementById('toast-next');
        const next = nextButton.hidden ? null : box(nextButton);
        const question = box(document.getElementById('column-texts'));
        const options = Array.from(document.querySelectorAll('#column-options button')).map(box);
        const tools = Array.from(document.querySelectorAll('#hud .hud-tools button')).filter((b) => !b.hidden).map(box);
        const inside = (r) => r.left >= 0 && r.top >= 0 && r.right <= innerWidth && r.bottom <= innerHeight;
        const clear = (r) => !meets(r, question) && !options.some((o) => meets(r, o)) && !tools.some((t) => meets(r, t));
        return {
          layout: document.documentElement.dataset.layout,
          place: document.getElementById('toast').dataset.place,
          toastClear: clear(toast),
          toastInside: inside(toast),
          next: next && { clear: clear(next) && !meets(next, toast), inside: inside(next) },
          boxes: { toast, next, question, tools },
          px: parseFloat(getComputedStyle(document.getElementById('toast')).fontSize),
        };
      });
      assert.equal(seen.layout, 'column', c.name);
      assert.equal(seen.place, 'top', c.name);
      assert.ok(seen.toastClear && seen.toastInside, `${c.name}: ${JSON.stringify(seen)}`);
      assert.ok(seen.px >= 22, `${c.name}: toast text ${seen.px}px`);
      if (c.next) assert.deepEqual(seen.next, { clear: true, inside: true }, `${c.name}: ${JSON.stringify(seen.boxes)}`);
      else assert.equal(seen.next, null, c.name);
      await page.evaluate(() => Module.resumeMainLoop());
      assert.deepEqual(problems, [], c.name);
    } finally {
      await page.context().close();
    }
  }
});
