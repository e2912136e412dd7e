// How soon the browser build answers a key: from the key-down event to the
// first animation frame whose canvas differs from the one the key was
// pressed on (an arrow moves the focus ring), and to the frame in which the
// page receives the feedback (Return answers, and the toast is a payload
// change). Counted in frames after the key, and in milliseconds against the
// frame interval measured on the same page in the same run. Arrows come both
// in a quick run and each after a still spell, when the game's loop sleeps
// and the key must wake it (at most one frame and 20 ms).
//
//   node bench/web_latency.mjs [--presses 20]
import { DESKTOP, isStudy, isTrial, leaveStudy, openGame, waitForView } from '../web/tests/game.mjs';
import { animationFrames } from '../web/tests/support.mjs';
import { startBenchRig, verdict } from './web_rig.mjs';

const TARGET_FRAMES = 1;
const TARGET_STILL_MS = 20;
const STILL_SPELLS = 6;

function option(name, fallback) {
  const i = process.argv.indexOf(name);
  return i >= 0 ? process.argv[i + 1] : fallback;
}
const PRESSES = Number(option('--presses', '20'));

// Installs the watcher: on each watched key, the canvas as it stands, then
// every following frame compared with it until it differs (or a payload
// arrives, for Return). Each frame is looked at once all its animation-frame
// callbacks have run (a message posted from the first of them arrives after
// the last), so a game loop that a key woke, whose callback comes after the
// watcher's, is seen in the frame it drew. The milliseconds run from the
// key's event to that look. Results go to window.__latency.
function installWatcher(page) {
  return page.evaluate(() => {
    const canvas = document.getElementById('canvas');
    const ctx = canvas.getContext('2d');
    const pixels = () => new Uint32Array(ctx.getImageData(0, 0, canvas.width, canvas.height).data.buffer);
    const ui = window.__pavoxGameUi;
    const setState = ui.setState;
    let payloads = 0;
    ui.setState = function (text) {
      payloads += 1;
      return setState.call(this, text);
    };
    window.__latency = [];
    window.addEventListener(
      'keydown',
      (event) => {
        if (!['ArrowDown', 'ArrowUp', 'Enter', 'x'].includes(event.key)) return;
        const key = event.key;
        const tag = window.__tag || '';
        const before = pixels();
        const payloadsBefore = payloads;
        const pressed = event.timeStamp;
        let frames = 0;
        const afterFrame = new MessageChannel();
        const check = () => {
          frames += 1;
          afterFrame.port1.onmessage = look;
          afterFrame.port2.postMessage(0);
        };
        const look = () => {
          const now = performance.now();
          let changed = key === 'Enter' ? payloads !== payloadsBefore : false;
          if (!changed) {
            const after = pixels();
            for (let i = 0; i < after.length; i++) {
              if (after[i] !== before[i]) {
                changed = true;
                break;
              }
            }
          }
          if (changed || frames >= 30) {
            window.__latency.push({ key, tag, frames: changed ? frames : Infinity, ms: now - pressed });
          } else {
            requestAnimationFrame(check);
          }
        };
        requestAnimationFrame(check);
      },
      true,
    );
  });
}

async function frameInterval(page) {
  return page.evaluate(
    () =>
      new Promise((resolve) => {
        const stamps = [];
        const step = (t) => {
          stamps.push(t);
          if (stamps.length < 121) requestAnimationFrame(step);
          else resolve((stamps[120] - stamps[0]) / 120);
        };
        requestAnimationFrame(step);
      }),
  );
}

function summary(list) {
  const frames = list.map((r) => r.frames).sort((a, b) => a - b);
  const ms = list.map((r) => r.ms).sort((a, b) => a - b);
  const mid = (xs) => xs[Math.floor(xs.length / 2)];
  return { n: list.length, medianFrames: mid(frames), maxFrames: frames.at(-1), medianMs: mid(ms), maxMs: ms.at(-1) };
}

