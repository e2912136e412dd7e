// Every screen at a desktop size and a phone held both ways: no axe-core violations (with the
// 7:1 contrast rule on), text of at least 28 canvas pixels, buttons at least
// 88 canvas pixels high, nothing outside the window, nothing over the game's
// texts or options; a screenshot of each.
// Then the dialogs as dialogs, the focus ring and reduced motion.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { animationFrames, axeViolations } from './support.mjs';
import {
  DESKTOP,
  PHONE,
  PHONE_LANDSCAPE,
  answer,
  closeProgressView,
  enterArea,
  isStudy,
  leaveStudy,
  openGame,
  openProgressView,
  readScreen,
  screenshot,
  seeView,
  sharedRig,
  waitForScreen,
  waitForView,
} from './game.mjs';

const rig = sharedRig();

// Sizes in canvas pixels, and what lies outside the window.
function measure(page) {
  return page.evaluate(() => {
    const canvas = document.getElementById('canvas').getBoundingClientRect();
    const s = canvas.width / 1440;
    const vw = window.innerWidth;
    const vh = window.innerHeight;
    const shown = (el) => el.checkVisibility({ visibilityProperty: true }) && el.getClientRects().length > 0;
    const hiddenForEyes = (el) => el.closest('.sr-only, [data-off] #menu-title');
    const small = [];
    const outside = [];
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      const el = node.parentElement;
      if (!node.textContent.trim() || !el || el.closest('noscript, script, style, title') || hiddenForEyes(el)) continue;
      if (!shown(el)) continue;
      const px = parseFloat(getComputedStyle(el).fontSize);
      const scale = el.closest('#blocks') ? s : 1;
      const canvasPx = (px * scale) / s;
      // The page's own text off the canvas stays readable however small the canvas.
      const r = el.getBoundingClientRect();
      const onCanvas = r.top >= canvas.top && r.bottom <= canvas.bottom && r.left >= canvas.left && r.right <= canvas.right;
      const offCanvasSmall = !onCanvas && !el.closest('#blocks') && px < 16;
      if (canvasPx < 27.99 || offCanvasSmall) small.push(`${el.id || el.tagName} "${node.textContent.trim()}" ${px}px`);
      // Page text, not the game's: it must lie inside the window.
      if (!el.closest('#blocks') && !el.closest('.veil, #menu')) {
        if (r.left < -0.5 || r.top < -0.5 || r.right > vw + 0.5 || r.bottom > vh + 0.5) outside.push(el.id || el.textContent);
      }
    }
    const lowButtons = [];
    for (const b of document.querySelectorAll('button')) {
      if (!shown(b)) continue;
      const r = b.getBoundingClientRect();
      if (r.height / s < 87.99) lowButtons.push(`${b.id} ${r.height / s}`);
      if (r.left < -0.5 || r.right > vw + 0.5) outside.push(b.id);
    }
    // A dialog or start screen taller than the window scrolls; it must not need to.
    for (const id of ['menu', 'modal-veil', 'progress-veil']) {
      const el = document.getElementById(id);
      if (shown(el) && el.scrollHeight > el.clientHeight + 1) outside.push(`${id} scrolls`);
    }
    // The heads-up bar covers none of the game's texts, nor the page's own
    // play screen; the toast covers no option.
    const hud = document.getElementById('hud');
    const column = document.documentElement.dataset.layout === 'column';
    const covered = [];
    if (shown(hud)) {
      const bottom = hud.getBoundingClientRect().bottom;
      const first = column ? document.getElementById('column') : document.querySelector('#blocks .block');
      if (first && bottom > first.getBoundingClientRect().top + 0.5) covered.push('heads-up bar over the play screen');
    }
    const toast = document.getElementById('toast');
    if (toast.textContent) {
      const t = toast.getBoundingClientRect();
      const options = column
        ? document.querySelectorAll('#column-options button')
        : Array.from(document.querySelectorAll('#blocks .block')).filter((n) => n.style.lineHeight === '1.15');
      for (const o of options) {
        const r = o.getBoundingClientRect();
        if (t.left < r.right && r.left < t.right && t.top < r.bottom && r.top < t.bottom) covered.push(`toast over "${o.textContent}"`);
      }
    }
    return { small, lowButtons, outside, covered };
  });
}

