// The play screen for a screen reader and the keyboard, in every layout: the
// option the game's focus ring is on is the selected option of the page's
// list (over the canvas, the canvas points at it as its active descendant),
// a new question and the fact to memorise are said once in the live region,
// and Tab leaves the canvas for "그만하기" and comes back.
import { SCREEN, isOptionBlock } from '../base/payload.js';
import { onDraw, onLayout } from './overlay.js';
import { readingOrder } from './column.js';
import { $, currentScreen, page, sessionBridge } from '../base/shell.js';

// The option the game's ring is on, -1 for none (or a game without the word).
function gameFocus() {
  const api = sessionBridge();
  if (!api || typeof api.focus !== 'function') return -1;
  try {
    const at = Number(api.focus());
    return Number.isInteger(at) ? at : -1;
  } catch (e) {
    return -1;
  }
}

let mirrored = null;

// Over the canvas the ring moves by the game's arrow keys, between payloads:
// mirrored when the game says it moved and when a payload comes, never by
// looking each frame.
function mirrorFocus() {
  const canvas = $('canvas');
  const options = Array.from(document.querySelectorAll('#choices [role="option"]'));
  const at = options.length && !page.column ? gameFocus() : -1;
  const key = `${at}/${options.length}/${options[0] ? options[0].id + options[0].textContent : ''}`;
  if (key === mirrored) return;
  mirrored = key;
  options.forEach((o, i) => o.setAttribute('aria-selected', String(i === at)));
  if (at >= 0 && options[at]) canvas.setAttribute('aria-activedescendant', options[at].id);
  else canvas.removeAttribute('aria-activedescendant');
}

// The game's word that its focus ring moved (Module.onGameFocus).
export function focusMoved() {
  if (currentScreen() === SCREEN.PLAY && !page.failed) mirrorFocus();
}

// ------------------------------------------------------------ announcing

let announced = '';

// What a screen reader hears once when a screen comes: the question of a new
// trial, or the fact of a study screen (its texts before the way on).
export function announcement(view) {
  if (!view || !view.hudVisible || view.modalVisible) return { key: '', text: '' };
  const ordered = readingOrder(view.contentBlocks);
  const options = ordered.filter(isOptionBlock);
  const texts = ordered.filter((b) => !isOptionBlock(b) && b.text.trim());
  if (!texts.length) return { key: '', text: '' };
  const said = options.length ? [texts[0]] : texts.length > 1 ? texts.slice(0, -1) : texts;
  const text = said.map((b) => b.text).join(' ');
  // The same question may come again later in the level: its place in the
  // level (the heads-up line) tells the two apart.
  return { key: [view.leftLines.join('|'), options.length, text].join('\n'), text };
}

function announce(view) {
  const { key, text } = announcement(view);
  if (!key) {
    announced = '';
    return;
  }
  if (key === announced) return;
  announced = key;
  const region = $('announce');
  // Emptied first, so that the same words twice are heard twice.
  region.textContent = '';
  requestAnimationFrame(() => {
    if (announced === key) region.textContent = text;
  });
}

export function installChoices() {
  onDraw({
    after: (previous, next) => {
      announce(next);
      mirrored = null;
      mirrorFocus();
    },
  });
  // The column's own list and the canvas's take turns as the window changes.
  onLayout(() => mirrorFocus());
  // Tab is the browser's, not the game's: it takes the keyboard from the
  // canvas to the page's buttons ("그만하기") and back. Installed before the
  // game loads, so this runs ahead of SDL's own listener on the canvas.
  const canvas = $('canvas');
  for (const type of ['keydown', 'keyup']) {
    canvas.addEventListener(type, (event) => {
      if (event.key === 'Tab') event.stopImmediatePropagation();
    });
  }
}
