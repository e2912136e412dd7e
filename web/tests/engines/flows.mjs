// The main flows of the real build in one engine: start, the fact, an answer
// by key and one by click, a fact's photo read and scaled, a still screen asking for no frames until a key, a reload mid-level leaving one "stopped" row, a
// reload with the server gone, and the take-over by a second tab; then what
// the engine lacks (Web Locks, a Korean voice, persistent storage, a service
// worker) and that the page degrades as it intends. Each test serves the
// build on a port of its own: its own origin, so its own storage.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { REPO_ROOT, WEB_DIR, startStaticServer } from '../support.mjs';
import { LOG_PATH, SCREENSHOT_DIR, SETTLE_MS, assertBuilt, isStudy, isTrial, rightIndex, screenState } from '../game.mjs';
import { VIEWPORT } from './engines.mjs';
import { counts, dataRows, piecesRows, readStoredPieces, readStoredRows } from '../logrig.mjs';
import { checkLayout, layoutNow } from '../layout-measure.mjs';

const START_MS = 90_000;
const STEP_MS = 20_000;

// The facts of the content tables: {fact, question, answer, {wrong...}}.
const FACTS = new Set(
  [...fs.readFileSync(path.join(REPO_ROOT, 'spaced_retrieval', 'constants.cpp'), 'utf8').matchAll(/\{\s*"([^"]+)",\s*"[^"]+",\s*"[^"]+",\s*\{/g)].map(
    (m) => m[1],
  ),
);

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Polls the page until `probe` (run inside it) gives a truthy value.
async function until(tab, probe, arg, what, timeout = STEP_MS) {
  const end = Date.now() + timeout;
  let last;
  for (;;) {
    last = await tab.run(probe, arg).catch((e) => ({ failed: String(e) }));
    if (last && !last.failed) return last;
    if (Date.now() > end) assert.fail(`waited for ${what}; last seen: ${JSON.stringify(last)}`);
    await sleep(50);
  }
}

// A press counts only after the game's and the page's guards: half a second
// and 30 frames of a new screen.
async function settle(tab) {
  await sleep(SETTLE_MS);
  await tab.run(
    () =>
      new Promise((resolve) => {
        let left = 40;
        const step = () => (--left <= 0 ? resolve(true) : requestAnimationFrame(step));
        requestAnimationFrame(step);
      }),
  );
}

// Into the caregiver's area as a caregiver goes: the number chosen on first
// use (typed twice), each press once the area takes presses.
async function enterArea(tab) {
  await tab.run(() => document.getElementById('caregiver-open').click());
  const armedPane = () => {
    const area = document.getElementById('caregiver');
    return area.dataset.armed === 'yes' ? area.dataset.pane : null;
  };
  for (let i = 0; i < 2; i++) {
    if ((await until(tab, armedPane, undefined, 'the area taking presses')) !== 'gate') break;
    await tab.run((pin) => {
      document.getElementById('family-pin').value = pin;
      document.getElementById('family-pin-ok').click();
    }, '2468');
  }
  await until(tab, () => document.getElementById('caregiver').dataset.pane === 'list' && document.getElementById('caregiver').dataset.armed === 'yes', undefined, "the area's list");
}

async function waitScreen(tab, screen, timeout = STEP_MS) {
  await until(
    tab,
    (s) => {
      const root = document.documentElement;
      if (root.dataset.screen !== s) return false;
      const holder = { menu: 'menu', dialog: 'modal' }[s];
      return !holder || document.getElementById(holder).dataset.armed === 'yes';
    },
    screen,
    `the ${screen} screen`,
    timeout,
  );
  await settle(tab);
}

async function waitView(tab, predicate, what) {
  const end = Date.now() + STEP_MS;
  for (;;) {
    const view = await tab.run(screenState);
    if (predicate(view)) {
      await settle(tab);
      return view;
    }
    if (Date.now() > end) assert.fail(`waited for ${what}; the page shows ${JSON.stringify(view)}`);
    await sleep(50);
  }
}

async function seeToast(tab) {
  return until(tab, () => document.getElementById('toast').textContent, undefined, 'the feedback toast');
}

