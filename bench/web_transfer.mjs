// Bytes of a first visit: everything Chromium fetches from `make serve`'s
// server until the menu shows, with an empty cache, once taking no
// compression, once gzip only and once brotli. Counted from what the browser
// saw on the wire, not from the files on disk.
//
//   node bench/web_transfer.mjs [--dir build/web] [--json out.json]
import fs from 'node:fs';
import { WEB_DIR, kb, mb, startBenchRig, verdict } from './web_rig.mjs';

const TARGET_GZIP_BYTES = 450_000;
const TARGET_BROTLI_BYTES = 380_000;
const MENU_TIMEOUT_MS = 60_000;

function option(name, fallback) {
  const i = process.argv.indexOf(name);
  return i >= 0 ? process.argv[i + 1] : fallback;
}

async function firstVisit(rig, acceptEncoding) {
  const context = await rig.browser.newContext({
    viewport: { width: 1440, height: 900 },
    extraHTTPHeaders: acceptEncoding ? { 'Accept-Encoding': acceptEncoding } : {},
  });
  const page = await context.newPage();
  const pending = [];
  page.on('requestfinished', (request) => {
    pending.push(
      (async () => {
        const response = await request.response();
        const sizes = await request.sizes();
        const body = await response.body().catch(() => Buffer.alloc(0));
        return {
          url: request.url().slice(rig.server.url.length) || '/',
          status: response.status(),
          encoding: (await response.headerValue('content-encoding')) || 'identity',
          wire: sizes.responseBodySize,
          headers: sizes.responseHeadersSize,
          decoded: body.length,
        };
      })(),
    );
  });
  await page.goto(`${rig.server.url}index.html`, { waitUntil: 'load' });
  await page.waitForFunction(() => document.documentElement.dataset.screen === 'menu', null, {
    timeout: MENU_TIMEOUT_MS,
  });
  await page.waitForLoadState('networkidle');
  const files = await Promise.all(pending);
  await context.close();
  files.sort((a, b) => b.decoded - a.decoded);
  const sum = (key) => files.reduce((n, f) => n + f[key], 0);
  return { files, wire: sum('wire'), headers: sum('headers'), decoded: sum('decoded') };
}

async function main() {
  const dir = option('--dir', WEB_DIR);
  const rig = await startBenchRig(dir);
  let runs;
  try {
    runs = {
      identity: await firstVisit(rig, 'identity'),
      gzip: await firstVisit(rig, 'gzip'),
      br: await firstVisit(rig, 'br, gzip'),
      chromium: await firstVisit(rig, null),
    };
  } finally {
    await rig.close();
  }

  console.log(`First visit of ${dir} through scripts/serve (bodies as Chromium received them):`);
  console.log(`  ${'file'.padEnd(26)} ${'raw'.padStart(10)} ${'gzip'.padStart(10)} ${'brotli'.padStart(10)}`);
  for (const f of runs.identity.files) {
    const wire = (run) => run.files.find((g) => g.url === f.url)?.wire ?? NaN;
    console.log(
      `  ${f.url.padEnd(26)} ${kb(f.decoded).padStart(10)} ${kb(wire(runs.gzip)).padStart(10)} ${kb(wire(runs.br)).padStart(10)}`,
    );
  }
  const line = (name, run) =>
    console.log(
      `  ${name.padEnd(26)} ${mb(run.wire).padStart(10)}  (+${kb(run.headers)} headers, ${run.files.length} requests, ` +
        `${(run.wire / runs.identity.decoded).toFixed(3)} of raw)`,
    );
  line('total, no compression', runs.identity);
  line('total, gzip', runs.gzip);
  line('total, brotli', runs.br);
  const used = [...new Set(runs.chromium.files.map((f) => f.encoding))].join(', ');
  line(`total, Chromium's own (${used})`, runs.chromium);

  verdict('first visit, gzip', mb(runs.gzip.wire), `<= ${mb(TARGET_GZIP_BYTES)}`, runs.gzip.wire <= TARGET_GZIP_BYTES);
  verdict('first visit, brotli', mb(runs.br.wire), `<= ${mb(TARGET_BROTLI_BYTES)}`, runs.br.wire <= TARGET_BROTLI_BYTES);
  const json = option('--json');
  if (json) fs.writeFileSync(json, JSON.stringify(runs, null, 2));
}

main().catch((err) => {
  console.error(err);
  process.exit(1);
});
