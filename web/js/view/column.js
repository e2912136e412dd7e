// The play screen on a phone held upright: the prompt, the study texts and the
// four options as the page's own large elements, built from the game's text
// blocks. A press on one reaches the game as a press at the middle of that
// block on the canvas, so the game's own rules for presses still decide
// (one answer, the guard after a new screen, a touch counted once).
import { SCREEN, isOptionBlock } from '../base/payload.js';
import { TOAST_SMALLEST_PX, onDraw, onLayout, pressBlock } from './overlay.js';
import { $, currentScreen, focusOn, moveFocus, page, plainKey, sessionBridge, setPlayFocusTarget } from '../base/shell.js';

// The same texts in reading order, top to bottom.
export function readingOrder(blocks) {
  return blocks
    .map((b, i) => ({ b, i }))
    .sort((p, q) => p.b.y - q.b.y || p.b.x - q.b.x || p.i - q.i)
    .map((p) => p.b);
}

// What the column shows for a screen's blocks: the texts, the options, and on
// a screen without options (memorising) the last line as the way on.
// An option's number and its text, as the column shows them (the preview too).
export function optionParts(index, text) {
  const number = document.createElement('span');
  number.className = 'col-number';
  number.setAttribute('aria-hidden', 'true');
  number.textContent = String(index + 1);
  const label = document.createElement('span');
  label.className = 'col-label';
  label.textContent = text;
  return [number, label];
}

export function columnPlan(blocks) {
  const ordered = readingOrder(blocks);
  const options = ordered.filter(isOptionBlock);
  const texts = ordered.filter((b) => !isOptionBlock(b));
  if (options.length || texts.length < 2) return { texts, options, proceed: null };
  return { texts: texts.slice(0, -1), options, proceed: texts[texts.length - 1] };
}

let drawnKey = '';
let plan = { texts: [], options: [], proceed: null };

function controls() {
  return Array.from($('column').querySelectorAll('button'));
}

function firstControl() {
  return controls()[0] || null;
}

// Where the keyboard starts on a new screen: the first option, or while
// memorising the fact itself, so that a screen reader reads it before the
// way on (one press there would skip it unheard).
function entryPoint() {
  if (!plan.options.length && plan.proceed) return $('column-texts');
  return firstControl();
}

// The option with the keyboard is the list's selected one, and the list's
// one stop for Tab.
function markSelected(button) {
  for (const b of $('column-options').querySelectorAll('button')) {
    b.setAttribute('aria-selected', String(b === button));
    b.tabIndex = b === button ? 0 : -1;
  }
}

function shown() {
  return page.column && currentScreen() === SCREEN.PLAY;
}

// The canvas's text sizes carry over, larger: a phone is read closer than a
// monitor but its canvas is a quarter of the size.
function textNode(tag, block, className) {
  const node = document.createElement(tag);
  node.className = className;
  node.textContent = block.text;
  node.style.setProperty('--fs', String(block.fontSize));
  return node;
}

// A family photo the game drew on the canvas, copied from there: the
// column shows the very pixels the canvas holds, above the texts.
function photoNode(rect) {
  const node = document.createElement('canvas');
  node.id = 'column-photo';
  node.className = 'col-photo';
  node.width = rect.w;
  node.height = rect.h;
  node.setAttribute('role', 'img');
  node.setAttribute('aria-label', '사진');
  const copy = () => {
    const source = $('canvas');
    const context = node.getContext('2d');
    if (source && context) context.drawImage(source, rect.x, rect.y, rect.w, rect.h, 0, 0, rect.w, rect.h);
  };
  copy();
  // The canvas may take this frame's pixels after the page hears of it.
  requestAnimationFrame(copy);
  return node;
}

