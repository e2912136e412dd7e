// Installs like an app and plays offline: the manifest and its icons, a
// service worker that keeps the build, a whole level played with the network
// off after one visit, and a new build that takes over cleanly, on the start
// screen, with the old build's cache gone and no tab running parts of both.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import { REPO_ROOT, WEB_DIR, animationFrames, axeViolations, launchBrowser, recordProblems, startStaticServer } from './support.mjs';
import {
  DESKTOP,
  PHONE,
  PHONE_LANDSCAPE,
  START_TIMEOUT_MS,
  isStudy,
  openGame,
  playLevel,
  screenshot,
  sharedRig,
  waitForScreen,
  waitForView,
} from './game.mjs';

const rig = sharedRig();

function waitKept(page) {
  return page.waitForFunction(() => document.documentElement.dataset.offline === 'ready', null, { timeout: START_TIMEOUT_MS });
}

// Width and height from a PNG's header.
function pngSize(bytes) {
  assert.deepEqual([...bytes.subarray(0, 8)], [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a], 'a PNG file');
  return [bytes.readUInt32BE(16), bytes.readUInt32BE(20)];
}

test('the manifest names the game, in Korean for short, with its icon at 192 and 512 pixels', async () => {
  // A browser profile of its own: Chromium installs nothing from a private window.
  const browser = await launchBrowser();
  const { context } = browser;
  const page = await context.newPage();
  const { problems } = recordProblems(page);
  try {
    await page.goto(`${rig.server.url}index.html`);
    await waitForScreen(page, 'menu', START_TIMEOUT_MS);
    const href = await page.getAttribute('link[rel="manifest"]', 'href');
    const manifest = await (await fetch(new URL(href, rig.server.url))).json();
    assert.equal(manifest.short_name, '휘로담');
    assert.match(manifest.name, /^휘로담/);
    assert.equal(manifest.lang, 'ko');
    assert.equal(manifest.display, 'standalone');
    assert.match(manifest.theme_color, /^#[0-9a-f]{6}$/);
    assert.equal(await page.getAttribute('meta[name="theme-color"]', 'content'), manifest.theme_color);
    const sizes = [];
    for (const icon of manifest.icons) {
      const bytes = Buffer.from(await (await fetch(new URL(icon.src, new URL(href, rig.server.url)))).arrayBuffer());
      const [w, h] = pngSize(bytes);
      assert.equal(icon.sizes, `${w}x${h}`);
      assert.equal(icon.type, 'image/png');
      sizes.push(w);
    }
    assert.deepEqual(sizes.sort((a, b) => a - b), [192, 512]);

    // Chromium's own reading: the manifest parses, and once the worker
    // keeps the build nothing stands in the way of installing it.
    await waitKept(page);
    const cdp = await context.newCDPSession(page);
    const app = await cdp.send('Page.getAppManifest');
    assert.deepEqual(app.errors, []);
    const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
    assert.deepEqual(installabilityErrors, []);
    assert.deepEqual(problems, []);
  } finally {
    await browser.close();
  }
});

test('after one visit the game starts and plays a whole level with the network off', async () => {
  const { page, context, problems } = await openGame(rig);
  try {
    await waitKept(page);
    await context.setOffline(true);
    const fetched = [];
    page.on('response', (r) => fetched.push({ url: r.url(), fromWorker: r.fromServiceWorker(), status: r.status() }));
    await page.reload();
    await waitForScreen(page, 'menu', START_TIMEOUT_MS);
    assert.ok(fetched.length >= 5, JSON.stringify(fetched));
    assert.deepEqual(
      fetched.filter((f) => !f.fromWorker || f.status !== 200),
      [],
      'every file from the kept build',
    );
    await page.keyboard.press('Enter');
    const { dialog } = await playLevel(page, 'keyboard');
    assert.deepEqual(dialog.lines, ['이번 단계 점수 6 / 6']);
    await page.click('#modal-primary');
    await waitForView(page, isStudy, 'the study screen of level 2');
    assert.deepEqual(problems, []);
  } finally {
    await context.setOffline(false);
    await context.close();
  }
});

// A copy of the build to change: the files as the web build leaves them.
function copyBuild() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'hwirodam-build-'));
  fs.cpSync(WEB_DIR, dir, { recursive: true, filter: (src) => !/\.(gz|br)$/.test(src) });
  return dir;
}

function finishBuild(dir) {
  execFileSync('python3', [path.join(REPO_ROOT, 'packaging', 'web_app_files.py'), dir]);
  const text = fs.readFileSync(path.join(dir, 'build-id.js'), 'utf8');
  return /"id": "([0-9a-f]+)"/.exec(text)[1];
}

const buildOf = (page) => page.evaluate(() => document.documentElement.dataset.build || '');
const cacheNames = (page) => page.evaluate(() => caches.keys());
const cssMark = (page) => page.evaluate(() => getComputedStyle(document.documentElement).getPropertyValue('--build-mark').trim());

