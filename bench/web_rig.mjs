// What the browser benches share: the build served by scripts/serve (the
// server `make serve` runs), Debian's Chromium through the browser tests' own
// launch rig, and the way figures are printed.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';
import { REPO_ROOT, WEB_DIR, launchChromium } from '../web/tests/support.mjs';

export { REPO_ROOT, WEB_DIR };

// scripts/serve on a port of its own choosing; resolves once it listens.
export function startServe(dir = WEB_DIR) {
  const child = spawn('python3', [path.join(REPO_ROOT, 'scripts', 'serve'), '--dir', dir, '--port', '0', '--quiet'], {
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  return new Promise((resolve, reject) => {
    const lines = readline.createInterface({ input: child.stdout });
    child.once('error', reject);
    child.once('exit', (code) => reject(new Error(`scripts/serve ended with ${code}`)));
    lines.once('line', (line) => {
      const m = /http:\/\/127\.0\.0\.1:(\d+)\//.exec(line);
      if (!m) {
        child.kill();
        reject(new Error(`scripts/serve said: ${line}`));
        return;
      }
      child.removeAllListeners('exit');
      resolve({
        url: `http://127.0.0.1:${m[1]}/`,
        close: () =>
          new Promise((done) => {
            if (child.exitCode !== null) return done();
            child.once('exit', done);
            child.kill('SIGTERM');
          }),
      });
    });
  });
}

export async function startBenchRig(dir) {
  const server = await startServe(dir);
  let browser;
  try {
    browser = await launchChromium();
  } catch (err) {
    await server.close();
    throw err;
  }
  return {
    server,
    browser,
    async close() {
      await browser.close();
      await server.close();
    },
  };
}

export const kb = (bytes) => `${(bytes / 1000).toFixed(1)} kB`;
export const mb = (bytes) => `${(bytes / 1e6).toFixed(3)} MB`;

// One line per figure: the figure, its target and whether it meets it.
// Each figure printed goes to bench/figures.json under its bench's name, in
// place of that bench's figures of an earlier run, for README's table
// (tests/checks/figures.py).
const FIGURES_FILE = path.join(REPO_ROOT, 'bench', 'figures.json');
const figures = [];
process.on('exit', (code) => {
  if (code !== 0 || !figures.length) return;
  const bench = path.basename(process.argv[1], '.mjs');
  let record = {};
  try {
    record = JSON.parse(fs.readFileSync(FIGURES_FILE, 'utf8'));
  } catch (e) {
    // none yet, or unreadable: this run's figures start it anew
  }
  record.machine = `${os.cpus().length} cores, ${os.cpus()[0]?.model.trim() || 'unknown'}`;
  record.benches = { ...(record.benches || {}), [bench]: figures };
  fs.writeFileSync(FIGURES_FILE, `${JSON.stringify(record, null, 1)}\n`);
});

export function verdict(name, value, target, ok) {
  figures.push({ name, value: String(value), target: String(target), ok: Boolean(ok) });
  const mark = ok ? 'PASS' : 'FAIL';
  console.log(`${mark.padEnd(5)} ${name.padEnd(44)} ${value.padStart(14)}   target ${target}`);
  return ok;
}
