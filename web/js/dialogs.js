// The game's dialogs and the page's keys: fills the dialog from the payload,
// moves the focus on each new screen, and relays menu and dialog keys to the game.
//
// The game hears keys only while the canvas has the focus (SDL is told to
// listen there). Page controls handle their own keys, so one press never acts twice.
import { ACTION, SCREEN, screenKey } from './payload.js';
import { fillList, onDraw, queueAction } from './overlay.js';
import { $, currentScreen, focusOn, moveFocus, page, plainKey, settleFocus, trapTab } from './shell.js';

function renderModal(v) {
  $('modal-veil').hidden = !v.modalVisible;
  if (!v.modalVisible) return;
  $('modal-kicker').textContent = v.modalKicker;
  $('modal-kicker').hidden = !v.modalKicker;
  $('modal-title').textContent = v.modalTitle;
  $('modal-body').textContent = v.modalBody;
  fillList($('modal-lines'), v.modalLines);
  for (const [button, action, label] of [
    [$('modal-primary'), v.primaryAction, v.primaryLabel],
    [$('modal-secondary'), v.secondaryAction, v.secondaryLabel],
  ]) {
    button.dataset.action = action;
    button.textContent = label;
    button.hidden = !action || !label;
  }
}

let lastScreenKey = '';

// A new screen decides where the keyboard is: the dialog's first button,
// the start button, or the canvas while a level is played.
function placeFocus(next) {
  const screen = currentScreen();
  const key = screenKey(screen, next);
  if (key !== lastScreenKey) {
    lastScreenKey = key;
    const primary = $('modal-primary');
    if (screen === SCREEN.DIALOG) {
      page.wantCanvasFocus = false;
      focusOn(!primary.hidden ? primary : $('modal-secondary'));
    } else if (screen === SCREEN.MENU) {
      page.wantCanvasFocus = false;
      if (!page.progressOpen && !$('menu').contains(document.activeElement)) focusOn($('start'));
    } else if (screen === SCREEN.PLAY) {
      page.wantCanvasFocus = false;
      focusOn($('canvas'));
    }
  }
  settleFocus();
}

function keyEvent(type, { key, code, keyCode }) {
  const event = new KeyboardEvent(type, { key, code, keyCode, which: keyCode, bubbles: true, cancelable: true });
  // Older engines ignore keyCode in the initialiser; SDL reads it.
  if (event.keyCode !== keyCode) {
    Object.defineProperty(event, 'keyCode', { get: () => keyCode });
    Object.defineProperty(event, 'which', { get: () => keyCode });
  }
  return event;
}

function sendKeyToGame(key, code, keyCode) {
  const canvas = $('canvas');
  for (const type of ['keydown', 'keyup']) canvas.dispatchEvent(keyEvent(type, { key, code, keyCode }));
}

// The guide opens as the I key opens it: the game has no page action for
// it, so the page presses the key where the game listens.
function openGuide() {
  sendKeyToGame('i', 'KeyI', 73);
}

function isGuideKey(event) {
  return event.code === 'KeyI' || event.key === 'i' || event.key === 'I';
}

// The game must see each key go down and up on the canvas. A key that
// moves the focus away (Escape to the start screen) is released elsewhere:
// the canvas gets that release when it loses the focus, or the game would
// take the next press of the key for a held one. A key held down while the
// focus arrives (Enter on the start button) repeats into the canvas: those
// repeats are not new presses, and the game must not see them as such.
// Installed before the game loads, so these run ahead of SDL's own listeners.
function relayCanvasKeys(canvas) {
  const heldOnCanvas = new Map();
  canvas.addEventListener('keydown', (event) => {
    if (event.repeat && !heldOnCanvas.has(event.code)) {
      event.stopImmediatePropagation();
      event.preventDefault();
      return;
    }
    heldOnCanvas.set(event.code, { key: event.key, code: event.code, keyCode: event.keyCode });
  });
  canvas.addEventListener('keyup', (event) => {
    heldOnCanvas.delete(event.code);
  });
  canvas.addEventListener('blur', () => {
    for (const key of Array.from(heldOnCanvas.values())) canvas.dispatchEvent(keyEvent('keyup', key));
    heldOnCanvas.clear();
  });
}

export function installDialogs() {
  const canvas = $('canvas');
  const menu = $('menu');
  const modal = $('modal');
  const modalPrimary = $('modal-primary');
  const modalSecondary = $('modal-secondary');

  onDraw({ before: (previous, next) => renderModal(next), after: (previous, next) => placeFocus(next) });

  $('start').addEventListener('click', () => queueAction(ACTION.START));
  $('guide').addEventListener('click', openGuide);
  for (const button of [modalPrimary, modalSecondary]) {
    button.addEventListener('click', () => queueAction(button.dataset.action));
  }

  relayCanvasKeys(canvas);

  // The start screen keeps the game's keys: I opens the guide, and with
  // nothing focused Enter and Space start, as on the canvas.
  document.addEventListener('keydown', (event) => {
    if (currentScreen() !== SCREEN.MENU || page.progressOpen || !plainKey(event)) return;
    const onPage = event.target === document.body || event.target === document.documentElement;
    if (!onPage && !menu.contains(event.target)) return;
    if (isGuideKey(event)) {
      event.preventDefault();
      if (!event.repeat) openGuide();
    } else if (event.key === 'ArrowDown' || event.key === 'ArrowRight') {
      event.preventDefault();
      moveFocus(menu, 1);
    } else if (event.key === 'ArrowUp' || event.key === 'ArrowLeft') {
      event.preventDefault();
      moveFocus(menu, -1);
    } else if (onPage && (event.key === 'Enter' || event.key === ' ')) {
      event.preventDefault();
      if (!event.repeat) queueAction(ACTION.START);
    }
  });

  // During play a key pressed with the focus astray brings it back to the game.
  document.addEventListener('keydown', (event) => {
    if (currentScreen() !== SCREEN.PLAY || page.progressOpen) return;
    if (event.target === document.body || event.target === document.documentElement) focusOn(canvas);
  });

  $('modal-veil').addEventListener('keydown', (event) => {
    if (!page.view || !page.view.modalVisible) return;
    if (event.key === 'Tab') {
      trapTab(event, modal);
    } else if (event.key === 'Escape' && plainKey(event)) {
      event.preventDefault();
      // A dialog whose only way on is its one button closes with Escape.
      if (modalSecondary.hidden && !modalPrimary.hidden) queueAction(modalPrimary.dataset.action);
    } else if (plainKey(event) && (event.key === 'ArrowRight' || event.key === 'ArrowDown')) {
      event.preventDefault();
      moveFocus(modal, 1);
    } else if (plainKey(event) && (event.key === 'ArrowLeft' || event.key === 'ArrowUp')) {
      event.preventDefault();
      moveFocus(modal, -1);
    }
  });

  // A press beside the canvas during play gives the keyboard back to the game.
  document.addEventListener('pointerdown', (event) => {
    if (currentScreen() !== SCREEN.PLAY || page.progressOpen) return;
    if (event.target instanceof Element && event.target.closest('button')) return;
    focusOn(canvas);
  });
}
