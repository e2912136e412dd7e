// The browser build in headless Chromium: the page loads, the program starts
// and paints its canvas, and nothing goes wrong on the way.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import {
  REPO_ROOT,
  WEB_DIR,
  animationFrames,
  canvasCoverage,
  launchBrowser,
  recordProblems,
  startStaticServer,
} from './support.mjs';

const START_TIMEOUT_MS = 60_000;

let browser;
let server;

before(async () => {
  for (const name of ['index.html', 'hwirodam.js', 'hwirodam.wasm', 'hwirodam.data']) {
    assert.ok(fs.existsSync(path.join(WEB_DIR, name)), `${WEB_DIR}/${name} is missing: run make web`);
  }
  server = await startStaticServer(WEB_DIR);
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.close();
});

// Opens the page and waits until the program's main has run and a few frames
// have passed, so that a failure in the first frames is seen as well.
async function openGame(baseUrl) {
  const page = await browser.context.newPage();
  const recorded = recordProblems(page);
  const response = await page.goto(`${baseUrl}index.html`, { waitUntil: 'load' });
  assert.equal(response.status(), 200);
  await page.waitForFunction(() => typeof Module !== 'undefined' && Module.calledRun === true, null, {
    timeout: START_TIMEOUT_MS,
  });
  await animationFrames(page, 30);
  return { page, ...recorded };
}

test('the page loads, starts the program and paints the canvas without errors', async () => {
  const { page, problems, messages } = await openGame(server.url);
  try {
    const canvas = page.locator('canvas#canvas');
    assert.equal(await canvas.count(), 1);
    const box = await canvas.boundingBox();
    assert.ok(box && box.width > 0 && box.height > 0, 'the canvas is laid out on the page');

    // The program opened its window on the canvas and filled it.
    const coverage = await canvasCoverage(page, 'canvas#canvas');
    assert.ok(coverage.width > 0 && coverage.height > 0, JSON.stringify(coverage));
    const pixels = coverage.width * coverage.height;
    assert.ok(coverage.opaque / pixels > 0.99, `painted ${coverage.opaque} of ${pixels} pixels`);

    // Its standard output reached the console: the start-up banner ran.
    assert.ok(
      messages.includes('현재 플랫폼: emscripten'),
      `no banner among: ${JSON.stringify(messages)}`,
    );
    assert.deepEqual(problems, []);
  } finally {
    await page.close();
  }
});

test('the game assets are preloaded at /assets, byte for byte', async () => {
  const { page, problems } = await openGame(server.url);
  try {
    // The browser build's subset of the Korean font, made in its build tree.
    const fontOnDisk = fs.readFileSync(path.join(REPO_ROOT, 'build', 'web-cmake', 'web-assets', 'fonts', 'malgun.ttf'));
    const inPage = await page.evaluate(() => {
      const bytes = FS.readFile('/assets/fonts/malgun.ttf');
      let hash = 0;
      for (let i = 0; i < bytes.length; i++) hash = (hash * 31 + bytes[i]) >>> 0;
      return { size: bytes.length, hash };
    });
    let hash = 0;
    for (const byte of fontOnDisk) hash = (hash * 31 + byte) >>> 0;
    assert.deepEqual(inPage, { size: fontOnDisk.length, hash });
    assert.deepEqual(problems, []);
  } finally {
    await page.close();
  }
});

// The checks above are only worth something if the recorder sees trouble.
test('the problem recorder reports console errors, page errors and missing files', async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'hwirodam-page-'));
  const faulty = await startStaticServer(dir);
  try {
    fs.writeFileSync(
      path.join(dir, 'index.html'),
      `<!doctype html><html><head><meta charset="utf-8"><link rel="icon" href="data:,"></head>
<body><script>console.error('broken on purpose');</script>
<script src="missing.js"></script>
<script>setTimeout(() => { throw new Error('thrown on purpose'); }, 0);</script></body></html>`,
    );
    const page = await browser.context.newPage();
    const { problems } = recordProblems(page);
    try {
      await page.goto(`${faulty.url}index.html`, { waitUntil: 'load' });
      await animationFrames(page, 5);
      const text = problems.join('\n');
      assert.match(text, /console error: broken on purpose/);
      assert.match(text, /page error: thrown on purpose/);
      assert.match(text, /HTTP 404: .*\/missing\.js/);
    } finally {
      await page.close();
    }
  } finally {
    await faulty.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

function freePort() {
  return new Promise((resolve, reject) => {
    const probe = net.createServer();
    probe.once('error', reject);
    probe.listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

async function waitForHttp(url, deadlineMs) {
  const until = Date.now() + deadlineMs;
  for (;;) {
    try {
      return await fetch(url);
    } catch (err) {
      if (Date.now() > until) throw err;
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
  }
}

test('scripts/serve serves the build on 127.0.0.1 and the game starts from it', async () => {
  const port = await freePort();
  const serve = spawn(path.join(REPO_ROOT, 'scripts', 'serve'), [], {
    env: { ...process.env, PORT: String(port) },
    stdio: ['ignore', 'ignore', 'pipe'],
  });
  let stderr = '';
  serve.stderr.on('data', (chunk) => (stderr += chunk));
  const exited = new Promise((resolve) => serve.once('exit', resolve));
  try {
    const base = `http://127.0.0.1:${port}/`;
    const index = await waitForHttp(`${base}index.html`, 15_000);
    assert.equal(index.status, 200, stderr);
    const wasm = await fetch(`${base}hwirodam.wasm`);
    // Anything else makes the browser fall back from streaming compilation.
    assert.equal(wasm.headers.get('content-type'), 'application/wasm');
    await wasm.arrayBuffer();

    const { page, problems } = await openGame(base);
    try {
      assert.deepEqual(problems, []);
    } finally {
      await page.close();
    }
  } finally {
    serve.kill('SIGTERM');
    await exited;
  }
});
