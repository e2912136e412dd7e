// The page drives the game: start screen, study screen, trials answered by
// keyboard and by clicking an option's text, the feedback toast, the
// level-complete dialog and its two buttons.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { animationFrames } from './support.mjs';
import {
  answer,
  countSetState,
  isStudy,
  isTrial,
  leaveStudy,
  openGame,
  optionCentre,
  readScreen,
  rightIndex,
  sharedRig,
  waitForScreen,
  waitForView,
} from './game.mjs';

const rig = sharedRig();

test('a level from the start button to the level-complete dialog, then next, then the menu', async () => {
  const { page, problems } = await openGame(rig);
  try {
    await page.evaluate(() => {
      const ui = window.__pavoxGameUi;
      const original = ui.setState;
      ui.setState = function (text) {
        window.__lastPayload = text;
        return original.call(this, text);
      };
    });
    const menu = await readScreen(page);
    assert.equal(menu.screen, 'menu');
    assert.equal(await page.locator('#menu-title').textContent(), '휘로담');
    assert.equal(await page.locator('#menu .subtitle').textContent(), '한 가지를 외워 두고 사이사이 다시 떠올려 보세요.');
    assert.ok(await page.locator('#start').isVisible());
    assert.equal(menu.active, 'start', 'the start button has the keyboard');

    await page.click('#start');
    const study = await waitForView(page, isStudy, 'the study screen');
    assert.equal(study.blocks.length, 4);
    assert.equal(study.blocks[0].text, '이것을 외워 두세요');
    assert.equal(study.blocks[2].text, '잠시 뒤에 다시 여쭤 보겠습니다.');
    assert.equal(study.blocks[3].text, '다 외우셨으면 화면을 누르거나 스페이스를 누르세요.');
    assert.deepEqual([study.left, study.center, study.right], [['단계 1'], '외워 둘 내용을 보세요.', ['1 / 1']]);
    assert.equal(study.active, 'canvas', 'the game has the keyboard after start');

    // The study screen does not change by itself: no payload reaches the page.
    await countSetState(page);
    await animationFrames(page, 30);
    assert.equal(await page.evaluate(() => window.__setStateCalls), 0);

    let view = await leaveStudy(page, 'keyboard');
    assert.equal(view.blocks.length, 5, 'prompt and four options');
    assert.deepEqual(view.left, ['단계 1', '문항 1 / 6']);
    assert.equal(view.center, '알맞은 답을 골라 주세요.');
    assert.deepEqual(view.right, ['점수 0']);
    await animationFrames(page, 60);
    assert.equal(await page.evaluate(() => window.__setStateCalls), 1, 'one setState for one change');

    // First answer by keyboard, second by clicking the option's text.
    let step = await answer(page, 'keyboard', view);
    assert.equal(step.feedback.toast, '맞았습니다.');
    view = step.next;
    assert.deepEqual(view.right, ['점수 1']);
    step = await answer(page, 'mouse', view);
    assert.equal(step.feedback.toast, '맞았습니다.');
    view = step.next;
    while (view.screen !== 'dialog') view = (await answer(page, 'keyboard', view)).next;
    await waitForScreen(page, 'dialog');

    // The payload keeps its English word; the player reads it in Korean.
    assert.equal(view.kicker, '단계 마침');
    assert.equal(await page.evaluate(() => JSON.parse(window.__lastPayload).modalKicker), 'ROUND CLEAR');
    assert.equal(view.title, '단계를 마쳤습니다');
    assert.deepEqual(view.lines, ['이번 단계 점수 6 / 6']);
    assert.equal(view.active, 'modal-primary', 'the dialog has the keyboard');
    assert.equal(await page.locator('#modal-primary').textContent(), '다음 단계');
    assert.equal(await page.locator('#modal-secondary').textContent(), '메인으로');

    await page.click('#modal-primary');
    view = await waitForView(page, isStudy, 'the study screen of level 2');
    assert.deepEqual(view.left, ['단계 2']);
    assert.equal(view.active, 'canvas');

    // A wrong answer this time: the gentle message, and the score shows it.
    view = await leaveStudy(page, 'keyboard');
    const wrong = (rightIndex(view) + 1) % 4;
    step = await answer(page, 'keyboard', view, wrong);
    assert.equal(step.feedback.toast, '괜찮습니다. 천천히 다시 떠올려 보세요.');
    view = step.next;
    while (view.screen !== 'dialog') view = (await answer(page, 'keyboard', view)).next;
    await waitForScreen(page, 'dialog');
    assert.deepEqual(view.lines, ['이번 단계 점수 5 / 6']);

    await page.click('#modal-secondary');
    await waitForScreen(page, 'menu');
    // Level 3 is saved now: going on with it has the keyboard.
    assert.equal((await readScreen(page)).active, 'continue');
    assert.equal(await page.locator('#continue').textContent(), '3단계부터 이어서 하기');
    assert.deepEqual(problems, []);
  } finally {
    await page.context().close();
  }
});

