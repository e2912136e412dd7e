// A page that misbehaves must not stop the game: the controller missing at
// first, setState throwing, consumeAction answering nonsense, metrics that are
// not numbers. And a browser that cannot run the game gets a clear message.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { animationFrames } from './support.mjs';
import {
  DESKTOP,
  PHONE,
  answer,
  isStudy,
  isTrial,
  leaveStudy,
  openGame,
  readScreen,
  rightIndex,
  screenshot,
  seeView,
  sharedRig,
  waitForScreen,
  waitForView,
} from './game.mjs';

const rig = sharedRig();

// Plays from the start screen to the second trial by keyboard.
async function playOn(page) {
  await page.click('#start');
  await waitForView(page, isStudy, 'the study screen');
  const view = await leaveStudy(page, 'keyboard');
  const { feedback, next } = await answer(page, 'keyboard', view);
  assert.equal(feedback.toast, '맞았습니다.');
  assert.ok(isTrial(next) || next.screen === 'dialog');
  return next;
}

test('the controller missing for the first seconds: the game runs, and the page joins later', async () => {
  const { page, problems } = await openGame(rig, {
    waitFor: null,
    // The controller stays out of the game's reach until the test lets it in.
    initScript: () => {
      let installed;
      window.__letControllerIn = false;
      Object.defineProperty(window, '__pavoxGameUi', {
        configurable: true,
        get: () => (window.__letControllerIn ? installed : undefined),
        set: (value) => {
          installed = value;
        },
      });
    },
  });
  try {
    await page.waitForFunction(() => typeof Module === 'object' && Module.calledRun === true, null, { timeout: 60_000 });
    await animationFrames(page, 30);
    // Running, but nothing handed over yet.
    assert.equal(await page.evaluate(() => document.documentElement.dataset.screen || ''), '');
    await page.evaluate(() => {
      window.__letControllerIn = true;
    });
    await waitForScreen(page, 'menu');
    await playOn(page);
    assert.deepEqual(problems, []);
  } finally {
    await page.context().close();
  }
});

test('setState throwing or failing asynchronously: the game carries on', async () => {
  const { page, problems } = await openGame(rig);
  try {
    await page.evaluate(() => {
      const ui = window.__pavoxGameUi;
      const original = ui.setState;
      let calls = 0;
      ui.setState = function (text) {
        original.call(this, text);
        calls += 1;
        if (calls % 2) throw new Error('the page broke while drawing');
        return Promise.reject(new Error('the page broke later'));
      };
    });
    await playOn(page);
    assert.deepEqual(problems, []);
  } finally {
    await page.context().close();
  }
});

test('consumeAction answering numbers, objects and empty strings: no action, then real ones', async () => {
  const { page, problems } = await openGame(rig);
  try {
    await page.evaluate(() => {
      const ui = window.__pavoxGameUi;
      const original = ui.consumeAction;
      const nonsense = [
        42,
        0,
        NaN,
        {},
        [],
        '',
        false,
        null,
        'start ',
        'START',
        { toString: () => 'start' + '!' },
        {
          toString() {
            throw new Error('no text form');
          },
        },
        Symbol('start'),
      ];
      window.__nonsenseLeft = () => nonsense.length;
      ui.consumeAction = function () {
        return nonsense.length ? nonsense.shift() : original.call(this);
      };
    });
    // Queued behind the page's back: the game asleep on the menu is woken
    // as the page's own queue would wake it.
    await page.waitForFunction(() => {
      Module.hwirodamSession.wake();
      return window.__nonsenseLeft() === 0;
    });
    await animationFrames(page, 10);
    assert.equal((await readScreen(page)).screen, 'menu', 'none of it started a game');
    await playOn(page);
    assert.deepEqual(problems, []);
  } finally {
    await page.context().close();
  }
});

