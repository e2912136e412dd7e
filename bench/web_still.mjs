// Main-thread work of the browser build while a screen stands still: the
// menu, the guide, the study screen and a trial, each left alone for a
// while in headless Chromium, against a page that runs nothing but an empty
// requestAnimationFrame loop in the same browser, measured over the same
// seconds (its own tab runs all along): other work on the machine then
// weighs on both alike. The figure is CDP's TaskDuration (time the
// renderer's main thread was busy) per second of wall time.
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

async function busyMeter(page) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Performance.enable', { timeDomain: 'timeTicks' });
  return cdp;
}

// Busy milliseconds per second of each page's main thread over one window.
async function busyPerSecond(cdps, wait) {
  const a = await Promise.all(cdps.map(metrics));
  await wait(SECONDS * 1000);
  const b = await Promise.all(cdps.map(metrics));
  return cdps.map((_, i) => ((b[i].TaskDuration - a[i].TaskDuration) / (b[i].Timestamp - a[i].Timestamp)) * 1000);
}

async function emptyLoop(rig) {
  const context = await rig.browser.newContext({ viewport: DESKTOP });
  const page = await context.newPage();
  await page.goto(`${rig.server.url}index.html`, { waitUntil: 'commit' });
  await page.setContent(
    '<!doctype html><title>loop</title><script>function f(){requestAnimationFrame(f)}requestAnimationFrame(f)</script>',
  );
  return { page, meter: await busyMeter(page) };
}

async function main() {
  const rig = await startBenchRig(option('--dir', undefined));
  const figures = [];
  try {
    const loop = await emptyLoop(rig);
    const { page } = await openGame(rig, { viewport: DESKTOP });
    await page.focus('#canvas').catch(() => {});
    const game = await busyMeter(page);
    const still = async (name) => {
      // A moment for whatever the last step started to settle.
      await page.waitForTimeout(1000);
      const [ms, loopMs] = await busyPerSecond([game, loop.meter], (t) => page.waitForTimeout(t));
      figures.push([name, ms, loopMs]);
    };
    await still('menu');

    await page.click('#guide');
    await waitForScreen(page, 'dialog');
    await still('guide');
    await page.keyboard.press('Escape');
    await waitForScreen(page, 'menu', START_TIMEOUT_MS);

    await page.click('#start');
    await waitForView(page, isStudy, 'the study screen');
    await still('study screen');

    await leaveStudy(page, 'keyboard');
    await waitForView(page, isTrial, 'a trial');
    await still('trial');
    await page.context().close();
    await loop.page.context().close();

    console.log(`Main thread busy per second, each screen left alone ${SECONDS} s (headless Chromium),`);
    console.log('screen / empty requestAnimationFrame loop in another tab over the same seconds:');
    for (const [name, ms, loopMs] of figures) {
      const ratio = ms / loopMs;
      verdict(`still ${name}: ${ms.toFixed(1)} / ${loopMs.toFixed(1)} ms/s, ratio`, ratio.toFixed(2), `<= ${TARGET_RATIO}`, ratio <= TARGET_RATIO);
    }
  } finally {
    await rig.close();
  }
}

main().catch((err) => {
  console.error(err);
  process.exit(1);
});