test('the texts of the play screen sit on the canvas with their own style, at the canvas scale', async () => {
  const { page, problems } = await openGame(rig, { viewport: { width: 1000, height: 700 } });
  try {
    await page.evaluate(() => {
      const ui = window.__pavoxGameUi;
      const original = ui.setState;
      ui.setState = function (text) {
        window.__lastPayload = text;
        return original.call(this, text);
      };
    });
    await page.click('#start');
    await waitForView(page, isStudy, 'the study screen');
    await leaveStudy(page, 'keyboard');
    const result = await page.evaluate(() => {
      const payload = JSON.parse(window.__lastPayload);
      const canvas = document.getElementById('canvas').getBoundingClientRect();
      const scale = canvas.width / 1440;
      const nodes = Array.from(document.querySelectorAll('#blocks .block'));
      return {
        scale,
        canvasHeight: canvas.height,
        pairs: payload.contentBlocks.map((b, i) => {
          const node = nodes[i];
          const r = node.getBoundingClientRect();
          const cs = getComputedStyle(node);
          return {
            want: {
              text: b.text,
              left: canvas.left + b.x * scale,
              top: canvas.top + b.y * scale,
              width: b.w * scale,
              height: b.h * scale,
              fontSize: b.fontSize,
              fontWeight: String(b.fontWeight),
              color: b.color,
              padding: [b.paddingY, b.paddingX],
              lineHeight: b.lineHeight * b.fontSize,
            },
            got: {
              text: node.textContent,
              left: r.left,
              top: r.top,
              width: r.width,
              height: r.height,
              fontSize: parseFloat(cs.fontSize),
              fontWeight: cs.fontWeight,
              color: cs.color,
              padding: [parseFloat(cs.paddingTop), parseFloat(cs.paddingLeft)],
              lineHeight: parseFloat(cs.lineHeight),
              pointerEvents: cs.pointerEvents,
            },
          };
        }),
      };
    });
    assert.ok(Math.abs(result.scale - Math.min(1000 / 1440, 700 / 900)) < 1e-6, `canvas scale ${result.scale}`);
    assert.equal(result.pairs.length, 5);
    const hex = (rgb) =>
      '#' + rgb.match(/\d+/g).slice(0, 3).map((n) => Number(n).toString(16).padStart(2, '0')).join('');
    for (const { want, got } of result.pairs) {
      assert.equal(got.text, want.text);
      for (const k of ['left', 'top', 'width', 'height']) {
        assert.ok(Math.abs(got[k] - want[k]) < 0.5, `${want.text} ${k}: ${got[k]} vs ${want[k]}`);
      }
      // Sizes are in canvas pixels inside a layer scaled like the canvas.
      assert.equal(got.fontSize, want.fontSize);
      assert.equal(got.fontWeight, want.fontWeight);
      assert.equal(hex(got.color), want.color);
      assert.deepEqual(got.padding, want.padding);
      assert.ok(Math.abs(got.lineHeight - want.lineHeight) < 0.01, `${got.lineHeight} vs ${want.lineHeight}`);
      assert.equal(got.pointerEvents, 'none');
    }
    assert.deepEqual(problems, []);
  } finally {
    await page.context().close();
  }
});

