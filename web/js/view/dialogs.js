// The game's dialogs and the page's keys: fills the dialog from the payload,
// moves the focus on each new screen, and relays menu and dialog keys to the game.
//
// The game hears keys only while the canvas has the focus (SDL is told to
// listen there). Page controls handle their own keys, so one press never acts twice.
import { ACTION, SCREEN, screenKey } from '../base/payload.js';
import { documentOf, isDocument, mentionsResearch } from './guide.js';
import { fillList, onDraw, queueAction } from './overlay.js';
import {
  $,
  armDialog,
  currentScreen,
  dialogArmed,
  focusOn,
  keyEvent,
  moveFocus,
  page,
  plainKey,
  playFocusTarget,
  sendKeyToGame,
  settleFocus,
  trapTab,
} from '../base/shell.js';

// The guide's text as headings, paragraphs and lists in a scrolling region.
function fillDocument(region, lines) {
  region.replaceChildren(
    ...documentOf(lines).map((part) => {
      if (part.type === 'list') {
        const list = document.createElement('ul');
        list.append(
          ...part.items.map((text) => {
            const item = document.createElement('li');
            item.textContent = text;
            return item;
          }),
        );
        return list;
      }
      const node = document.createElement(part.type === 'heading' ? 'h3' : 'p');
      node.textContent = part.text;
      return node;
    }),
  );
}

const KICKERS = { 'ROUND CLEAR': '단계 마침', COMPLETE: '모두 마침', GUIDE: '안내' };

let drawnLines = '';

function renderModal(v) {
  $('modal-veil').hidden = !v.modalVisible;
  if (!v.modalVisible) return;
  // The payload keeps its English words; the player reads Korean.
  $('modal-kicker').textContent = KICKERS[v.modalKicker] ?? v.modalKicker;
  $('modal-kicker').hidden = !v.modalKicker;
  $('modal-title').textContent = v.modalTitle;
  $('modal-body').textContent = v.modalBody;
  // Result lines (a score) stand out large; a long text (the guide) reads as one.
  const asDocument = isDocument(v.modalLines);
  const key = JSON.stringify([asDocument, v.modalLines]);
  if (key !== drawnLines) {
    drawnLines = key;
    fillList($('modal-lines'), asDocument ? [] : v.modalLines);
    fillDocument($('modal-doc'), asDocument ? v.modalLines : []);
    $('modal-doc').scrollTop = 0;
  }
  $('modal-doc').hidden = !asDocument;
  // Where the family's facts are kept, said in 게임 안내 as the page shows it.
  $('modal-family-note').hidden = !asDocument;
  $('modal').classList.toggle('has-document', asDocument);
  $('modal-research').hidden = !mentionsResearch(v.modalLines);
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
// the start button, or the game while a level is played. A new dialog or
// start screen takes no press in its first half second.
function placeFocus(next) {
  const screen = currentScreen();
  const key = screenKey(screen, next);
  if (key !== lastScreenKey) {
    lastScreenKey = key;
    const primary = $('modal-primary');
    if (screen === SCREEN.DIALOG) {
      page.wantCanvasFocus = false;
      armDialog($('modal'));
      focusOn(!primary.hidden ? primary : $('modal-secondary'));
    } else if (screen === SCREEN.MENU) {
      page.wantCanvasFocus = false;
      armDialog($('menu'));
      // Going on with a saved level comes first, so a press in haste loses nothing.
      const first = [...$('menu').querySelectorAll('.menu-start button')].find((b) => !b.hidden) || $('start');
      if (!page.progressOpen && !page.settingsOpen && !page.caregiverOpen && !$('menu').contains(document.activeElement)) focusOn(first);
    } else if (screen === SCREEN.PLAY) {
      page.wantCanvasFocus = false;
      focusOn(playFocusTarget());
    }
  }
  settleFocus();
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

// In the guide, the up and down keys scroll its text wherever the focus is
// in the dialog, as they scroll the game's own guide; left and right still
// move between its buttons. The text itself scrolls by the browser's keys.
function scrollsDocument(event) {
  const doc = $('modal-doc');
  if (doc.hidden || event.target === doc) return false;
  const line = 48 * page.scale.u;
  const pageStep = Math.max(line, doc.clientHeight - line);
  const by = { ArrowDown: line, ArrowUp: -line, PageDown: pageStep, PageUp: -pageStep }[event.key];
  if (by !== undefined) {
    doc.scrollBy({ top: by });
    return true;
  }
  if (event.key === 'Home' || event.key === 'End') {
    doc.scrollTo({ top: event.key === 'Home' ? 0 : doc.scrollHeight });
    return true;
  }
  return false;
}

export function installDialogs() {
  const canvas = $('canvas');
  const menu = $('menu');
  const modal = $('modal');
  const modalPrimary = $('modal-primary');
  const modalSecondary = $('modal-secondary');

  onDraw({ before: (previous, next) => renderModal(next), after: (previous, next) => placeFocus(next) });

  // The second tap of a double tap on the screen before lands here: ignored.
  $('start').addEventListener('click', () => {
    if (dialogArmed(menu)) queueAction(ACTION.START);
  });
  $('guide').addEventListener('click', () => {
    if (dialogArmed(menu)) openGuide();
  });
  for (const button of [modalPrimary, modalSecondary]) {
    button.addEventListener('click', () => {
      if (dialogArmed(modal)) queueAction(button.dataset.action);
    });
  }

  relayCanvasKeys(canvas);

  // The start screen keeps the game's keys: I opens the guide, and with
  // nothing focused Enter and Space start, as on the canvas.
  document.addEventListener('keydown', (event) => {
    if (currentScreen() !== SCREEN.MENU || page.progressOpen || page.settingsOpen || page.caregiverOpen || !plainKey(event)) return;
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
      if (!event.repeat && dialogArmed(menu)) queueAction(ACTION.START);
    }
  });

  // During play a key pressed with the focus astray brings it back to the game.
  document.addEventListener('keydown', (event) => {
    if (currentScreen() !== SCREEN.PLAY || page.progressOpen || page.quitOpen) return;
    if (event.target === document.body || event.target === document.documentElement) focusOn(playFocusTarget());
  });

  $('modal-veil').addEventListener('keydown', (event) => {
    if (!page.view || !page.view.modalVisible) return;
    if (event.key === 'Tab') {
      trapTab(event, modal);
    } else if (event.key === 'Escape' && plainKey(event)) {
      event.preventDefault();
      // A dialog whose only way on is its one button closes with Escape.
      if (modalSecondary.hidden && !modalPrimary.hidden) queueAction(modalPrimary.dataset.action);
    } else if (plainKey(event) && scrollsDocument(event)) {
      event.preventDefault();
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
    if (currentScreen() !== SCREEN.PLAY || page.progressOpen || page.quitOpen || page.column) return;
    if (event.target instanceof Element && event.target.closest('button, a')) return;
    focusOn(canvas);
  });
}
