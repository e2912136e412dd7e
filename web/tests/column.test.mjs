// A phone (or tablet) held upright: the page lays the play screen out itself,
// large and full width, from the game's text blocks, and a tap on an option
// reaches the game as a press at the middle of that option on the canvas.
// Turned sideways, the canvas and its overlay come back.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { animationFrames } from './support.mjs';
import {
  PHONE,
  PHONE_LANDSCAPE,
  TABLET,
  answer,
  isStudy,
  isTrial,
  openGame,
  readScreen,
  rightIndex,
  seeView,
  settle,
  sharedRig,
  waitForScreen,
  waitForView,
} from './game.mjs';

const rig = sharedRig();

// The column as laid out: every text and option with its box and type size.
function measureColumn(page) {
  return page.evaluate(() => {
    const box = (el) => {
      const r = el.getBoundingClientRect();
      return { top: r.top, bottom: r.bottom, left: r.left, right: r.right, width: r.width, height: r.height };
    };
    const px = (el) => parseFloat(getComputedStyle(el).fontSize);
    const column = document.getElementById('column');
    const proceed = document.getElementById('column-proceed');
    return {
      layout: document.documentElement.dataset.layout,
      shown: !column.hidden && column.checkVisibility(),
      canvasShown: document.getElementById('canvas').checkVisibility({ visibilityProperty: true }),
      viewport: { width: window.innerWidth, height: window.innerHeight },
      hud: box(document.getElementById('hud')),
      column: box(column),
      texts: Array.from(column.querySelectorAll('.col-text')).map((n) => ({ text: n.textContent, px: px(n), ...box(n) })),
      options: Array.from(column.querySelectorAll('#column-options button')).map((n) => ({
        text: n.querySelector('.col-label').textContent,
        px: px(n.querySelector('.col-label')),
        ...box(n),
      })),
      proceed: proceed.hidden ? null : { text: proceed.textContent, px: px(proceed), ...box(proceed) },
    };
  });
}

// Records the mouse events the game's canvas receives.
function recordCanvasPresses(page) {
  return page.evaluate(() => {
    window.__canvasPresses = [];
    const canvas = document.getElementById('canvas');
    for (const type of ['mousemove', 'mousedown', 'mouseup', 'touchstart']) {
      canvas.addEventListener(type, (e) => {
        if (type === 'mousemove' && !window.__canvasPresses.length && e.isTrusted) return;
        window.__canvasPresses.push({ type, x: e.clientX, y: e.clientY });
      });
    }
  });
}

function assertReadable(m, where) {
  const { width } = m.viewport;
  for (const t of m.texts) assert.ok(t.px >= 22, `${where}: "${t.text}" at ${t.px}px`);
  for (const o of m.options) {
    assert.ok(o.px >= 22, `${where}: option "${o.text}" at ${o.px}px`);
    assert.ok(o.height >= 56, `${where}: option "${o.text}" ${o.height}px high`);
    // Full width, the column's margins of 16 px all that is left beside it;
    // wider than high, half of that in each of two columns.
    const columns = width > m.viewport.height ? 2 : 1;
    const full = columns === 1 ? Math.min(width - 32, 720) : (Math.min(width - 32, 1100) - 16) / 2;
    assert.ok(o.width >= full - 1, `${where}: option "${o.text}" ${o.width}px wide of ${width}`);
    assert.ok(o.bottom <= m.viewport.height, `${where}: option "${o.text}" below the window`);
  }
  // Every two options at least 12 px apart, across or down.
  for (let i = 0; i < m.options.length; i++) {
    for (let j = i + 1; j < m.options.length; j++) {
      const [a, b] = [m.options[i], m.options[j]];
      const apart = Math.max(b.top - a.bottom, a.top - b.bottom, b.left - a.right, a.left - b.right);
      assert.ok(apart >= 12, `${where}: options ${i + 1} and ${j + 1} ${apart}px apart`);
    }
  }
  assert.ok(m.hud.bottom <= m.column.top, `${where}: the heads-up bar over the column`);
}

test('held upright: the study text and the options are the page’s own, large and full width', async () => {
  const { page, problems } = await openGame(rig, { viewport: PHONE, hasTouch: true });
  try {
    await page.tap('#start');
    const study = await waitForView(page, isStudy, 'the study screen');
    let m = await measureColumn(page);
    assert.equal(m.layout, 'column');
    assert.ok(m.shown && !m.canvasShown, 'the column in place of the canvas');
    // Every text of the game's screen, in its order; the last is the way on.
    assert.deepEqual(
      [...m.texts.map((t) => t.text), m.proceed.text],
      study.blocks.map((b) => b.text),
    );
    assertReadable(m, 'study');
    assert.ok(m.proceed.height >= 56 && m.proceed.px >= 22, JSON.stringify(m.proceed));

    await settle(page);
    // A tap anywhere on the study text goes on, as a touch on the canvas does.
    const fact = m.texts[1];
    await page.touchscreen.tap(fact.left + fact.width / 2, fact.top + fact.height / 2);
    const trial = await waitForView(page, isTrial, 'the first trial');
    m = await measureColumn(page);
    assert.deepEqual(m.texts.map((t) => t.text), [trial.blocks[0].text]);
    assert.deepEqual(
      m.options.map((o) => o.text),
      trial.blocks.filter((b) => b.option).map((b) => b.text),
    );
    assert.equal(m.proceed, null, 'no way on beside the options');
    assertReadable(m, 'trial');
    assert.deepEqual(problems, []);
  } finally {
    await page.context().close();
  }
});

