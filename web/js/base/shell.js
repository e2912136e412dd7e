// What every part of the page shares: the page's own state beside the payload,
// which screen is up, and the focus and inert helpers that keep keys in place.
import { SCREEN, screenOf } from './payload.js';

export const $ = (id) => document.getElementById(id);

// view: the last payload as read; failed: the game could not start;
// progressOpen: the progress view covers the menu; settingsOpen: the
// player's settings do; quitOpen: the page asks
// whether to stop; wantCanvasFocus: the game asked for the keyboard and gets
// it once play is on screen; column: the page lays the play screen out itself
// (a phone held upright) instead of drawing over the canvas; elsewhere: the
// game is played in another tab and this one is covered.
export const page = {
  view: null,
  failed: false,
  progressOpen: false,
  settingsOpen: false,
  // caregiverOpen: the caregiver's area covers the menu.
  caregiverOpen: false,
  quitOpen: false,
  wantCanvasFocus: false,
  column: false,
  elsewhere: false,
  // s: CSS pixels per canvas pixel; u: the readable scale of page text;
  // hs: the heads-up bar's.
  scale: { s: 1, u: 1, hs: 1 },
};

// Where the keyboard goes during play: the canvas, or in the column layout
// the page's own first control (the canvas is out of sight there).
const playFocus = { target: () => document.getElementById('canvas') };

export function setPlayFocusTarget(target) {
  playFocus.target = target;
}

export function playFocusTarget() {
  return playFocus.target();
}

export function currentScreen() {
  return screenOf(page.view, page.failed);
}

export function gameFs() {
  return typeof FS === 'object' && FS ? FS : null;
}

export function focusOn(element) {
  if (!element || element.hidden) return;
  try {
    element.focus({ preventScroll: true });
  } catch (e) {
    // an element that cannot take the focus keeps the old one
  }
}

export function setInert(element, on) {
  element.inert = on;
  element.toggleAttribute('inert', on);
}

function visibleButtons(container, selector = 'button') {
  return Array.from(container.querySelectorAll(selector)).filter(
    (b) => !b.hidden && b.getClientRects().length > 0 && !b.disabled,
  );
}

// The browser's local storage, or null where it is switched off (reading
// it then throws).
export function localStore() {
  try {
    return window.localStorage || null;
  } catch (e) {
    return null;
  }
}

// Arrow keys move between the buttons of a menu or dialog, as Tab does.
export function moveFocus(container, step) {
  const buttons = visibleButtons(container);
  if (!buttons.length) return;
  const at = buttons.indexOf(document.activeElement);
  const next = at < 0 ? 0 : (at + step + buttons.length) % buttons.length;
  focusOn(buttons[next]);
}

// Tab and Shift+Tab stay inside an open dialog; a form names its own stops.
export function trapTab(event, container, stops = 'button, a[href], [tabindex="0"]') {
  const buttons = visibleButtons(container, stops);
  if (!buttons.length) {
    event.preventDefault();
    return;
  }
  const first = buttons[0];
  const last = buttons[buttons.length - 1];
  const inside = container.contains(document.activeElement);
  if (event.shiftKey && (!inside || document.activeElement === first)) {
    event.preventDefault();
    focusOn(last);
  } else if (!event.shiftKey && (!inside || document.activeElement === last)) {
    event.preventDefault();
    focusOn(first);
  }
}

export function keyEvent(type, { key, code, keyCode }) {
  const event = new KeyboardEvent(type, { key, code, keyCode, which: keyCode, bubbles: true, cancelable: true });
  // Older engines ignore keyCode in the initialiser; SDL reads it.
  if (event.keyCode !== keyCode) {
    Object.defineProperty(event, 'keyCode', { get: () => keyCode });
    Object.defineProperty(event, 'which', { get: () => keyCode });
  }
  return event;
}

// The game hears a key as if pressed on the canvas, where SDL listens.
export function sendKeyToGame(key, code, keyCode) {
  const canvas = $('canvas');
  for (const type of ['keydown', 'keyup']) canvas.dispatchEvent(keyEvent(type, { key, code, keyCode }));
}

export function plainKey(event) {
  return !event.ctrlKey && !event.altKey && !event.metaKey;
}