async function checkScreen(page, name) {
  for (const viewport of [DESKTOP, PHONE, PHONE_LANDSCAPE]) {
    await page.setViewportSize(viewport);
    await animationFrames(page, 3);
    await page.evaluate(() => Promise.all(document.getAnimations().map((a) => a.finished)));
    const where = `${name} at ${viewport.width}x${viewport.height}`;
    await screenshot(page, `${name}-${viewport.width}x${viewport.height}`);
    assert.deepEqual(await axeViolations(page), [], `axe on ${where}`);
    const m = await measure(page);
    assert.deepEqual(m.small, [], `text below 28 canvas px on ${where}`);
    assert.deepEqual(m.lowButtons, [], `buttons below 88 canvas px on ${where}`);
    assert.deepEqual(m.outside, [], `outside the window on ${where}`);
    assert.deepEqual(m.covered, [], `covered on ${where}`);
  }
  await page.setViewportSize(DESKTOP);
  await animationFrames(page, 2);
}

// Holds the game still (the toast lasts only a second) while a screen is checked.
const pause = (page) => page.evaluate(() => Module.pauseMainLoop());
const resume = (page) => page.evaluate(() => Module.resumeMainLoop());

test('every screen passes axe at desktop and phone size, with readable sizes', async () => {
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
    await checkScreen(page, 'menu');

    await page.keyboard.press('Enter');
    await waitForView(page, isStudy, 'the study screen');
    await checkScreen(page, 'study');

    let view = await leaveStudy(page, 'keyboard');
    await checkScreen(page, 'trial');

    // The question whether to stop, over the trial.
    await page.click('#quit-open');
    await page.waitForSelector('#quit[data-armed="yes"]');
    await checkScreen(page, 'quit');
    await page.keyboard.press('Escape');
    await page.waitForSelector('#quit-veil', { state: 'hidden' });

    await page.keyboard.press('Enter');
    await seeView(page, (v) => v.toast !== '', 'the feedback toast');
    await pause(page);
    await checkScreen(page, 'feedback');
    await resume(page);

    view = await waitForView(page, (v) => v.toast === '', 'the next trial');
    while (view.screen !== 'dialog') view = (await answer(page, 'keyboard', view)).next;
    await waitForScreen(page, 'dialog');
    await checkScreen(page, 'level-complete');

    await page.keyboard.press('Tab');
    assert.equal((await readScreen(page)).active, 'modal-secondary');
    await page.keyboard.press('Enter');
    await waitForScreen(page, 'menu');

    await openProgressView(page);
    assert.equal(await page.locator('#progress-list li').count(), 1);
    await checkScreen(page, 'progress');
    await closeProgressView(page);

    await page.keyboard.press('i');
    await waitForScreen(page, 'dialog');
    await checkScreen(page, 'guide');

    // The last level takes 240 answers to reach; the page's drawing of the
    // game-complete dialog is checked with the payload the game sends there.
    await page.evaluate(() => {
      const p = JSON.parse(window.__lastPayload);
      Object.assign(p, {
        modalKicker: 'COMPLETE',
        modalTitle: '모든 단계를 마쳤습니다',
        modalBody: '메인으로 돌아가면 다시 처음부터 시작할 수 있습니다.',
        modalLines: ['전체 점수 231 / 240'],
      });
      window.__pavoxGameUi.setState(JSON.stringify(p));
    });
    assert.equal((await readScreen(page)).title, '모든 단계를 마쳤습니다');
    await page.waitForSelector('#modal[data-armed="yes"]');
    await checkScreen(page, 'game-complete');
    await page.click('#modal-primary');
    await waitForScreen(page, 'menu');
    assert.deepEqual(problems, []);
  } finally {
    await page.context().close();
  }
});

const contrast = (a, b) => {
  const lum = (rgb) => {
    const c = rgb.map((v) => v / 255).map((v) => (v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4));
    return 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2];
  };
  const [x, y] = [lum(a), lum(b)].sort((p, q) => q - p);
  return (x + 0.05) / (y + 0.05);
};

// The focus ring of the focused element: its colour, width and what lies beside it.
function focusRing(page) {
  return page.evaluate(() => {
    const el = document.activeElement;
    const cs = getComputedStyle(el);
    let under = el.parentElement;
    while (under && getComputedStyle(under).backgroundColor === 'rgba(0, 0, 0, 0)') under = under.parentElement;
    const rgb = (v) => v.match(/\d+(\.\d+)?/g).slice(0, 3).map(Number);
    return {
      id: el.id,
      style: cs.outlineStyle,
      width: parseFloat(cs.outlineWidth),
      color: rgb(cs.outlineColor),
      beside: rgb(under ? getComputedStyle(under).backgroundColor : 'rgb(255,255,255)'),
    };
  });
}