// Which element a press at a point reaches.
function hitAt(page, point) {
  return page.evaluate(({ x, y }) => {
    const el = document.elementFromPoint(x, y);
    return el ? el.id || el.className || el.tagName : '';
  }, point);
}

test('presses reach the canvas only where the game takes them', async () => {
  const { page, problems } = await openGame(rig);
  try {
    // The start screen keeps presses off the canvas: a press beside the
    // buttons starts nothing.
    assert.notEqual(await hitAt(page, { x: 60, y: 860 }), 'canvas');
    await page.mouse.click(60, 860);
    await animationFrames(page, 20);
    assert.equal((await readScreen(page)).screen, 'menu');

    await page.click('#start');
    await waitForView(page, isStudy, 'the study screen');
    const view = await leaveStudy(page, 'keyboard');
    // An option's text never takes the press meant for the option.
    for (let i = 0; i < 4; i++) assert.equal(await hitAt(page, await optionCentre(page, i)), 'canvas');
    await page.keyboard.press('Escape');
    await waitForScreen(page, 'menu');
    assert.ok(isTrial(view));
    assert.deepEqual(problems, []);
  } finally {
    await page.context().close();
  }
});

test('the canvas metrics follow resizes and the latest pointer contact', async () => {
  const { page, problems } = await openGame(rig);
  try {
    for (const viewport of [
      { width: 1440, height: 900 },
      { width: 800, height: 900 },
      { width: 1600, height: 600 },
    ]) {
      await page.setViewportSize(viewport);
      await animationFrames(page, 3);
      await page.mouse.move(viewport.width / 3, viewport.height / 4);
      const seen = await page.evaluate(() => {
        const r = document.getElementById('canvas').getBoundingClientRect();
        return { metrics: window.__pavoxCanvasMetrics, rect: { left: r.left, top: r.top, width: r.width, height: r.height } };
      });
      const scale = Math.min(viewport.width / 1440, viewport.height / 900);
      assert.ok(Math.abs(seen.rect.width - 1440 * scale) < 1, `canvas fills ${JSON.stringify(seen.rect)}`);
      assert.deepEqual(
        {
          left: seen.metrics.left,
          top: seen.metrics.top,
          width: seen.metrics.width,
          height: seen.metrics.height,
        },
        seen.rect,
      );
      assert.ok(Math.abs(seen.metrics.clientX - viewport.width / 3) < 0.01, `clientX ${seen.metrics.clientX}`);
      assert.ok(Math.abs(seen.metrics.clientY - viewport.height / 4) < 0.01, `clientY ${seen.metrics.clientY}`);
      assert.equal(seen.metrics.viewportWidth, viewport.width);
      assert.equal(seen.metrics.viewportHeight, viewport.height);
    }
    assert.deepEqual(problems, []);
  } finally {
    await page.context().close();
  }
});

test("the page's text uses the game's own font from the game's data, downloaded once", async () => {
  const { page, problems } = await openGame(rig);
  try {
    await page.waitForFunction(() => document.documentElement.dataset.font === 'game');
    const font = await page.evaluate(() => {
      const face = Array.from(document.fonts).find((f) => f.family.replace(/"/g, '') === 'Hwirodam');
      return {
        status: face && face.status,
        family: getComputedStyle(document.getElementById('start')).fontFamily,
        usable: document.fonts.check('800 36px Hwirodam', '휘로담'),
      };
    });
    assert.equal(font.status, 'loaded');
    assert.match(font.family, /^"?Hwirodam"?,/);
    assert.ok(font.usable);
    const fetched = await page.evaluate(() => performance.getEntriesByType('resource').map((e) => new URL(e.name).pathname));
    assert.ok(fetched.includes('/hwirodam.data'));
    assert.deepEqual(fetched.filter((p) => /\.(ttf|otf|woff2?)$/.test(p)), [], 'no font file of its own');
    assert.deepEqual(problems, []);
  } finally {
    await page.context().close();
  }
});