// Chromium puts off a worker's update checks for about a minute after it
// starts, so the first of the two tests below waits that long once.
test('a new build waits for the start screen, then replaces the old one in every tab', async () => {
  const dir = copyBuild();
  const server = await startStaticServer(dir);
  const context = await rig.browser.newContext({ viewport: { width: 1440, height: 900 } });
  try {
    const first = finishBuild(dir);
    assert.equal(finishBuild(dir), first, 'the same files, the same id');
    // Only one tab plays at a time where the browser has Web Locks, and the
    // second would be covered: this is about builds, so it has none.
    const open = async ({ noLocks = false } = {}) => {
      const page = await context.newPage();
      if (noLocks) {
        await page.addInitScript(() => {
          Object.defineProperty(Navigator.prototype, 'locks', { configurable: true, get: () => undefined });
        });
      }
      await page.goto(`${server.url}index.html`);
      await waitForScreen(page, 'menu', START_TIMEOUT_MS);
      return page;
    };
    const tab = await open();
    await waitKept(tab);
    assert.equal(await buildOf(tab), first);
    const other = await open();
    assert.equal(await buildOf(other), first);

    // The next build: one rule more in the style sheet.
    fs.appendFileSync(path.join(dir, 'page.css'), '\n:root { --build-mark: 2; }\n');
    const second = finishBuild(dir);
    assert.notEqual(second, first);

    await tab.reload();
    await waitForScreen(tab, 'menu', START_TIMEOUT_MS);
    await tab.locator('#update').waitFor({ state: 'visible', timeout: START_TIMEOUT_MS });
    assert.equal(await tab.locator('#update p').textContent(), '휘로담 새 버전이 준비되었습니다.');
    for (const viewport of [PHONE, PHONE_LANDSCAPE, DESKTOP]) {
      await tab.setViewportSize(viewport);
      await animationFrames(tab, 3);
      await screenshot(tab, `menu-update-${viewport.width}x${viewport.height}`);
      assert.deepEqual(await axeViolations(tab), [], `axe at ${viewport.width}x${viewport.height}`);
    }
    // Until then the tab runs the old build whole, whatever it fetches.
    assert.equal(await cssMark(tab), '');
    assert.ok(!(await tab.evaluate(() => fetch('page.css').then((r) => r.text()))).includes('--build-mark'));
    assert.equal(await buildOf(tab), first);

    await waitForScreen(tab, 'menu');
    await Promise.all([tab.waitForEvent('load'), other.waitForEvent('load'), tab.click('#update-now')]);
    for (const page of [tab, other]) {
      await waitForScreen(page, 'menu', START_TIMEOUT_MS);
      await page.waitForFunction((id) => document.documentElement.dataset.build === id, second);
      assert.equal(await cssMark(page), '2');
    }
    assert.deepEqual(await cacheNames(tab), [`hwirodam-${second}`], 'the old cache is gone');
  } finally {
    await context.close();
    await server.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('a tab in the middle of a level keeps its build until it is back on the start screen', async () => {
  const dir = copyBuild();
  const server = await startStaticServer(dir);
  const context = await rig.browser.newContext({ viewport: { width: 1440, height: 900 } });
  try {
    const first = finishBuild(dir);
    // Only one tab plays at a time where the browser has Web Locks, and the
    // second would be covered: this is about builds, so it has none.
    const open = async ({ noLocks = false } = {}) => {
      const page = await context.newPage();
      if (noLocks) {
        await page.addInitScript(() => {
          Object.defineProperty(Navigator.prototype, 'locks', { configurable: true, get: () => undefined });
        });
      }
      await page.goto(`${server.url}index.html`);
      await waitForScreen(page, 'menu', START_TIMEOUT_MS);
      return page;
    };
    const playing = await open();
    await waitKept(playing);
    await playing.reload();
    await waitForScreen(playing, 'menu', START_TIMEOUT_MS);
    await playing.keyboard.press('Enter');
    await waitForView(playing, isStudy, 'the study screen');

    fs.appendFileSync(path.join(dir, 'page.css'), '\n:root { --build-mark: 3; }\n');
    const second = finishBuild(dir);
    const updater = await open({ noLocks: true });
    await updater.locator('#update').waitFor({ state: 'visible', timeout: START_TIMEOUT_MS });
    await waitForScreen(updater, 'menu');
    await Promise.all([updater.waitForEvent('load'), updater.click('#update-now')]);
    await updater.waitForFunction((id) => document.documentElement.dataset.build === id, second);

    // The player is not interrupted: the same level, the same build.
    await playing.waitForTimeout(1000);
    assert.ok(isStudy(await waitForView(playing, isStudy, 'the same study screen')));
    assert.equal(await cssMark(playing), '');
    await Promise.all([playing.waitForEvent('load'), playing.keyboard.press('Escape')]);
    await waitForScreen(playing, 'menu', START_TIMEOUT_MS);
    await playing.waitForFunction((id) => document.documentElement.dataset.build === id, second);
    assert.equal(await cssMark(playing), '3');
  } finally {
    await context.close();
    await server.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