function build(view) {
  plan = columnPlan(view.contentBlocks);
  const texts = $('column-texts');
  const options = $('column-options');
  texts.replaceChildren(
    ...(view.photoRect ? [photoNode(view.photoRect)] : []),
    ...plan.texts.map((b, i) => {
      const node = textNode('p', b, 'col-text');
      if (i === 0) node.id = 'column-prompt';
      return node;
    }),
  );
  options.replaceChildren(
    ...plan.options.map((b, i) => {
      const button = document.createElement('button');
      button.type = 'button';
      button.className = 'col-option';
      button.dataset.index = String(i);
      button.setAttribute('role', 'option');
      button.setAttribute('aria-selected', String(i === 0));
      button.tabIndex = i === 0 ? 0 : -1;
      button.append(...optionParts(i, b.text));
      button.addEventListener('click', () => pressBlock(b));
      return button;
    }),
  );
  options.hidden = !plan.options.length;
  if (plan.texts.length) options.setAttribute('aria-labelledby', 'column-prompt');
  else options.removeAttribute('aria-labelledby');

  const proceed = $('column-proceed');
  proceed.hidden = !plan.proceed;
  if (plan.proceed) {
    proceed.textContent = plan.proceed.text;
    proceed.style.setProperty('--fs', String(plan.proceed.fontSize));
  }
}

// Shows, hides or rebuilds the column for a view. Runs before the page is laid
// out for that view, and again when the layout itself changes (a phone turned).
function refresh(view) {
  const column = $('column');
  const visible = shown() && Boolean(view);
  column.hidden = !visible;
  if (!visible) {
    drawnKey = '';
    return;
  }
  const key = JSON.stringify([view.contentBlocks.map((b) => [b.text, isOptionBlock(b), b.x, b.y, b.w, b.h]), view.photoRect]);
  if (key === drawnKey) return;
  const active = document.activeElement;
  const hadFocus = !active || active === document.body || column.contains(active) || active.id === 'canvas';
  drawnKey = key;
  build(view);
  column.scrollTop = 0;
  // A new question takes the keyboard to its first option, as the game does.
  if (hadFocus && !page.quitOpen && !page.progressOpen) focusOn(entryPoint());
}

// Room kept beside the toast for 다음 before it has been shown and measured.
const NEXT_ROOM = 180;

const overlaps = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;

// Over the heads-up band above the column (a phone turned sideways), clear
// of its buttons: the question and its options stay readable beside the
// feedback. False where the toast does not fit there.
function placeToastOverHud() {
  const toast = $('toast');
  const hud = $('hud').getBoundingClientRect();
  const bandBottom = $('column').getBoundingClientRect().top;
  const margin = 8;
  const tools = Array.from(document.querySelectorAll('#hud .hud-tools button'))
    .filter((b) => !b.hidden && b.getClientRects().length > 0)
    .map((b) => b.getBoundingClientRect());
  const right = Math.min(window.innerWidth, ...tools.map((t) => t.left)) - margin;
  // 다음 stands beside the toast when the player takes their own time.
  const bridge = sessionBridge();
  const waits = Boolean(bridge && bridge.toastWaits && bridge.toastWaits());
  const nextRoom = waits ? Math.max($('toast-next').offsetWidth, NEXT_ROOM) + margin : 0;
  const width = right - hud.left - margin - nextRoom;
  if (width <= 0) return false;
  toast.style.maxWidth = width + 'px';
  // Its own size first, then the smallest the page reads well at.
  let size = null;
  for (const fontSize of ['', `${TOAST_SMALLEST_PX}px`]) {
    toast.style.fontSize = fontSize;
    const seen = toast.getBoundingClientRect();
    if (seen.width <= width && seen.height <= bandBottom - margin / 2) {
      size = seen;
      break;
    }
  }
  if (!size) {
    toast.style.fontSize = '';
    return false;
  }
  const left = Math.max(hud.left + margin, Math.min((window.innerWidth - size.width) / 2, right - nextRoom - size.width));
  const box = { left, top: Math.max(margin / 2, (bandBottom - size.height) / 2), right: left + size.width };
  box.bottom = box.top + size.height;
  if (tools.some((t) => overlaps(box, t))) {
    toast.style.fontSize = '';
    return false;
  }
  toast.style.left = box.left + 'px';
  toast.style.top = box.top + 'px';
  toast.dataset.place = 'top';
  $('hud').classList.add('toast-over');
  return true;
}