// The middle of the n-th option in page coordinates, wherever the page put it.
function optionCentre(tab, index) {
  return tab.run((i) => {
    const column = document.documentElement.dataset.layout === 'column';
    const el = column
      ? document.querySelectorAll('#column-options button')[i]
      : document.querySelectorAll('#choices [role="option"]')[i];
    const r = el.getBoundingClientRect();
    return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
  }, index);
}

async function answerRight(tab, view, input) {
  const pick = rightIndex(view);
  if (input === 'key') {
    for (let i = 0; i < pick; i++) await tab.press('ArrowDown');
    await tab.press('Enter');
  } else {
    const { x, y } = await optionCentre(tab, pick);
    await tab.click(x, y);
  }
  await seeToast(tab);
  return waitView(tab, (v) => v.screen === 'dialog' || (isTrial(v) && v.left[1] !== view.left[1]), 'the next trial');
}

function logBytes(tab) {
  return tab.run((p) => {
    try {
      return Array.from(FS.readFile(p));
    } catch (e) {
      return null;
    }
  }, LOG_PATH);
}

async function fileCounts(tab) {
  const bytes = await logBytes(tab);
  return bytes ? counts(dataRows(bytes)) : [];
}

// The rows in the shared store, as text.
async function storedRows(tab) {
  return (await tab.run(readStoredRows)).map((r) => r.text);
}

// The file's pieces beside the rows hold exactly the stored rows, in order.
async function assertPiecesAgree(tab) {
  assert.deepEqual(piecesRows(await tab.run(readStoredPieces)), await tab.run(readStoredRows), 'the pieces hold every stored row');
}

async function saved(tab) {
  await until(tab, () => !document.documentElement.dataset.logSaving, undefined, 'the row stored');
}

async function shot(engine, tab, name) {
  fs.mkdirSync(SCREENSHOT_DIR, { recursive: true });
  await tab.screenshot(path.join(SCREENSHOT_DIR, `${engine.name}-${name}.png`));
}

// Start by key, the fact, Space to the first trial.
async function startToTrial(tab) {
  await waitScreen(tab, 'menu', START_MS);
  assert.equal(await tab.run(() => document.activeElement.id), 'start', 'the start button has the keyboard');
  await tab.press('Enter');
  const study = await waitView(tab, isStudy, 'the study screen');
  await tab.press('Space');
  const trial = await waitView(tab, isTrial, 'the first trial');
  return { study, trial };
}

// What the engine offers that the page leans on where it can.
function features(tab) {
  return tab.run(async () => {
    const out = {
      locks: typeof navigator.locks === 'object' && navigator.locks !== null,
      serviceWorker: 'serviceWorker' in navigator && window.isSecureContext,
      broadcast: typeof BroadcastChannel === 'function',
      persist: typeof navigator.storage?.persist === 'function',
      persisted: false,
      voices: [],
    };
    try {
      out.persisted = Boolean(await navigator.storage?.persisted?.());
    } catch (e) {
      out.persisted = false;
    }
    if (window.speechSynthesis) {
      // Voices come late in some engines: a moment for them to arrive.
      for (let i = 0; i < 20 && !speechSynthesis.getVoices().length; i++) await new Promise((r) => setTimeout(r, 100));
      out.voices = speechSynthesis.getVoices().map((v) => v.lang);
    }
    return out;
  });
}