test('dialogs hold the focus, and the focus ring stands out', async () => {
  const { page, problems } = await openGame(rig);
  try {
    assert.equal(await page.getAttribute('html', 'lang'), 'ko');
    // Start screen: Tab through every button, each with a visible ring.
    const seen = new Set();
    for (let i = 0; i < 4; i++) {
      const ring = await focusRing(page);
      seen.add(ring.id);
      assert.equal(ring.style, 'solid', ring.id);
      assert.ok(ring.width >= 3, `${ring.id} ring ${ring.width}px`);
      assert.ok(contrast(ring.color, ring.beside) >= 3, `${ring.id} ring contrast`);
      await page.keyboard.press('Tab');
    }
    for (const id of ['start', 'guide', 'settings-open', 'caregiver-open']) assert.ok(seen.has(id), `Tab reaches #${id}`);
    // The records' buttons, in the caregiver's area, with the same ring.
    await enterArea(page);
    for (let i = 0; i < 4; i++) {
      const ring = await focusRing(page);
      seen.add(ring.id);
      assert.equal(ring.style, 'solid', ring.id);
      assert.ok(ring.width >= 3, `${ring.id} ring ${ring.width}px`);
      assert.ok(contrast(ring.color, ring.beside) >= 3, `${ring.id} ring contrast`);
      await page.keyboard.press('Tab');
    }
    for (const id of ['progress-open', 'download', 'download-excel']) assert.ok(seen.has(id), `Tab reaches #${id}`);
    await page.keyboard.press('Escape');
    await page.waitForSelector('#caregiver-veil', { state: 'hidden' });

    // A game dialog: named, modal, focus inside from the start and kept there.
    await page.keyboard.press('i');
    await waitForScreen(page, 'dialog');
    const dialog = page.locator('#modal');
    assert.equal(await dialog.getAttribute('role'), 'dialog');
    assert.equal(await dialog.getAttribute('aria-modal'), 'true');
    assert.equal(await page.locator('#' + (await dialog.getAttribute('aria-labelledby'))).textContent(), '게임 안내');
    for (const key of ['Tab', 'Tab', 'Shift+Tab', 'Shift+Tab', 'Shift+Tab']) {
      await page.keyboard.press(key);
      assert.equal(await page.evaluate(() => document.getElementById('modal').contains(document.activeElement)), true, `after ${key}`);
    }
    const ring = await focusRing(page);
    assert.ok(contrast(ring.color, ring.beside) >= 3, 'ring contrast in a dialog');
    // The canvas and the start screen cannot be reached meanwhile.
    assert.equal(await page.evaluate(() => document.getElementById('frame').inert), true);
    await page.keyboard.press('Escape');
    await waitForScreen(page, 'menu');

    // The page's own dialog behaves the same.
    await openProgressView(page);
    assert.equal((await readScreen(page)).active, 'progress-close');
    for (const key of ['Tab', 'Shift+Tab', 'Tab']) {
      await page.keyboard.press(key);
      assert.equal(await page.evaluate(() => document.getElementById('progress').contains(document.activeElement)), true);
    }
    await page.keyboard.press('Enter');
    await page.waitForSelector('#progress-veil', { state: 'hidden' });
    assert.deepEqual(problems, []);
  } finally {
    await page.context().close();
  }
});

test('screens fade in briefly, and not at all when less motion is asked for', async () => {
  for (const reducedMotion of ['no-preference', 'reduce']) {
    const { page, problems } = await openGame(rig, { reducedMotion });
    try {
      const animation = await page.evaluate(() => {
        const cs = getComputedStyle(document.getElementById('menu'));
        return { name: cs.animationName, seconds: parseFloat(cs.animationDuration) };
      });
      if (reducedMotion === 'reduce') {
        assert.equal(animation.name, 'none');
      } else {
        assert.equal(animation.name, 'fade-in');
        assert.ok(animation.seconds > 0 && animation.seconds <= 0.25, `${animation.seconds}s`);
      }
      assert.deepEqual(problems, []);
    } finally {
      await page.context().close();
    }
  }
});
