// Main-thread work of the browser build while a screen stands still: the
// menu, the guide, the study screen and a trial, each left alone for a
// while in headless Chromium, against a page that runs nothing but an empty
// requestAnimationFrame loop in the same browser and the same run. The
// figure is CDP's TaskDuration (time the renderer's main thread was busy)
// per second of wall time.
//
//   node bench/web_still.mjs [--seconds 10]
import {
  DESKTOP,
  START_TIMEOUT_MS,
  isStudy,
  isTrial,
  leaveStudy,
  openGame,
  waitForScreen,
  waitForView,
} from '../web/tests/game.mjs';
import { startBenchRig, verdict } from './web_rig.mjs';

const TARGET_RATIO = 1.5;

function option(name, fallback) {
  const i = process.argv.indexOf(name);
  return i >= 0 ? process.argv[i + 1] : fallback;
}
const SECONDS = Number(option('--seconds', '10'));

async function metrics(cdp) {
  const { metrics: list } = await cdp.send('Performance.getMetrics');
  return Object.fromEntries(list.map((m) => [m.name, m.value]));
}

// Busy milliseconds of the main thread per second while nothing is touched.
async function busyPerSecond(page) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Performance.enable', { timeDomain: 'timeTicks' });
  // A moment for whatever the last step started to settle.
  await page.waitForTimeout(1000);
  const a = await metrics(cdp);
  await page.waitForTimeout(SECONDS * 1000);
  const b = await metrics(cdp);
  await cdp.detach();
  return ((b.TaskDuration - a.TaskDuration) / (b.Timestamp - a.Timestamp)) * 1000;
}

async function emptyLoop(rig) {
  const context = await rig.browser.newContext({ viewport: DESKTOP });
  const page = await context.newPage();
  await page.goto(`${rig.server.url}index.html`, { waitUntil: 'commit' });
  await page.setContent(
    '<!doctype html><title>loop</title><script>function f(){requestAnimationFrame(f)}requestAnimationFrame(f)</script>',
  );
  const ms = await busyPerSecond(page);
  await context.close();
  return ms;
}

async function main() {
  const rig = await startBenchRig(option('--dir', undefined));
  const figures = [];
  try {
    const loop = await emptyLoop(rig);
    const { page } = await openGame(rig, { viewport: DESKTOP });
    await page.focus('#canvas').catch(() => {});
    figures.push(['menu', await busyPerSecond(page)]);

    await page.click('#guide');
    await waitForScreen(page, 'dialog');
    figures.push(['guide', await busyPerSecond(page)]);
    await page.keyboard.press('Escape');
    await waitForScreen(page, 'menu', START_TIMEOUT_MS);

    await page.click('#start');
    await waitForView(page, isStudy, 'the study screen');
    figures.push(['study screen', await busyPerSecond(page)]);

    await leaveStudy(page, 'keyboard');
    await waitForView(page, isTrial, 'a trial');
    figures.push(['trial', await busyPerSecond(page)]);
    await page.context().close();

    console.log(`Main thread busy per second, each screen left alone ${SECONDS} s (headless Chromium):`);
    console.log(`  empty requestAnimationFrame loop: ${loop.toFixed(1)} ms/s`);
    for (const [name, ms] of figures) {
      const ratio = ms / loop;
      verdict(`still ${name}: ${ms.toFixed(1)} ms/s, ratio to the loop`, ratio.toFixed(2), `<= ${TARGET_RATIO}`, ratio <= TARGET_RATIO);
    }
  } finally {
    await rig.close();
  }
}

main().catch((err) => {
  console.error(err);
  process.exit(1);
});