test('metrics that are not numbers, or cannot be read: touches still choose the option touched', async () => {
  const { page, problems } = await openGame(rig, { hasTouch: true });
  try {
    const tap = async (selector, index = 0) => {
      const box = await page.locator(selector).nth(index).boundingBox();
      await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
    };
    await tap('#start');
    await waitForView(page, isStudy, 'the study screen');
    const variants = [
      // Every member the wrong type; the page's own updates are refused.
      () =>
        Object.defineProperty(window, '__pavoxCanvasMetrics', {
          configurable: true,
          get: () => ({
            left: NaN,
            top: '0',
            width: '1440',
            height: Infinity,
            clientX: 'here',
            clientY: {},
            viewportWidth: null,
            viewportHeight: -Infinity,
          }),
        }),
      // Reading the record throws.
      () =>
        Object.defineProperty(window, '__pavoxCanvasMetrics', {
          configurable: true,
          get() {
            throw new Error('no metrics today');
          },
          set() {},
        }),
      // A string instead of a record.
      () =>
        Object.defineProperty(window, '__pavoxCanvasMetrics', { configurable: true, writable: false, value: 'metrics' }),
    ];
    await page.evaluate(variants[0]);
    await tap('#canvas');
    let view = await waitForView(page, isTrial, 'the first trial');
    for (const variant of variants) {
      await page.evaluate(variant);
      const pick = rightIndex(view);
      await tap('#blocks .block', pick + 1);
      const feedback = await seeView(page, (v) => v.toast !== '', 'the feedback toast');
      assert.equal(feedback.toast, '맞았습니다.', 'the touched option was chosen');
      view = await waitForView(page, (v) => isTrial(v) && v.left[1] !== view.left[1], 'the next trial');
    }
    assert.deepEqual(problems, []);
  } finally {
    await page.context().close();
  }
});

test('a browser without WebAssembly is told so, in Korean, and nothing is fetched', async () => {
  const { page, problems } = await openGame(rig, {
    waitFor: 'failure',
    initScript: () => {
      delete window.WebAssembly;
    },
  });
  try {
    const requested = [];
    page.on('request', (r) => requested.push(r.url()));
    assert.equal(await page.locator('#failure').getAttribute('role'), 'alert');
    assert.match(await page.locator('#failure-text').textContent(), /이 브라우저에서는 게임이 돌아가지 않습니다/);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'failure');
    assert.equal(await page.locator('#retry').isVisible(), false, 'trying again would not help');
    assert.equal(await page.locator('#loading').isVisible(), false);
    for (const viewport of [DESKTOP, PHONE]) {
      await page.setViewportSize(viewport);
      await screenshot(page, `unsupported-${viewport.width}x${viewport.height}`);
    }
    assert.deepEqual(requested, []);
    assert.deepEqual(problems, []);
  } finally {
    await page.context().close();
  }
});

test('a game file that cannot be fetched gives a message and a way to try again', async () => {
  const context = await rig.browser.newContext({ viewport: DESKTOP });
  let failing = true;
  await context.route('**/hwirodam.data', (route) =>
    failing ? route.fulfill({ status: 503, body: 'busy' }) : route.continue(),
  );
  const page = await context.newPage();
  try {
    const problems = [];
    page.on('console', (m) => m.type() === 'error' && !/503/.test(m.text()) && problems.push(m.text()));
    page.on('pageerror', (e) => problems.push(e.message));
    await page.goto(`${rig.server.url}index.html`);
    await waitForScreen(page, 'failure');
    assert.match(await page.locator('#failure-text').textContent(), /게임 파일을 받아 오지 못했습니다/);
    await screenshot(page, 'load-error-1440x900');
    failing = false;
    await page.click('#retry');
    await waitForScreen(page, 'menu', 60_000);
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});

test('while the game downloads, the page shows how far it has come', async () => {
  const context = await rig.browser.newContext({ viewport: DESKTOP });
  const page = await context.newPage();
  // A slow line, so that the download is seen under way.
  const cdp = await context.newCDPSession(page);
  await cdp.send('Network.enable');
  const line = (bytesPerSecond) =>
    cdp.send('Network.emulateNetworkConditions', {
      offline: false,
      latency: 0,
      downloadThroughput: bytesPerSecond,
      uploadThroughput: -1,
    });
  await line(600_000);
  try {
    await page.goto(`${rig.server.url}index.html`);
    await page.waitForFunction(() => {
      const bar = document.getElementById('load-bar');
      return bar.hasAttribute('value') && bar.value > 0 && bar.value < 100;
    });
    const shown = await page.evaluate(() => ({
      visible: !document.getElementById('loading').hidden,
      text: document.getElementById('load-text').textContent,
      value: document.getElementById('load-bar').value,
      percent: document.getElementById('load-percent').textContent,
    }));
    assert.ok(shown.visible);
    assert.equal(shown.text, '게임을 준비하고 있습니다.');
    assert.match(shown.percent, /^\d{1,2}%$/);
    for (const viewport of [DESKTOP, PHONE]) {
      await page.setViewportSize(viewport);
      await screenshot(page, `loading-${viewport.width}x${viewport.height}`);
    }
    await line(-1);
    await waitForScreen(page, 'menu', 60_000);
    assert.equal(await page.locator('#loading').isVisible(), false);
  } finally {
    await context.close();
  }
});
