// scripts/serve as a static host: precompressed files by Accept-Encoding with
// Content-Encoding and Vary, the right type for every kind of file, cache
// headers by whether a name or query carries a version, revalidation, and
// the game loading through it in Chromium.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';
import { after, before, test } from 'node:test';
import zlib from 'node:zlib';
import { DESKTOP, START_TIMEOUT_MS, isStudy, waitForScreen, waitForView } from './game.mjs';
import { REPO_ROOT, WEB_DIR, launchChromium, recordProblems } from './support.mjs';

const LONG = 'public, max-age=31536000, immutable';

// scripts/serve on a port it picks itself; its first line names the address.
function startServe(dir) {
  const child = spawn(path.join(REPO_ROOT, 'scripts', 'serve'), ['--dir', dir, '--port', '0', '--quiet'], {
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let stderr = '';
  child.stderr.on('data', (chunk) => (stderr += chunk));
  const exited = new Promise((resolve) => child.once('exit', resolve));
  return new Promise((resolve, reject) => {
    const early = (code) => reject(new Error(`scripts/serve ended with ${code}: ${stderr}`));
    child.once('exit', early);
    readline.createInterface({ input: child.stdout }).once('line', (line) => {
      const m = /^serving .* on http:\/\/127\.0\.0\.1:(\d+)\/ /.exec(line);
      if (!m) reject(new Error(`unexpected first line: ${line}`));
      child.off('exit', early);
      resolve({
        port: Number(m[1]),
        url: `http://127.0.0.1:${m[1]}/`,
        close: async () => {
          child.kill('SIGTERM');
          await exited;
        },
      });
    });
  });
}

// One raw request: the body exactly as sent, nothing decoded.
function request(server, urlPath, { method = 'GET', headers = {} } = {}) {
  return new Promise((resolve, reject) => {
    const req = http.request({ host: '127.0.0.1', port: server.port, path: urlPath, method, headers }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks) }));
      res.on('error', reject);
    });
    req.on('error', reject);
    req.end();
  });
}

const DECODE = {
  br: zlib.brotliDecompressSync,
  gzip: zlib.gunzipSync,
  identity: (b) => b,
};

let build;
before(async () => {
  for (const name of ['index.html', 'hwirodam.js', 'hwirodam.wasm', 'hwirodam.data']) {
    assert.ok(fs.existsSync(path.join(WEB_DIR, name)), `${WEB_DIR}/${name} is missing: run make web`);
  }
  build = await startServe(WEB_DIR);
});
after(async () => {
  await build?.close();
});

test('make web writes a .gz and a .br beside every text, wasm and data file', () => {
  const names = fs
    .readdirSync(WEB_DIR, { recursive: true })
    .filter((n) => /\.(html|js|css|wasm|data)$/.test(n));
  assert.ok(names.length >= 6 && names.some((n) => n.includes(path.sep)), names.join(' '));
  for (const name of names) {
    const file = fs.readFileSync(path.join(WEB_DIR, name));
    const gz = fs.readFileSync(path.join(WEB_DIR, `${name}.gz`));
    const br = fs.readFileSync(path.join(WEB_DIR, `${name}.br`));
    assert.ok(zlib.gunzipSync(gz).equals(file), `${name}.gz`);
    assert.ok(zlib.brotliDecompressSync(br).equals(file), `${name}.br`);
    assert.ok(br.length < file.length && gz.length < file.length, `${name} compresses`);
  }
});

test('each build file comes in the encoding the browser takes, with its type and cache rule', async () => {
  const files = [
    ['index.html', 'text/html; charset=utf-8', 'no-cache'],
    ['page.js', 'text/javascript; charset=utf-8', 'no-cache'],
    ['page.css', 'text/css; charset=utf-8', 'no-cache'],
    ['hwirodam.js', 'text/javascript; charset=utf-8', 'no-cache'],
    ['hwirodam.wasm', 'application/wasm', 'no-cache'],
    ['hwirodam.data', 'application/octet-stream', 'no-cache'],
  ];
  const encodings = [
    ['br, gzip, deflate', 'br'],
    ['gzip, deflate, br;q=0', 'gzip'],
    ['gzip', 'gzip'],
    ['deflate', 'identity'],
    ['identity', 'identity'],
    [undefined, 'identity'],
    ['*', 'br'],
    ['br;q=0, *', 'gzip'],
    ['GZIP;Q=0.5', 'gzip'],
    ['br;q=0, gzip;q=0', 'identity'],
  ];
  for (const [name, type, cache] of files) {
    const original = fs.readFileSync(path.join(WEB_DIR, name));
    for (const [accept, expected] of encodings) {
      const what = `${name} with Accept-Encoding ${accept}`;
      const res = await request(build, `/${name}`, { headers: accept === undefined ? {} : { 'Accept-Encoding': accept } });
      assert.equal(res.status, 200, what);
      assert.equal(res.headers['content-encoding'] ?? 'identity', expected, what);
      assert.equal(res.headers['content-type'], type, what);
      assert.equal(res.headers['cache-control'], cache, what);
      assert.equal(res.headers.vary, 'Accept-Encoding', what);
      assert.equal(Number(res.headers['content-length']), res.body.length, what);
      assert.ok(DECODE[expected](res.body).equals(original), `${what}: the body is the file`);
    }
  }
});