export function engineFlows(engine) {
  describe(`${engine.name}`, () => {
    let browser;
    const servers = [];
    before(async () => {
      assertBuilt();
      browser = await engine.launch();
    });
    after(async () => {
      await browser?.close();
      for (const s of servers) await s.close();
    });
    const serve = async () => {
      const server = await startStaticServer(WEB_DIR);
      servers.push(server);
      return server;
    };

    test('start, the fact, an answer by key and by click; a reload mid-level leaves one "stopped" row', async () => {
      const server = await serve();
      const tab = await browser.open(`${server.url}index.html`);
      const { study, trial } = await startToTrial(tab);
      assert.ok(
        study.blocks.some((b) => FACTS.has(b.text)),
        `the fact of the level: ${JSON.stringify(study.blocks.map((b) => b.text))}`,
      );
      assert.equal(trial.blocks.filter((b) => b.option).length, 4);
      await shot(engine, tab, 'trial');
      // The options are a list whose selected one follows the game's ring,
      // and Tab goes to "그만하기" and back, in this engine too.
      const selected = () =>
        tab.run(() => {
          const options = Array.from(document.querySelectorAll('#choices [role="option"]'));
          return {
            names: options.map((o) => o.textContent),
            at: options.findIndex((o) => o.getAttribute('aria-selected') === 'true'),
            descendant: document.getElementById('canvas').getAttribute('aria-activedescendant'),
          };
        });
      let now = await selected();
      assert.deepEqual(now.names, trial.blocks.filter((b) => b.option).map((b) => b.text));
      assert.equal(now.at, 0);
      await tab.press('ArrowDown');
      now = await until(tab, () => document.querySelectorAll('#choices [role="option"]')[1]?.getAttribute('aria-selected') === 'true', undefined, 'the second option selected').then(selected);
      assert.equal(now.descendant, 'choice-1');
      await tab.press('ArrowUp');
      await until(tab, () => document.querySelectorAll('#choices [role="option"]')[0]?.getAttribute('aria-selected') === 'true', undefined, 'the first option selected again');
      await tab.press('Tab');
      assert.equal(await tab.run(() => document.activeElement.id), 'quit-open');
      await tab.press('ShiftTab');
      assert.equal(await tab.run(() => document.activeElement.id), 'canvas');
      let view = await answerRight(tab, trial, 'key');
      assert.ok(isTrial(view), 'a second trial');
      view = await answerRight(tab, view, 'click');
      assert.deepEqual(await fileCounts(tab), [], 'the session still runs');

      await tab.reload();
      await waitScreen(tab, 'menu', START_MS);
      await saved(tab);
      assert.deepEqual(await fileCounts(tab), [['stopped', 2, 0, 2]], 'one stopped row in the file');
      const stored = await storedRows(tab);
      assert.equal(stored.length, 1, `one row stored: ${JSON.stringify(stored)}`);
      assert.match(stored[0], /^velnor_33_spaced_retrieval,stopped,/);
      await assertPiecesAgree(tab);
      assert.deepEqual(await tab.problems(), []);
    });

    test('a still screen asks for no animation frames, and a key wakes the game at once', async () => {
      const server = await serve();
      const tab = await browser.open(`${server.url}index.html`);
      await waitScreen(tab, 'menu', START_MS);
      // Every request of the page from now on, the game loop's among them.
      await tab.run(() => {
        window.__frameRequests = 0;
        const request = window.requestAnimationFrame.bind(window);
        window.requestAnimationFrame = (callback) => {
          window.__frameRequests += 1;
          return request(callback);
        };
        return true;
      });
      await sleep(SETTLE_MS);
      const before = await tab.run(() => window.__frameRequests);
      await sleep(1000);
      assert.equal((await tab.run(() => window.__frameRequests)) - before, 0, 'frames asked on the still menu');
      await tab.press('Enter');
      await waitView(tab, isStudy, 'the study screen');
      assert.ok((await tab.run(() => window.__frameRequests)) > before, 'the key woke the game');
      assert.deepEqual(await tab.problems(), []);
    });

    test('a fact\'s photo is read as in Chromium: scaled to fit 512 by 512 as a PNG, upright; what is no picture or cut short refused', async () => {
      const server = await serve();
      const tab = await browser.open(`${server.url}index.html`);
      await waitScreen(tab, 'menu', START_MS);
      const seen = await tab.run(async () => {
        const { photoFromFile } = await import('./js/view/photo.js');
        const camera = document.createElement('canvas');
        camera.width = 1600;
        camera.height = 1200;
        const c = camera.getContext('2d');
        c.fillStyle = 'rgb(200, 30, 30)';
        c.fillRect(0, 0, 800, 1200);
        c.fillStyle = 'rgb(30, 30, 200)';
        c.fillRect(800, 0, 800, 1200);
        const jpeg = await new Promise((resolve) => camera.toBlob(resolve, 'image/jpeg', 0.92));
        const good = await photoFromFile(new File([jpeg], 'face.jpg', { type: 'image/jpeg' }));
        const notes = await photoFromFile(new File(['할머니께 보여 드릴 사진 목록'], 'notes.jpg', { type: 'image/jpeg' }));
        const cut = await photoFromFile(new File([jpeg.slice(0, 400)], 'cut.jpg', { type: 'image/jpeg' }));
        const svg = await photoFromFile(new File(['<svg xmlns="http://www.w3.org/2000/svg"/>'], 'face.svg', { type: 'image/svg+xml' }));
        if (!good.png) return { good };
        const bytes = Uint8Array.from(atob(good.png), (ch) => ch.charCodeAt(0));
        const kept = await createImageBitmap(new Blob([bytes], { type: 'image/png' }));
        const check = document.createElement('canvas');
        check.width = kept.width;
        check.height = kept.height;
        const k = check.getContext('2d');
        k.drawImage(kept, 0, 0);
        const at = (x, y) => Array.from(k.getImageData(x, y, 1, 1).data.slice(0, 3));
        return {
          png: Array.from(bytes.slice(1, 4)).map((b) => String.fromCharCode(b)).join(''),
          size: [kept.width, kept.height],
          left: at(100, 192),
          right: at(412, 192),
          problems: [notes.problem, cut.problem, svg.problem],
        };
      });
      assert.equal(seen.png, 'PNG', JSON.stringify(seen));
      assert.deepEqual(seen.size, [512, 384]);
      assert.ok(Math.abs(seen.left[0] - 200) < 20 && seen.left[1] < 60 && Math.abs(seen.left[2] - 30) < 20, `left ${seen.left}`);
      assert.ok(Math.abs(seen.right[0] - 30) < 20 && seen.right[1] < 60 && Math.abs(seen.right[2] - 200) < 20, `right ${seen.right}`);
      assert.deepEqual(seen.problems, ['photo_not_an_image', 'photo_broken', 'photo_not_an_image']);
      assert.deepEqual(await tab.problems(), []);
    });

    test('a sideways phone and a laptop zoomed to 200 %: the page lays out play itself, readable, without sideways scrolling', async (t) => {
      const server = await serve();
      const tab = await browser.open(`${server.url}index.html`);
      await waitScreen(tab, 'menu', START_MS);
      await tab.press('Enter');
      await waitView(tab, isStudy, 'the study screen');
      const layouts = [
        { name: 'sideways phone', width: 844, height: 390 },
        { name: 'laptop at 200 %', width: 683, height: 384 },
      ];
      const look = async (screen) => {
        for (const l of layouts) {
          await tab.resize(l.width, l.height);
          await until(
            tab,
            (size) => window.innerWidth === size.width && document.documentElement.dataset.layout === 'column' && size,
            l,
            `the page's own layout at ${l.width}x${l.height}`,
          );
          // The page lays out in the frame after the resize.
          await settle(tab);
          const m = await tab.run(layoutNow);
          assert.deepEqual(m.viewport, { width: l.width, height: l.height });
          t.diagnostic(`${l.name}, ${checkLayout(m, `${screen} on the ${l.name} in ${engine.name}`, screen)}`);
          await shot(engine, tab, `${screen}-${l.width}x${l.height}`);
        }
      };
      await look('study');
      await tab.press('Space');
      await waitView(tab, isTrial, 'the first trial');
      await look('trial');
      await tab.resize(VIEWPORT.width, VIEWPORT.height);
      assert.deepEqual(await tab.problems(), []);
    });

    test('after one visit a reload with the server gone starts the game from what the browser kept', async (t) => {
      const server = await serve();
      const tab = await browser.open(`${server.url}index.html`);
      await waitScreen(tab, 'menu', START_MS);
      const has = await features(tab);
      if (!has.serviceWorker) {
        t.diagnostic(`${engine.name} has no service worker here: the game needs the network each time`);
        assert.equal(await tab.run(() => document.documentElement.dataset.offline || ''), '');
        return;
      }
      await until(tab, () => document.documentElement.dataset.offline === 'ready', undefined, 'the build kept', START_MS);
      await server.close();
      servers.splice(servers.indexOf(server), 1);
      await tab.reload();
      const { study } = await startToTrial(tab);
      assert.ok(study.blocks.some((b) => FACTS.has(b.text)), 'the fact, offline');
      assert.deepEqual(await tab.problems(), []);
    });

    test('a second tab offers to take over; taking over leaves one stopped row, the same in both tabs', async (t) => {
      const server = await serve();
      const url = `${server.url}index.html`;
      const one = await browser.open(url);
      const { trial } = await startToTrial(one);
      await answerRight(one, trial, 'key');
      const two = await browser.open(url);
      await waitScreen(two, 'menu', START_MS);
      const has = await features(two);
      if (!has.locks) {
        // Without Web Locks every tab plays, each keeping its own rows.
        t.diagnostic(`${engine.name} has no Web Locks: both tabs play, neither is covered`);
        assert.equal(await two.run(() => document.documentElement.dataset.elsewhere || ''), '');
        return;
      }
      await until(two, () => document.documentElement.dataset.elsewhere === 'yes', undefined, 'the cover in tab two');
      assert.equal(await two.run(() => document.activeElement.id), 'play-here');
      await settle(two);
      await two.press('Enter');
      await until(two, () => !document.documentElement.dataset.elsewhere, undefined, 'tab two plays');
      await until(one, () => document.documentElement.dataset.elsewhere === 'yes', undefined, 'the cover in tab one');
      await saved(one);
      await until(
        two,
        (p) => {
          try {
            return FS.readFile(p).length > 0;
          } catch (e) {
            return false;
          }
        },
        LOG_PATH,
        'the row in tab two',
      );
      const expected = [['stopped', 1, 0, 1]];
      assert.deepEqual(await fileCounts(two), expected, "tab two's file");
      assert.deepEqual(await fileCounts(one), expected, "tab one's file");
      const a = Buffer.from(await logBytes(one));
      const b = Buffer.from(await logBytes(two));
      assert.deepEqual(a, b, 'one version of the row');
      assert.equal((await storedRows(two)).length, 1);
      await assertPiecesAgree(two);
      assert.deepEqual(await one.problems(), []);
      assert.deepEqual(await two.problems(), []);
      await two.close();
    });

    test('what the engine lacks degrades as the page intends', async (t) => {
      const server = await serve();
      const tab = await browser.open(`${server.url}index.html`);
      await waitScreen(tab, 'menu', START_MS);
      const has = await features(tab);
      const korean = has.voices.some((lang) => /^ko(?:$|[-_])/i.test(lang));
      const lacks = [
        !has.locks && 'Web Locks (every tab plays)',
        !korean && 'a Korean voice (no read-aloud; 설정 says so)',
        !has.persist && 'persistent storage (the progress view asks for downloads)',
        !has.serviceWorker && 'a service worker (no offline play)',
        !has.broadcast && 'BroadcastChannel (tabs learn of rows on their next look)',
      ].filter(Boolean);
      t.diagnostic(`${engine.name} lacks: ${lacks.length ? lacks.join('; ') : 'nothing the page uses'}`);
      const shown = await until(
        tab,
        () => {
          const toggle = document.getElementById('read-aloud');
          const none = document.getElementById('read-aloud-none');
          return toggle.hidden && none.hidden ? null : { toggle: !toggle.hidden, none: !none.hidden };
        },
        undefined,
        'the read-aloud choice or its note',
      ).catch(() => ({ toggle: false, none: false }));
      // A voice in Korean: the choice; none: the note, or nothing while the
      // engine has not said which voices it has.
      if (korean) assert.deepEqual(shown, { toggle: true, none: false });
      else assert.equal(shown.toggle, false, 'no read-aloud choice without a Korean voice');
      // The progress view, from the caregiver's area, says whether the records are kept for good.
      await enterArea(tab);
      await tab.run(() => document.getElementById('progress-open').click());
      const line = await until(
        tab,
        () => {
          const el = document.getElementById('progress-unkept');
          return el.hidden ? null : { text: el.textContent, kept: el.dataset.kept };
        },
        undefined,
        'the storage line',
      );
      if (!has.persisted) assert.equal(line.kept, 'no', `without persistence: "${line.text}"`);
      assert.deepEqual(await tab.problems(), []);
    });
  });
}