// In the column the toast sits below the options; with no room left there
// above the column over the heads-up band, or else over the question, never
// over an option.
function placeToastInColumn(vh) {
  const toast = $('toast');
  const slot = $('column-slot');
  $('hud').classList.remove('toast-over');
  toast.style.fontSize = '';
  if (!toast.textContent) {
    slot.style.height = '0px';
    return;
  }
  const column = $('column');
  const inner = column.clientWidth - 32;
  toast.style.minHeight = '';
  toast.style.maxWidth = inner + 'px';
  toast.style.width = '';
  const size = toast.getBoundingClientRect();
  slot.style.height = size.height + 'px';
  const at = slot.getBoundingClientRect();
  const left = (window.innerWidth - size.width) / 2;
  if (at.top >= 0 && at.top + size.height <= vh - 4) {
    toast.style.left = left + 'px';
    toast.style.top = at.top + 'px';
    toast.dataset.place = 'below';
    return;
  }
  slot.style.height = '0px';
  if (placeToastOverHud()) return;
  // No room below or above: in the question's panel, which it fills.
  toast.style.maxWidth = inner + 'px';
  const panel = $('column-texts').getBoundingClientRect();
  const firstOption = $('column-options').querySelector('button');
  const limit = firstOption ? firstOption.getBoundingClientRect().top - 6 : vh - 4;
  toast.style.maxWidth = panel.width + 'px';
  toast.style.width = panel.width + 'px';
  toast.style.minHeight = panel.height + 'px';
  const filled = toast.getBoundingClientRect();
  toast.style.left = panel.left + 'px';
  toast.style.top = Math.max(0, Math.min(panel.top, limit - filled.height)) + 'px';
  toast.dataset.place = 'board';
}

let laidOutAsColumn = false;

function placeColumn({ column: on, hud, vh }) {
  const changed = on !== laidOutAsColumn;
  laidOutAsColumn = on;
  if (changed) {
    refresh(page.view);
    // The keyboard follows the play screen from the canvas to the column and back.
    const active = document.activeElement;
    const lost = !active || active === document.body || (on ? active.id === 'canvas' : $('column').contains(active));
    if (lost && currentScreen() === SCREEN.PLAY && !page.quitOpen && !page.progressOpen) {
      focusOn(on ? entryPoint() : $('canvas'));
    }
  }
  if (!on) return;
  $('column').style.top = Math.ceil(hud.bottom + 8) + 'px';
  placeToastInColumn(vh);
}

export function installColumn() {
  const column = $('column');
  setPlayFocusTarget(() => (page.column ? entryPoint() || $('column') : $('canvas')));
  onDraw({ before: (previous, next) => refresh(next) });
  onLayout(placeColumn);
  column.addEventListener('scroll', () => placeToastInColumn(window.innerHeight), { passive: true });

  $('column-proceed').addEventListener('click', (event) => {
    event.stopPropagation();
    if (plan.proceed) pressBlock(plan.proceed);
  });
  // While memorising, a press anywhere on the screen goes on, as on the canvas.
  column.addEventListener('click', (event) => {
    if (plan.options.length || !plan.proceed) return;
    if (event.target instanceof Element && event.target.closest('button')) return;
    const text = event.target instanceof Element ? event.target.closest('.col-text') : null;
    const at = text ? plan.texts[Array.from($('column-texts').children).indexOf(text)] : null;
    pressBlock(at || plan.proceed);
  });

  column.addEventListener('focusin', (event) => {
    if (event.target instanceof Element && event.target.matches('#column-options button')) markSelected(event.target);
  });

  column.addEventListener('keydown', (event) => {
    if (!plainKey(event)) return;
    // On the fact, Enter and Space go on as they do on the canvas.
    if ((event.key === 'Enter' || event.key === ' ') && event.target === $('column-texts') && plan.proceed && !plan.options.length) {
      event.preventDefault();
      if (!event.repeat) pressBlock(plan.proceed);
    } else if (event.key === 'ArrowDown' || event.key === 'ArrowRight') {
      event.preventDefault();
      moveFocus(column, 1);
    } else if (event.key === 'ArrowUp' || event.key === 'ArrowLeft') {
      event.preventDefault();
      moveFocus(column, -1);
    }
  });
}
