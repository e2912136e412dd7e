// The two browser engines besides Chromium that older players' devices run:
// Firefox (Debian's firefox-esr, driven over WebDriver BiDi by puppeteer-core)
// and WebKitGTK, the engine of Safari (Debian's WebKitWebDriver driving its
// MiniBrowser over classic WebDriver, on an X server of its own). Both stand
// behind one small interface, so a flow is written once for both:
//
//   const browser = await ENGINES.firefox.launch();
//   const tab = await browser.open(url);       // a new tab, same profile
//   await tab.run((arg) => document.title, arg);
//   await tab.press('Enter'); await tab.click(x, y); await tab.reload();
//   await tab.screenshot(file); await tab.close(); await browser.close();
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

const FIREFOX = process.env.HWIRODAM_FIREFOX || '/usr/bin/firefox-esr';
const WEBKIT_DRIVER = process.env.HWIRODAM_WEBKIT_DRIVER || '/usr/bin/WebKitWebDriver';
const MINIBROWSER_DIRS = ['/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1', '/usr/lib/aarch64-linux-gnu/webkit2gtk-4.1'];

export const VIEWPORT = { width: 1280, height: 800 };

function miniBrowser() {
  if (process.env.HWIRODAM_MINIBROWSER) return process.env.HWIRODAM_MINIBROWSER;
  for (const dir of MINIBROWSER_DIRS) {
    const file = path.join(dir, 'MiniBrowser');
    if (fs.existsSync(file)) return file;
  }
  throw new Error('no WebKitGTK MiniBrowser (install webkit2gtk-driver)');
}

// ------------------------------------------------------------------ Firefox