test('a version in the query makes a build file long-cached; its ETag answers 304', async () => {
  const res = await request(build, '/hwirodam.wasm?v=1.0.0', { headers: { 'Accept-Encoding': 'br' } });
  assert.equal(res.status, 200);
  assert.equal(res.headers['cache-control'], LONG);
  const etag = res.headers.etag;
  assert.match(etag, /^"[^"]+-br"$/);

  const again = await request(build, '/hwirodam.wasm?v=1.0.0', {
    headers: { 'Accept-Encoding': 'br', 'If-None-Match': etag },
  });
  assert.equal(again.status, 304);
  assert.equal(again.body.length, 0);
  assert.equal(again.headers.etag, etag);
  // Another encoding is another representation with a tag of its own.
  const gzip = await request(build, '/hwirodam.wasm', { headers: { 'Accept-Encoding': 'gzip', 'If-None-Match': etag } });
  assert.equal(gzip.status, 200);
  assert.notEqual(gzip.headers.etag, etag);

  const head = await request(build, '/', { method: 'HEAD', headers: { 'Accept-Encoding': 'gzip' } });
  assert.equal(head.status, 200);
  assert.equal(head.headers['content-type'], 'text/html; charset=utf-8');
  assert.equal(head.headers['cache-control'], 'no-cache');
  assert.equal(Number(head.headers['content-length']), fs.statSync(path.join(WEB_DIR, 'index.html.gz')).size);
  assert.equal(head.body.length, 0);
});

test('nothing outside the build is served, and what is missing is a 404', async () => {
  for (const urlPath of ['/missing.js', '/../CMakeLists.txt', '/%2e%2e/CMakeLists.txt', '/..%2f..%2fetc/passwd', '/%00']) {
    const res = await request(build, urlPath);
    assert.equal(res.status, 404, urlPath);
  }
  assert.equal((await request(build, '/index.html', { method: 'POST' })).status, 501);
});

test('types and cache rules of the other kinds of file a host page may hold', async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'hwirodam-serve-'));
  const files = {
    'index.html': '<!doctype html><title>x</title>',
    'sw.js': 'self.addEventListener("fetch", () => {});',
    'app.webmanifest': '{"name": "휘로담"}',
    'strings.json': '{"a": 1}',
    'module.mjs': 'export const a = 1;',
    'icon.svg': '<svg xmlns="http://www.w3.org/2000/svg"/>',
    'icon.png': Buffer.from('89504e470d0a1a0a', 'hex'),
    'page.3f2a9c1e.js': 'console.log(1);',
    'game.data': Buffer.alloc(64),
    'stale.js': 'new();',
  };
  for (const [name, content] of Object.entries(files)) fs.writeFileSync(path.join(dir, name), content);
  // A compressed copy older than its file is out of date and is not sent.
  fs.writeFileSync(path.join(dir, 'stale.js.gz'), zlib.gzipSync('old();'));
  const past = new Date(Date.now() - 3_600_000);
  fs.utimesSync(path.join(dir, 'stale.js.gz'), past, past);
  const fixture = await startServe(dir);
  try {
    const cases = [
      ['/sw.js', 'text/javascript; charset=utf-8', 'no-cache'],
      ['/app.webmanifest', 'application/manifest+json', 'no-cache'],
      ['/strings.json', 'application/json', 'no-cache'],
      ['/module.mjs', 'text/javascript; charset=utf-8', 'no-cache'],
      ['/icon.svg', 'image/svg+xml', 'no-cache'],
      ['/icon.png', 'image/png', 'no-cache'],
      ['/page.3f2a9c1e.js', 'text/javascript; charset=utf-8', LONG],
      ['/sw.js?v=2', 'text/javascript; charset=utf-8', 'no-cache'],
      ['/game.data', 'application/octet-stream', 'no-cache'],
      ['/', 'text/html; charset=utf-8', 'no-cache'],
    ];
    for (const [urlPath, type, cache] of cases) {
      const res = await request(fixture, urlPath);
      assert.equal(res.status, 200, urlPath);
      assert.equal(res.headers['content-type'], type, urlPath);
      assert.equal(res.headers['cache-control'], cache, urlPath);
      assert.equal(res.headers['x-content-type-options'], 'nosniff', urlPath);
    }
    const stale = await request(fixture, '/stale.js', { headers: { 'Accept-Encoding': 'gzip' } });
    assert.equal(stale.headers['content-encoding'], undefined);
    assert.equal(stale.body.toString(), 'new();');
  } finally {
    await fixture.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('Chromium loads the game through it, compressed, and a game starts', async () => {
  const browser = await launchChromium();
  try {
    const context = await browser.newContext({ viewport: DESKTOP });
    const page = await context.newPage();
    const { problems } = recordProblems(page);
    const seen = new Map();
    page.on('response', async (res) => {
      seen.set(new URL(res.url()).pathname, {
        encoding: await res.headerValue('content-encoding'),
        type: await res.headerValue('content-type'),
      });
    });
    await page.goto(`${build.url}index.html`, { waitUntil: 'load' });
    await waitForScreen(page, 'menu', START_TIMEOUT_MS);
    for (const name of ['/index.html', '/page.css', '/page.js', '/hwirodam.js', '/hwirodam.wasm', '/hwirodam.data']) {
      assert.ok(seen.has(name), `${name} was fetched`);
    }
    // The page's modules as well: everything came as brotli.
    for (const [name, { encoding }] of seen) {
      if (!name.endsWith('.png')) assert.equal(encoding, 'br', `${name} came as brotli`);
    }
    assert.equal(seen.get('/hwirodam.wasm').type, 'application/wasm');

    await page.click('#start');
    await waitForView(page, isStudy, 'the study screen of level 1');
    assert.deepEqual(problems, []);
    await context.close();
  } finally {
    await browser.close();
  }
});