async function main() {
  const rig = await startBenchRig(option('--dir', undefined));
  try {
    const { page } = await openGame(rig, { viewport: DESKTOP });
    await page.click('#start');
    await waitForView(page, isStudy, 'the study screen');
    await leaveStudy(page, 'keyboard');
    await waitForView(page, isTrial, 'the first trial');
    await page.focus('#canvas');
    const frameMs = await frameInterval(page);
    await installWatcher(page);

    for (let i = 0; i < PRESSES; i++) {
      await page.keyboard.press(i % 2 ? 'ArrowUp' : 'ArrowDown');
      await animationFrames(page, 6);
    }
    // Each after a still spell: the loop is asleep when the key comes.
    await page.evaluate(() => {
      window.__tag = 'still';
    });
    for (let i = 0; i < STILL_SPELLS; i++) {
      await page.waitForTimeout(1000);
      await page.keyboard.press(i % 2 ? 'ArrowUp' : 'ArrowDown');
      await animationFrames(page, 6);
    }
    await page.evaluate(() => {
      window.__tag = '';
    });
    // The control: a key the game ignores must leave the canvas as it is, or
    // the figures above would only say that every frame differs.
    for (let i = 0; i < 3; i++) {
      await page.keyboard.press('x');
      await animationFrames(page, 34);
    }
    // Return answers; the feedback stands a second, then the next trial.
    const answers = Math.max(3, Math.floor(PRESSES / 4));
    for (let i = 0; i < answers; i++) {
      await waitForView(page, isTrial, 'a trial');
      await page.focus('#canvas');
      await page.keyboard.press('Enter');
      await waitForView(page, (v) => v.toast !== '' || v.screen === 'dialog', 'the feedback');
      await animationFrames(page, 4);
      const view = await waitForView(page, (v) => isTrial(v) || v.screen === 'dialog', 'the next trial');
      if (view.screen === 'dialog') break;
    }
    const results = await page.evaluate(() => window.__latency);
    await page.context().close();

    const control = results.filter((r) => r.key === 'x');
    const arrows = summary(results.filter((r) => r.key.startsWith('Arrow') && r.tag !== 'still'));
    const woken = summary(results.filter((r) => r.key.startsWith('Arrow') && r.tag === 'still'));
    const enter = summary(results.filter((r) => r.key === 'Enter'));
    console.log(`Key to first changed frame (frame interval ${frameMs.toFixed(2)} ms, measured on the same page):`);
    for (const [name, s] of [
      ['arrow key, focus ring on the canvas', arrows],
      ['Return, feedback payload to the page', enter],
    ]) {
      console.log(
        `  ${name}: ${s.n} presses, median ${s.medianFrames} frame(s) / ${s.medianMs.toFixed(1)} ms, ` +
          `worst ${s.maxFrames} / ${s.maxMs.toFixed(1)} ms (${(s.maxMs / frameMs).toFixed(2)} frame intervals)`,
      );
      verdict(`${name}, worst, in frames`, String(s.maxFrames), `<= ${TARGET_FRAMES}`, s.n > 0 && s.maxFrames <= TARGET_FRAMES);
    }
    console.log(
      `  arrow key after a still spell of 1 s: ${woken.n} presses, median ${woken.medianFrames} frame(s) / ` +
        `${woken.medianMs.toFixed(1)} ms, worst ${woken.maxFrames} / ${woken.maxMs.toFixed(1)} ms`,
    );
    verdict('arrow after a still spell, worst, in frames', String(woken.maxFrames), `<= ${TARGET_FRAMES}`, woken.n > 0 && woken.maxFrames <= TARGET_FRAMES);
    verdict('arrow after a still spell, worst, ms', woken.maxMs.toFixed(1), `<= ${TARGET_STILL_MS}`, woken.n > 0 && woken.maxMs <= TARGET_STILL_MS);
    const still = control.length > 0 && control.every((r) => r.frames === Infinity);
    console.log(`  control, a key the game ignores: ${still ? 'no change in 30 frames, as it should be' : 'THE CANVAS CHANGED: the figures above mean nothing'}`);
  } finally {
    await rig.close();
  }
}

main().catch((err) => {
  console.error(err);
  process.exit(1);
});