// Only what is on top takes pointer and keys: the game's dialog, the progress
// view or the failure cover shut everything beneath them.
export function updateInert() {
  const screen = currentScreen();
  const covered =
    screen === SCREEN.DIALOG ||
    page.progressOpen ||
    page.settingsOpen ||
    page.caregiverOpen ||
    page.quitOpen ||
    page.failed ||
    page.elsewhere;
  setInert($('frame'), screen !== SCREEN.PLAY || covered || page.column);
  setInert($('column'), screen !== SCREEN.PLAY || covered || !page.column);
  setInert($('hud'), covered);
  const menuTitle = $('menu-title');
  for (const child of $('menu').children) {
    if (child !== menuTitle) setInert(child, covered || screen !== SCREEN.MENU);
  }
  setInert($('modal-veil'), page.progressOpen || page.settingsOpen || page.caregiverOpen || page.quitOpen || page.failed || page.elsewhere);
  setInert($('progress-veil'), page.failed || page.elsewhere);
  setInert($('settings-veil'), page.failed || page.elsewhere);
  setInert($('caregiver-veil'), page.failed || page.elsewhere);
}

export function settleFocus() {
  if (!page.wantCanvasFocus || currentScreen() !== SCREEN.PLAY || page.progressOpen || page.quitOpen) return;
  page.wantCanvasFocus = false;
  focusOn(playFocusTarget());
}

// ------------------------------------------------- the game's own values

// What the page needs of the game before the game's code has loaded: the
// canvas's size, the top bar's place and the log's folder and files
// ({canvas, topBar, log}). The web build writes them from the game's own code
// into game-facts.js, which page.js hands over before any part runs; the
// game's pageFacts() carries the same once it has loaded.
let startFacts = null;

export function useStartFacts(facts) {
  startFacts = facts;
  const { width, height } = facts.canvas;
  const root = document.documentElement.style;
  root.setProperty('--canvas-w', width + 'px');
  root.setProperty('--canvas-h', height + 'px');
  root.setProperty('--canvas-aspect', String(width / height));
}

export function gameStartFacts() {
  return startFacts;
}

// ------------------------------------------------------ the press guard

let facts = null;

// The game's numbers the page needs beyond the payload (its bridge's
// pageFacts): the press guard in frames, its frame rate, the board's top and
// the style of an option label ({paddingX, lineHeight}).
// null until the game's code is loaded.
export function gameFacts() {
  if (facts) return facts;
  const bridge = sessionBridge();
  if (!bridge || typeof bridge.pageFacts !== 'function') return null;
  try {
    const read = JSON.parse(bridge.pageFacts());
    const option = read.optionBlock;
    if (
      Number.isFinite(read.pressGuardFrames) &&
      read.framesPerSecond > 0 &&
      Number.isFinite(read.boardTop) &&
      option &&
      Number.isFinite(option.paddingX) &&
      Number.isFinite(option.lineHeight)
    ) {
      facts = Object.freeze(read);
    }
  } catch (e) {
    // asked again next time
  }
  return facts;
}

// The game's own guard: a press within its first frames of a new screen was
// meant for the screen before (the second tap of a double tap must not choose
// for the player). The page's dialogs keep the same frames, at the game's rate.
function guardMs() {
  const f = gameFacts();
  return f ? (f.pressGuardFrames * 1000) / f.framesPerSecond : 0;
}

const shownAt = new WeakMap();

// Called when a dialog (or the start screen) appears. <… data-armed="yes">
// tells when its buttons take presses.
export function armDialog(container) {
  const at = performance.now();
  shownAt.set(container, at);
  container.dataset.armed = 'no';
  setTimeout(() => {
    if (shownAt.get(container) === at) container.dataset.armed = 'yes';
  }, guardMs());
}

export function dialogArmed(container) {
  const at = shownAt.get(container);
  return at === undefined || performance.now() - at >= guardMs();
}

// ----------------------------------------------------- device wording

// A device with touch alone hears of touching, never of keys.
const TOUCH_ONLY_QUERY = '(hover: none) and (pointer: coarse)';

export function touchOnly() {
  try {
    return window.matchMedia(TOUCH_ONLY_QUERY).matches;
  } catch (e) {
    return false;
  }
}

export function onTouchOnlyChange(listener) {
  try {
    const query = window.matchMedia(TOUCH_ONLY_QUERY);
    if (typeof query.addEventListener === 'function') query.addEventListener('change', listener);
  } catch (e) {
    // the wording stays as first chosen
  }
}

// `promise`, or `fallback` once `ms` have passed without it settling.
export function withPatience(promise, ms, fallback) {
  return Promise.race([promise, new Promise((resolve) => setTimeout(() => resolve(fallback), ms))]);
}

// The game's handle on its session (Module.hwirodamSession), installed as
// the game's code loads: null before then.
export function sessionBridge() {
  const api = window.Module && window.Module.hwirodamSession;
  return api && typeof api.header === 'function' && typeof api.checkpoint === 'function' ? api : null;
}

// Hands a file to the browser's downloads.
export function offerDownload(blob, name) {
  const url = URL.createObjectURL(blob);
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  link.hidden = true;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 60000);
}

// One line under the menu buttons for what a menu button just did.
export function say(message) {
  $('menu-status').textContent = message;
}