test('a tap on an option is one press at the middle of that option on the canvas', async () => {
  const { page, problems } = await openGame(rig, { viewport: PHONE, hasTouch: true });
  try {
    await page.evaluate(() => {
      const ui = window.__pavoxGameUi;
      const original = ui.setState;
      ui.setState = function (text) {
        window.__lastPayload = text;
        return original.call(this, text);
      };
    });
    await page.tap('#start');
    await waitForView(page, isStudy, 'the study screen');
    await settle(page);
    await page.tap('#column-proceed');
    let view = await waitForView(page, isTrial, 'the first trial');
    await recordCanvasPresses(page);
    await settle(page);

    // Two quick taps on the right option: the game takes one answer.
    const pick = rightIndex(view);
    const target = page.locator('#column-options button').nth(pick);
    await target.tap();
    await target.tap();
    const feedback = await seeView(page, (v) => v.toast !== '', 'the feedback toast');
    assert.equal(feedback.toast, '맞았습니다.');
    const expected = await page.evaluate((i) => {
      const payload = JSON.parse(window.__lastPayload);
      const block = payload.contentBlocks.filter((b) => b.paddingX === 14 && b.lineHeight === 1.15)[i];
      const r = document.getElementById('canvas').getBoundingClientRect();
      const s = r.width / 1440;
      return { x: r.left + (block.x + block.w / 2) * s, y: r.top + (block.y + block.h / 2) * s };
    }, pick);
    const presses = await page.evaluate(() => window.__canvasPresses);
    // Move, press, release per tap, all at the option's middle; no touch of its own.
    assert.deepEqual(
      presses.map((p) => p.type),
      ['mousemove', 'mousedown', 'mouseup', 'mousemove', 'mousedown', 'mouseup'],
    );
    for (const p of presses) {
      assert.ok(Math.abs(p.x - expected.x) < 1 && Math.abs(p.y - expected.y) < 1, `${JSON.stringify(p)} vs ${JSON.stringify(expected)}`);
    }

    view = await waitForView(page, (v) => isTrial(v) && v.left[1] !== view.left[1], 'the next trial');
    assert.deepEqual(view.right, ['점수 1'], 'two taps, one answer');
    // The rest of the level by touch, one answer each, all right.
    while (view.screen !== 'dialog') view = (await answer(page, 'touch', view)).next;
    await waitForScreen(page, 'dialog');
    assert.deepEqual((await readScreen(page)).lines, ['이번 단계 점수 6 / 6']);
    assert.deepEqual(problems, []);
  } finally {
    await page.context().close();
  }
});

test('turned sideways the canvas comes back, upright the column, and the keyboard follows', async () => {
  const { page, problems } = await openGame(rig, { viewport: PHONE });
  try {
    await page.keyboard.press('Enter');
    await waitForView(page, isStudy, 'the study screen');
    await settle(page);
    // The fact has the keyboard, so it is read before the way on; Space on it goes on.
    assert.equal(await page.evaluate(() => document.activeElement.id), 'column-texts');
    await page.keyboard.press('Space');
    const view = await waitForView(page, isTrial, 'the first trial');

    const cases = [
      [PHONE_LANDSCAPE, 'column'],
      [TABLET, 'canvas'],
      [{ width: TABLET.height, height: TABLET.width }, 'column'],
      [PHONE, 'column'],
    ];
    for (const [viewport, layout] of cases) {
      await page.setViewportSize(viewport);
      await animationFrames(page, 3);
      const m = await measureColumn(page);
      const where = `${viewport.width}x${viewport.height}`;
      assert.equal(m.layout, layout, where);
      assert.equal(m.shown, layout === 'column', where);
      assert.equal(m.canvasShown, layout === 'canvas', where);
      const focus = await page.evaluate(() =>
        document.activeElement.id || (document.activeElement.closest('#column-options') ? 'option' : document.activeElement.tagName),
      );
      assert.equal(focus, layout === 'column' ? 'option' : 'canvas', `the keyboard at ${where}`);
      if (layout === 'column') assertReadable(m, where);
    }

    // Upright, the arrows move between the options and Enter chooses one.
    const pick = rightIndex(view);
    for (let i = 0; i < pick; i++) await page.keyboard.press('ArrowDown');
    assert.equal(
      await page.evaluate(() => document.activeElement.querySelector('.col-label').textContent),
      view.blocks.filter((b) => b.option)[pick].text,
    );
    await page.keyboard.press('Enter');
    assert.equal((await seeView(page, (v) => v.toast !== '', 'the feedback toast')).toast, '맞았습니다.');
    // Escape keeps its meaning with the focus on the page's own buttons.
    await page.keyboard.press('Escape');
    await waitForScreen(page, 'menu');
    assert.deepEqual(problems, []);
  } finally {
    await page.context().close();
  }
});