async function launchFirefox() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'hwirodam-firefox-'));
  let browser;
  try {
    browser = await puppeteer.launch({
      browser: 'firefox',
      protocol: 'webDriverBiDi',
      executablePath: FIREFOX,
      headless: true,
      userDataDir: profile,
      defaultViewport: VIEWPORT,
      extraPrefsFirefox: {
        // No traffic of its own, no first-run pages.
        'app.update.enabled': false,
        'browser.shell.checkDefaultBrowser': false,
        'datareporting.policy.dataSubmissionEnabled': false,
        'media.autoplay.default': 0,
      },
    });
  } catch (err) {
    fs.rmSync(profile, { recursive: true, force: true });
    throw err;
  }
  // The tab Firefox opens by itself never gets the window's focus; tabs of
  // the test's own do.
  let spare = (await browser.pages())[0] || null;
  return {
    name: 'firefox',
    async open(url) {
      const page = await browser.newPage();
      if (spare) await spare.close().catch(() => {});
      spare = null;
      await page.setViewport(VIEWPORT);
      const problems = [];
      page.on('pageerror', (err) => problems.push(`page error: ${err.message}`));
      page.on('console', (msg) => {
        if (msg.type() === 'error') problems.push(`console error: ${msg.text()}`);
      });
      await page.goto(url, { waitUntil: 'load' });
      return firefoxTab(page, problems);
    },
    async close() {
      await browser.close().catch(() => {});
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

function firefoxTab(page, problems) {
  return {
    problems: async () => problems.slice(),
    run: (fn, arg) => page.evaluate(fn, arg),
    async press(key) {
      await page.bringToFront();
      if (key === 'ShiftTab') {
        await page.keyboard.down('Shift');
        await page.keyboard.press('Tab');
        await page.keyboard.up('Shift');
        return;
      }
      await page.keyboard.press(key === 'Space' ? ' ' : key);
    },
    async click(x, y) {
      await page.bringToFront();
      await page.mouse.click(x, y);
    },
    async tap(x, y) {
      await page.bringToFront();
      await page.touchscreen.tap(x, y);
    },
    reload: () => page.reload({ waitUntil: 'load' }),
    front: () => page.bringToFront(),
    resize: (width, height) => page.setViewport({ width, height }),
    async screenshot(file) {
      await page.screenshot({ path: file });
    },
    close: () => page.close(),
  };
}

// ----------------------------------------------------------------- WebKitGTK

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// An X server of its own, on a display it picks itself.
async function startXvfb() {
  const xvfb = spawn('Xvfb', ['-displayfd', '1', '-screen', '0', '1920x1200x24', '-nolisten', 'tcp'], {
    stdio: ['ignore', 'pipe', 'ignore'],
  });
  const display = await new Promise((resolve, reject) => {
    let text = '';
    xvfb.once('error', reject);
    xvfb.once('exit', (code) => reject(new Error(`Xvfb ended (${code})`)));
    xvfb.stdout.on('data', (d) => {
      text += d;
      if (text.includes('\n')) resolve(text.trim());
    });
  });
  return { display: `:${display}`, stop: () => xvfb.kill() };
}

const KEYS = {
  Enter: '\uE007',
  Escape: '\uE00C',
  Tab: '\uE004',
  Shift: '\uE008',
  Space: ' ',
  ArrowDown: '\uE015',
  ArrowUp: '\uE013',
  ArrowLeft: '\uE012',
  ArrowRight: '\uE014',
};

async function launchWebKit() {
  const x = await startXvfb();
  const port = await freePort();
  const driver = spawn(WEBKIT_DRIVER, [`--port=${port}`, '--host=127.0.0.1'], {
    env: { ...process.env, DISPLAY: x.display },
    stdio: 'ignore',
  });
  const base = `http://127.0.0.1:${port}`;
  const call = async (method, where, body) => {
    const res = await fetch(base + where, {
      method,
      headers: { 'content-type': 'application/json; charset=utf-8' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const answer = await res.json();
    if (answer.value && answer.value.error) throw new Error(`WebDriver ${where}: ${answer.value.error}: ${answer.value.message}`);
    return answer.value;
  };
  let session;
  for (let attempt = 0; ; attempt++) {
    try {
      session = await call('POST', '/session', {
        capabilities: {
          alwaysMatch: {
            'webkitgtk:browserOptions': {
              binary: miniBrowser(),
              args: ['--automation'],
            },
          },
        },
      });
      break;
    } catch (err) {
      // The driver takes a moment to listen.
      if (attempt > 100) throw err;
      await new Promise((r) => setTimeout(r, 100));
    }
  }
  const id = session.sessionId;
  const s = (where) => `/session/${id}${where}`;
  let current = await call('GET', s('/window'));
  let first = current;
  // The window's size, its toolbar included, that leaves the page this viewport.
  const fit = async ({ width, height } = VIEWPORT) => {
    await call('POST', s('/window/rect'), { width, height });
    const inner = await call('POST', s('/execute/sync'), { script: 'return [innerWidth, innerHeight]', args: [] });
    await call('POST', s('/window/rect'), { width: width * 2 - inner[0], height: height * 2 - inner[1] });
  };
  const tabOf = (handle) => {
    const use = async () => {
      if (current !== handle) {
        await call('POST', s('/window'), { handle });
        current = handle;
      }
    };
    const keys = async (actions) => {
      await use();
      await call('POST', s('/actions'), { actions: [{ type: 'key', id: 'keyboard', actions }] });
      await call('DELETE', s('/actions'));
    };
    const pointer = async (kind, x, y) => {
      await use();
      await call('POST', s('/actions'), {
        actions: [
          {
            type: 'pointer',
            id: kind,
            parameters: { pointerType: kind },
            actions: [
              { type: 'pointerMove', duration: 0, origin: 'viewport', x: Math.round(x), y: Math.round(y) },
              { type: 'pointerDown', button: 0 },
              { type: 'pointerUp', button: 0 },
            ],
          },
        ],
      });
      await call('DELETE', s('/actions'));
    };
    return {
      async run(fn, arg) {
        await use();
        const script =
          'const [arg, done] = arguments;' +
          `Promise.resolve().then(() => (${fn.toString()})(arg))` +
          '.then((value) => done({ value }), (e) => done({ error: String(e && e.stack || e) }));';
        const out = await call('POST', s('/execute/async'), { script, args: [arg === undefined ? null : arg] });
        if (out && out.error) throw new Error(`in the page: ${out.error}`);
        return out ? out.value : undefined;
      },
      async press(key) {
        if (key === 'ShiftTab') {
          await keys([
            { type: 'keyDown', value: KEYS.Shift },
            { type: 'keyDown', value: KEYS.Tab },
            { type: 'keyUp', value: KEYS.Tab },
            { type: 'keyUp', value: KEYS.Shift },
          ]);
          return;
        }
        const value = KEYS[key] || key;
        await keys([
          { type: 'keyDown', value },
          { type: 'keyUp', value },
        ]);
      },
      click: (x, y) => pointer('mouse', x, y),
      tap: (x, y) => pointer('touch', x, y),
      async reload() {
        await use();
        await call('POST', s('/refresh'), {});
        await this.watch();
      },
      // Classic WebDriver hears nothing of the page's console: a recorder in
      // the page, from the end of each load on, keeps its errors.
      async watch() {
        await this.run(() => {
          if (window.__hwirodamProblems) return;
          const problems = (window.__hwirodamProblems = []);
          window.addEventListener('error', (e) => problems.push(`page error: ${e.message}`));
          window.addEventListener('unhandledrejection', (e) => problems.push(`page error: ${e.reason}`));
          const error = console.error.bind(console);
          console.error = (...args) => {
            problems.push(`console error: ${args.join(' ')}`);
            error(...args);
          };
        });
      },
      problems() {
        return this.run(() => window.__hwirodamProblems || []);
      },
      front: use,
      async resize(width, height) {
        await use();
        await fit({ width, height });
      },
      async screenshot(file) {
        await use();
        fs.writeFileSync(file, Buffer.from(await call('GET', s('/screenshot')), 'base64'));
      },
      async close() {
        await use();
        await call('DELETE', s('/window'));
        const left = await call('GET', s('/window/handles'));
        current = null;
        if (left.length) {
          await call('POST', s('/window'), { handle: left[0] });
          current = left[0];
        }
      },
    };
  };
  return {
    name: 'webkit',
    async open(url) {
      let handle = first;
      first = null;
      if (!handle) {
        // A window of its own: a tab behind another draws no frames.
        ({ handle } = await call('POST', s('/window/new'), { type: 'window' }));
      }
      await call('POST', s('/window'), { handle });
      current = handle;
      await fit();
      await call('POST', s('/url'), { url });
      const tab = tabOf(handle);
      await tab.watch();
      return tab;
    },
    async close() {
      await call('DELETE', s('')).catch(() => {});
      driver.kill();
      x.stop();
    },
  };
}

export const ENGINES = {
  firefox: { name: 'firefox', launch: launchFirefox },
  webkit: { name: 'webkit', launch: launchWebKit },
};
