// Playing the browser build from a test: what the page shows, the right
// answers from the game's own content tables, and one level played by
// keyboard, mouse or touch.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before } from 'node:test';
import { REPO_ROOT, WEB_DIR, animationFrames, launchChromium, recordProblems, startStaticServer } from './support.mjs';

export const START_TIMEOUT_MS = 60_000;
export const STEP_TIMEOUT_MS = 15_000;
// The game ignores presses in the first 30 frames of a new screen, and the
// page's dialogs in their first half second: a driver waits both out, with
// room to spare, before it presses (a busy machine draws fewer frames).
export const SETTLE_MS = 700;
const SETTLE_FRAMES = 40;
export const TABLET = { width: 1024, height: 768 };
export const SCREENSHOT_DIR = path.join(REPO_ROOT, 'build', 'screenshots', 'web');
export const LOG_PATH = '/session_logs/velnor_33_spaced_retrieval_sessions.csv';
export const DESKTOP = { width: 1440, height: 900 };
export const PHONE = { width: 390, height: 844 };
export const PHONE_LANDSCAPE = { width: 844, height: 390 };

// Question → right answer, read from the game's content tables: a fact is
// {fact, question, answer, {wrong...}}, a filler {question, answer, {wrong...}}.
export function answerTable() {
  const source = fs.readFileSync(path.join(REPO_ROOT, 'spaced_retrieval', 'constants.cpp'), 'utf8');
  const table = new Map();
  for (const m of source.matchAll(/\{\s*"[^"]+",\s*"([^"]+)",\s*"([^"]+)",\s*\{/g)) table.set(m[1], m[2]);
  const facts = table.size;
  for (const m of source.matchAll(/\{\s*"([^"]+)",\s*"([^"]+)",\s*\{/g)) table.set(m[1], m[2]);
  assert.ok(facts >= 1 && table.size > facts, 'content tables found in constants.cpp');
  return table;
}

const ANSWERS = answerTable();

export function assertBuilt() {
  for (const name of ['index.html', 'page.js', 'page.css', 'hwirodam.js', 'hwirodam.wasm', 'hwirodam.data']) {
    assert.ok(fs.existsSync(path.join(WEB_DIR, name)), `${WEB_DIR}/${name} is missing: run make web`);
  }
}

// One Chromium and one static server per test file.
export async function startRig() {
  assertBuilt();
  const server = await startStaticServer(WEB_DIR);
  const browser = await launchChromium();
  return {
    server,
    browser,
    async close() {
      await browser.close();
      await server.close();
    },
  };
}

// One rig for a whole test file: filled in before its first test, closed
// after its last. The object stays the same, so tests may hold it from the start.
export function sharedRig() {
  const rig = {};
  before(async () => {
    Object.assign(rig, await startRig());
  });
  after(async () => {
    await rig.close?.();
  });
  return rig;
}

// A fresh context (own storage) with one page on the game.
export async function openGame(rig, { viewport = DESKTOP, hasTouch = false, initScript, waitFor = 'menu', reducedMotion, deviceScaleFactor } = {}) {
  const context = await rig.browser.newContext({ viewport, hasTouch, acceptDownloads: true, reducedMotion, deviceScaleFactor });
  if (initScript) await context.addInitScript(initScript);
  const page = await context.newPage();
  const recorded = recordProblems(page);
  // The page in front has the focus (and :focus styles) even after other pages closed.
  await page.bringToFront();
  const response = await page.goto(`${rig.server.url}index.html`, { waitUntil: 'load' });
  assert.equal(response.status(), 200);
  if (waitFor) await waitForScreen(page, waitFor, START_TIMEOUT_MS);
  return { context, page, ...recorded };
}

// What the page shows now, read from its DOM: run inside the page (by any
// engine's driver), so it uses nothing from around it.
export function screenState() {
  const visible = (el) => Boolean(el) && !el.hidden && el.getClientRects().length > 0;
  const texts = (sel) => Array.from(document.querySelectorAll(sel)).map((n) => n.textContent);
  const blocks = Array.from(document.querySelectorAll('#blocks .block')).map((n) => ({
    text: n.textContent,
    option: n.style.paddingLeft === '14px' && n.style.lineHeight === '1.15',
  }));
  return {
    screen: document.documentElement.dataset.screen || '',
    blocks,
    left: texts('#hud .hud-left li'),
    right: texts('#hud .hud-right li'),
    center: document.querySelector('#hud .hud-center').textContent,
    hud: visible(document.getElementById('hud')),
    toast: document.getElementById('toast').textContent,
    kicker: document.getElementById('modal-kicker').textContent,
    title: visible(document.getElementById('modal')) ? document.getElementById('modal-title').textContent : '',
    lines: texts('#modal-lines li'),
    active: document.activeElement ? document.activeElement.id : '',
    layout: document.documentElement.dataset.layout || '',
    columnOptions: Array.from(document.querySelectorAll('#column-options button .col-label')).map((n) => n.textContent),
  };
}

export function readScreen(page) {
  return page.evaluate(screenState);
}

// Until a press on what is on screen now counts.
export async function settle(page) {
  await Promise.all([page.waitForTimeout(SETTLE_MS), animationFrames(page, SETTLE_FRAMES)]);
}

// Waits for a screen; a start screen or dialog also until its buttons take
// presses, and every screen until the game takes them too.
export async function waitForScreen(page, screen, timeout = STEP_TIMEOUT_MS) {
  await page.waitForFunction((s) => document.documentElement.dataset.screen === s, screen, { timeout });
  const holder = { menu: '#menu', dialog: '#modal' }[screen];
  if (holder) await page.waitForSelector(`${holder}[data-armed="yes"]`, { state: 'attached', timeout });
  await settle(page);
}

export function isStudy(view) {
  return view.screen === 'play' && view.blocks.length > 0 && !view.blocks.some((b) => b.option);
}

export function isTrial(view) {
  return view.screen === 'play' && view.blocks.filter((b) => b.option).length === 4 && view.toast === '';
}

// Returns the page's screen as soon as the predicate accepts it: for what
// lasts only a moment (the toast).
export async function seeView(page, predicate, what, timeout = STEP_TIMEOUT_MS) {
  const until = Date.now() + timeout;
  for (;;) {
    const view = await readScreen(page);
    if (predicate(view)) return view;
    if (Date.now() > until) assert.fail(`waited for ${what}; the page shows ${JSON.stringify(view)}`);
    await page.waitForTimeout(25);
  }
}

// Waits until the page shows a screen the predicate accepts and it has stood
// long enough for a press to count, and returns it.
export async function waitForView(page, predicate, what, timeout = STEP_TIMEOUT_MS) {
  const view = await seeView(page, predicate, what, timeout);
  await settle(page);
  return view;
}

export function rightIndex(view) {
  const prompt = view.blocks.find((b) => !b.option).text;
  const answer = ANSWERS.get(prompt);
  assert.ok(answer, `no answer known for "${prompt}"`);
  const index = view.blocks.filter((b) => b.option).findIndex((b) => b.text === answer);
  assert.ok(index >= 0, `"${answer}" is not among the options of "${prompt}"`);
  return index;
}

export function inColumn(page) {
  return page.evaluate(() => document.documentElement.dataset.layout === 'column');
}

// Centre of the n-th option in page coordinates: its text on the canvas, or
// its own button where the page lays the play screen out itself.
export async function optionCentre(page, index) {
  const target = (await inColumn(page))
    ? page.locator('#column-options button').nth(index)
    : page.locator('#blocks .block').nth(index + 1);
  const box = await target.boundingBox();
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}

async function canvasCentre(page) {
  const box = await page.locator((await inColumn(page)) ? '#column-proceed' : '#canvas').boundingBox();
  return { x: box.x + box.width / 2, y: box.y + box.height * 0.4 };
}

// Presses with one kind of input only: 'keyboard', 'mouse' or 'touch'.
export async function pressOn(page, input, point) {
  if (input === 'mouse') await page.mouse.click(point.x, point.y);
  else if (input === 'touch') await page.touchscreen.tap(point.x, point.y);
  else throw new Error(`no pointer in ${input}`);
}

export async function leaveStudy(page, input) {
  if (input === 'keyboard') await page.keyboard.press('Space');
  else await pressOn(page, input, await canvasCentre(page));
  return waitForView(page, isTrial, 'the first trial');
}

// Answers the trial on screen; `pick` chooses the option (default: right).
export async function answer(page, input, view, pick = rightIndex(view)) {
  const question = view.left[1];
  if (input === 'keyboard') {
    for (let i = 0; i < pick; i++) await page.keyboard.press('ArrowDown');
    await page.keyboard.press('Enter');
  } else {
    await pressOn(page, input, await optionCentre(page, pick));
  }
  const feedback = await seeView(page, (v) => v.toast !== '', 'the feedback toast');
  const next = await waitForView(
    page,
    (v) => v.screen === 'dialog' || (isTrial(v) && v.left[1] !== question),
    'the next trial or the level-complete dialog',
  );
  return { feedback, next };
}

// From the study screen to the level-complete dialog, all answers right.
export async function playLevel(page, input) {
  let view = await waitForView(page, isStudy, 'the study screen');
  view = await leaveStudy(page, input);
  const toasts = [];
  for (let guard = 0; view.screen !== 'dialog'; guard++) {
    assert.ok(guard < 40, 'the level ends');
    const { feedback, next } = await answer(page, input, view);
    toasts.push(feedback.toast);
    view = next;
  }
  await waitForScreen(page, 'dialog');
  return { dialog: await readScreen(page), toasts };
}

// Counts the setState calls the game makes from now on.
export function countSetState(page) {
  return page.evaluate(() => {
    const ui = window.__pavoxGameUi;
    const original = ui.setState;
    window.__setStateCalls = 0;
    ui.setState = function (text) {
      window.__setStateCalls += 1;
      return original.call(this, text);
    };
  });
}

// The caregiver's number the tests choose on first use.
export const CAREGIVER_PIN = '2468';

async function pressInArea(page, selector, touch) {
  await page.waitForSelector('#caregiver[data-armed="yes"]', { state: 'attached' });
  if (touch) await page.tap(selector);
  else await page.click(selector);
}

// Opens the caregiver's area past its number, as a caregiver does: on first
// use the number is chosen (typed twice), afterwards typed once. Resolves on
// the area's list, ready for presses.
export async function enterArea(page, { touch = false } = {}) {
  if (!(await page.locator('#caregiver-veil').isVisible())) {
    await page.waitForSelector('#caregiver-open', { state: 'visible' });
    await page.waitForSelector('#menu[data-armed="yes"]', { state: 'attached' });
    if (touch) await page.tap('#caregiver-open');
    else await page.click('#caregiver-open');
    await page.waitForSelector('#caregiver-veil', { state: 'visible' });
  }
  for (let i = 0; i < 2 && (await page.evaluate(() => document.getElementById('caregiver').dataset.pane)) === 'gate'; i++) {
    await page.fill('#family-pin', CAREGIVER_PIN);
    await pressInArea(page, '#family-pin-ok', touch);
  }
  await page.waitForSelector('#family-list-pane', { state: 'visible' });
  await page.waitForSelector('#caregiver[data-armed="yes"]', { state: 'attached' });
}

// A press on one of the area's buttons once it takes presses.
export function pressArea(page, selector, { touch = false } = {}) {
  return pressInArea(page, selector, touch);
}

// Back from the area's list to the start screen.
export async function leaveArea(page) {
  await pressInArea(page, '#family-list-pane .family-close', false);
  await page.waitForSelector('#caregiver-veil', { state: 'hidden' });
}

// Opens the progress view from the caregiver's area and waits until its
// buttons take presses.
export async function openProgressView(page, { touch = false } = {}) {
  if (!(await page.locator('#family-list-pane').isVisible())) await enterArea(page, { touch });
  await pressInArea(page, '#progress-open', touch);
  await page.waitForSelector('#progress[data-armed="yes"]', { state: 'visible' });
}

// Closes the progress view by Escape, back to the area, and the area too:
// the start screen again.
export async function closeProgressView(page) {
  await page.keyboard.press('Escape');
  await page.waitForSelector('#progress-veil', { state: 'hidden' });
  await page.waitForSelector('#family-list-pane', { state: 'visible' });
  await page.keyboard.press('Escape');
  await page.waitForSelector('#caregiver-veil', { state: 'hidden' });
}

// A download from the caregiver's area (#download or #download-excel): its
// bytes, and what the area's status line says of it.
export async function downloadFromArea(page, selector = '#download') {
  if (!(await page.locator('#family-list-pane').isVisible())) await enterArea(page);
  await page.waitForSelector('#caregiver[data-armed="yes"]', { state: 'attached' });
  const [download] = await Promise.all([page.waitForEvent('download'), page.click(selector)]);
  const bytes = [...fs.readFileSync(await download.path())];
  await page.waitForFunction(() => document.getElementById('caregiver-status').textContent !== '');
  return { bytes, name: download.suggestedFilename(), said: await page.locator('#caregiver-status').textContent() };
}

export function gameLogBytes(page) {
  return page.evaluate((p) => {
    try {
      return Array.from(FS.readFile(p));
    } catch (e) {
      return null;
    }
  }, LOG_PATH);
}

export async function screenshot(page, name) {
  fs.mkdirSync(SCREENSHOT_DIR, { recursive: true });
  await page.screenshot({ path: path.join(SCREENSHOT_DIR, `${name}.png`) });
}

// The caregiver area's status line once it says `expected` (a download
// first reads the shared store), or as it stands after a while.
export async function areaStatus(page, expected, timeout = 10_000) {
  await page
    .waitForFunction((t) => document.getElementById('caregiver-status').textContent === t, expected, { timeout })
    .catch(() => {});
  return page.locator('#caregiver-status').textContent();
}

// The start screen's status line once it says `expected` (a download first
// reads the shared store, so its word comes a moment after the click), or as
// it stands after a while; the caller asserts on it.
export async function menuStatus(page, expected, timeout = 10_000) {
  await page
    .waitForFunction((t) => document.getElementById('menu-status').textContent === t, expected, { timeout })
    .catch(() => {});
  return page.locator('#menu-status').textContent();
}
