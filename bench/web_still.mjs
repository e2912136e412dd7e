// Main-thread work of the browser build while a screen stands still: the
// menu, the guide, the study screen, a trial waiting for its answer, the
// level dialog, the caregiver's area and the records ("지난 기록"), each left
// alone for a while in headless Chromium, against a page that runs nothing
// but an empty requestAnimationFrame loop in the same browser, measured over
// the same seconds (its own tab runs all along): other work on the machine
// then weighs on both alike. The figure is CDP's TaskDuration (time the
// renderer's main thread was busy) per second of wall time, beside the
// animation frames the page asked for in a second.
//
//   node bench/web_still.mjs [--seconds 10]
import {
  DESKTOP,
  START_TIMEOUT_MS,
  isStudy,
  isTrial,
  leaveStudy,
  openGame,
  openProgressView,
  playLevel,
  waitForScreen,
  waitForView,
} from '../web/tests/game.mjs';
import { startBenchRig, verdict } from './web_rig.mjs';

const TARGET_RATIO = 0.2;
const TARGET_FRAMES = 5;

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

// Counts the page's requestAnimationFrame calls, the game loop's among them.
function countFrames() {
  window.__frameRequests = 0;
  const request = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (callback) => {
    window.__frameRequests += 1;
    return request(callback);
  };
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
    const { page } = await openGame(rig, { viewport: DESKTOP, initScript: countFrames });
    await page.focus('#canvas').catch(() => {});
    const game = await busyMeter(page);
    const still = async (name) => {
      // A moment for whatever the last step started to settle.
      await page.waitForTimeout(1000);
      const before = await page.evaluate(() => window.__frameRequests);
      const [ms, loopMs] = await busyPerSecond([game, loop.meter], (t) => page.waitForTimeout(t));
      const frames = ((await page.evaluate(() => window.__frameRequests)) - before) / SECONDS;
      figures.push([name, ms, loopMs, frames]);
    };
    await still('menu');

    await page.click('#caregiver-open');
    await page.waitForSelector('#family-pin-ok', { state: 'visible' });
    await still('caregiver area');
    await page.keyboard.press('Escape');
    await waitForScreen(page, 'menu', START_TIMEOUT_MS);

    await openProgressView(page);
    await still('records');
    await page.click('#progress-close');
    await waitForScreen(page, 'menu', START_TIMEOUT_MS);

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

    // The rest of the level, answered, to its dialog (the study screen again first).
    await page.keyboard.press('Escape');
    await waitForScreen(page, 'menu', START_TIMEOUT_MS);
    await page.click('#start');
    await playLevel(page, 'keyboard');
    await still('level dialog');
    await page.context().close();
    await loop.page.context().close();

    console.log(`Main thread busy per second, each screen left alone ${SECONDS} s (headless Chromium),`);
    console.log('screen / empty requestAnimationFrame loop in another tab over the same seconds:');
    for (const [name, ms, loopMs, frames] of figures) {
      const ratio = ms / loopMs;
      verdict(`still ${name}: ${ms.toFixed(1)} / ${loopMs.toFixed(1)} ms/s, ratio`, ratio.toFixed(2), `<= ${TARGET_RATIO}`, ratio <= TARGET_RATIO);
      verdict(`still ${name}: frames asked a second`, frames.toFixed(1), `<= ${TARGET_FRAMES}`, frames <= TARGET_FRAMES);
    }
  } finally {
    await rig.close();
  }
}

main().catch((err) => {
  console.error(err);
  process.exit(1);
});
