// What every part of the page shares: the page's own state beside the payload,
// which screen is up, and the focus and inert helpers that keep keys in place.
import { SCREEN, screenOf } from './payload.js';

export const $ = (id) => document.getElementById(id);

// view: the last payload as read; failed: the game could not start;
// progressOpen: the progress view covers the menu; wantCanvasFocus: the game
// asked for the keyboard and gets it once play is on screen; elsewhere: the
// game is played in another tab and this one is covered.
export const page = { view: null, failed: false, progressOpen: false, wantCanvasFocus: false, elsewhere: false };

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

// Arrow keys move between the buttons of a menu or dialog, as Tab does.
export function moveFocus(container, step) {
  const buttons = visibleButtons(container);
  if (!buttons.length) return;
  const at = buttons.indexOf(document.activeElement);
  const next = at < 0 ? 0 : (at + step + buttons.length) % buttons.length;
  focusOn(buttons[next]);
}

// Tab and Shift+Tab stay inside an open dialog.
export function trapTab(event, container) {
  const buttons = visibleButtons(container, 'button, [tabindex="0"]');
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

export function plainKey(event) {
  return !event.ctrlKey && !event.altKey && !event.metaKey;
}

// Only what is on top takes pointer and keys: the game's dialog, the progress
// view or the failure cover shut everything beneath them.
export function updateInert() {
  const screen = currentScreen();
  const covered = screen === SCREEN.DIALOG || page.progressOpen || page.failed || page.elsewhere;
  setInert($('frame'), screen !== SCREEN.PLAY || covered);
  setInert($('hud'), covered);
  const menuTitle = $('menu-title');
  for (const child of $('menu').children) {
    if (child !== menuTitle) setInert(child, covered || screen !== SCREEN.MENU);
  }
  setInert($('modal-veil'), page.progressOpen || page.failed || page.elsewhere);
  setInert($('progress-veil'), page.failed || page.elsewhere);
}

export function settleFocus() {
  if (!page.wantCanvasFocus || currentScreen() !== SCREEN.PLAY || page.progressOpen) return;
  page.wantCanvasFocus = false;
  focusOn($('canvas'));
}

// One line under the menu buttons for what a menu button just did.
export function say(message) {
  $('menu-status').textContent = message;
}
