// Draws the game's payload over the canvas (heads-up lines, text blocks, toast,
// pointer shield), lays the page out around the canvas, and is the game's controller.
import { isOptionBlock, readPayload } from '../base/payload.js';
import { $, currentScreen, gameFacts, gameStartFacts, onTouchOnlyChange, page, sessionBridge, settleFocus, touchOnly, updateInert } from '../base/shell.js';
import { touchView } from './wording.js';

// Page text never shrinks below this scale (28 canvas px stay about 17 CSS px).
export const READABLE_SCALE = 0.6;
// The page's own heads-up bar, in canvas pixels: its lines are the page's
// HTML in the page's fonts, so it keeps one height whatever its rows. The
// game's bar, which grows with its rows, is never drawn in the browser; the
// page's stands in its place (the game's facts' topBar).
const PAGE_BAR_HEIGHT = 112;

function canvasWidth() {
  return gameStartFacts().canvas.width;
}

const actions = [];

// Other parts of the page draw their share of a payload: `before` runs while
// the overlay is filled, `after` once it is laid out (focus, speech).
const drawHooks = { before: [], after: [] };
const layoutHooks = [];

export function onDraw({ before, after }) {
  if (before) drawHooks.before.push(before);
  if (after) drawHooks.after.push(after);
}

export function onLayout(hook) {
  layoutHooks.push(hook);
}

// A game asleep on a still screen looks again at its next frame.
export function queueAction(name) {
  if (!name) return;
  actions.push(name);
  const api = sessionBridge();
  if (api && typeof api.wake === 'function') api.wake();
}

// ------------------------------------------------------ canvas metrics

let lastPointer = null;

function publishMetrics() {
  const r = $('canvas').getBoundingClientRect();
  const metrics = {
    left: r.left,
    top: r.top,
    width: r.width,
    height: r.height,
    viewportWidth: window.innerWidth,
    viewportHeight: window.innerHeight,
  };
  if (lastPointer) {
    metrics.clientX = lastPointer.x;
    metrics.clientY = lastPointer.y;
  }
  try {
    window.__pavoxCanvasMetrics = metrics;
  } catch (e) {
    // read-only on this page: the game falls back to the event's own position
  }
}

function notePointer(x, y) {
  if (Number.isFinite(x) && Number.isFinite(y)) lastPointer = { x, y };
  publishMetrics();
}

// ---------------------------------------------------------------- layout

// No text of the play screen is smaller than this in CSS pixels: below it
// the page lays the play screen out itself, at its own sizes.
export const SMALLEST_TEXT_PX = 22;
// The play screen's smallest text on the canvas (its study instruction)
// until the game has shown a smaller one.
export const SMALLEST_CANVAS_TEXT = 34;

// The page lays the play screen out itself wherever the canvas would show
// its texts too small to read (a phone either way up, a zoomed or small
// window) or is too narrow for its buttons to be touched (a tablet upright).
export function wantsColumn(viewportWidth, viewportHeight, canvasScale, smallestCanvasText = SMALLEST_CANVAS_TEXT) {
  if (smallestCanvasText * canvasScale < SMALLEST_TEXT_PX) return true;
  return viewportHeight > viewportWidth && canvasScale < READABLE_SCALE;
}

// The smallest text the game has drawn on its play screen so far, in canvas
// pixels: kept, so the layout does not change from one screen to the next.
let smallestSeen = SMALLEST_CANVAS_TEXT;

function noteTextSizes(blocks) {
  for (const b of blocks) if (b.text && b.fontSize < smallestSeen) smallestSeen = b.fontSize;
}

// The toast goes beside the canvas only where a band this wide is free.
const SIDE_BAND_MIN = 260;
// The smallest the toast's words are set at, above the board of a low window
// (and above the page's own column).
export const TOAST_SMALLEST_PX = 22;

function setBox(element, { left, top, width, maxWidth }) {
  const st = element.style;
  st.left = left === undefined ? '' : left + 'px';
  st.top = top === undefined ? '' : top + 'px';
  st.width = width === undefined ? '' : width + 'px';
  st.maxWidth = maxWidth === undefined ? '' : maxWidth + 'px';
}

function optionRects(r, s) {
  const view = page.view;
  if (!view) return [];
  return view.contentBlocks
    .filter(isOptionBlock)
    .map((b) => ({ left: r.left + b.x * s, top: r.top + b.y * s, right: r.left + (b.x + b.w) * s, bottom: r.top + (b.y + b.h) * s }));
}

// The toast never lies over an option: below or beside the canvas where the
// window leaves room, else above the board where the heads-up is, and only
// where that band is too low over the board between the top bar and the first option.
function placeToast(r, s, vw, vh) {
  const toast = $('toast');
  // Over the heads-up the toast stands in the centre line's place.
  $('hud').classList.remove('toast-over');
  if (!toast.textContent) return;
  const margin = 12;
  toast.style.minHeight = '';
  toast.style.fontSize = '';
  const bottomBand = vh - r.bottom;
  const sideBand = vw - r.right;

  setBox(toast, { left: 0, top: 0, maxWidth: Math.min(vw - 2 * margin, 1320 * page.scale.u) });
  let size = toast.getBoundingClientRect();
  if (bottomBand >= size.height + 2 * margin) {
    setBox(toast, { left: r.left + (r.width - size.width) / 2, top: r.bottom + (bottomBand - size.height) / 2 });
    toast.dataset.place = 'below';
    return;
  }
  if (sideBand >= SIDE_BAND_MIN) {
    setBox(toast, { left: 0, top: 0, maxWidth: sideBand - 2 * margin });
    size = toast.getBoundingClientRect();
    setBox(toast, {
      left: r.right + (sideBand - size.width) / 2,
      top: Math.max(margin, r.top + r.height / 2 - size.height / 2),
      maxWidth: sideBand - 2 * margin,
    });
    toast.dataset.place = 'beside';
    return;
  }
  // Above the board, over the heads-up lines and clear of its buttons, so the
  // question stays readable beside its feedback.
  const boardTop = Math.max(0, r.top + (gameFacts()?.boardTop ?? 0) * s);
  const question = promptBlock();
  const bandBottom = question ? Math.max(boardTop, r.top + question.y * s) : boardTop;
  const tools = document.querySelector('#hud .hud-tools');
  const toolsLeft = tools && tools.offsetParent ? tools.getBoundingClientRect().left : r.right;
  const bandLeft = margin;
  const bandWidth = Math.min(toolsLeft, vw) - margin - bandLeft;
  // Its own size first, then the smallest the page reads well at.
  for (const fontSize of ['', `${TOAST_SMALLEST_PX}px`]) {
    if (bandWidth <= 0) break;
    toast.style.fontSize = fontSize;
    setBox(toast, { left: 0, top: 0, maxWidth: bandWidth });
    size = toast.getBoundingClientRect();
    if (size.height + margin <= bandBottom && size.width <= bandWidth) {
      const centred = r.left + (r.width - size.width) / 2;
      const left = Math.max(bandLeft, Math.min(centred, bandLeft + bandWidth - size.width));
      setBox(toast, { left, top: Math.max(margin / 2, (bandBottom - size.height) / 2), maxWidth: bandWidth });
      toast.dataset.place = 'top';
      $('hud').classList.add('toast-over');
      return;
    }
  }
  toast.style.fontSize = '';
  // Over the board: in the question's own panel, which it fills, so that the
  // answer's feedback stands where the question was.
  const options = optionRects(r, s);
  const limit = options.length ? Math.min(...options.map((o) => o.top)) - margin / 2 : r.bottom - margin;
  const prompt = question;
  if (prompt) {
    const box = { left: r.left + prompt.x * s, top: r.top + prompt.y * s, width: prompt.w * s, height: prompt.h * s };
    setBox(toast, { left: box.left, top: box.top, width: box.width, maxWidth: box.width });
    toast.style.minHeight = box.height + 'px';
    size = toast.getBoundingClientRect();
    setBox(toast, { left: box.left, top: Math.max(0, Math.min(box.top, limit - size.height)), width: box.width, maxWidth: box.width });
    toast.dataset.place = 'board';
    return;
  }
  const width = Math.min(vw - 2 * margin, r.width - 2 * margin);
  setBox(toast, { left: 0, top: 0, maxWidth: width });
  size = toast.getBoundingClientRect();
  const top = Math.max(r.top, Math.min(boardTop + (limit - boardTop - size.height) / 2, limit - size.height));
  setBox(toast, { left: r.left + (r.width - size.width) / 2, top: Math.max(0, top), maxWidth: width });
  toast.dataset.place = 'board';
}

// The question: the first of the game's texts above its options.
function promptBlock() {
  const view = page.view;
  if (!view) return null;
  const options = view.contentBlocks.filter(isOptionBlock);
  if (!options.length) return null;
  const firstOption = Math.min(...options.map((b) => b.y));
  const above = view.contentBlocks.filter((b) => !isOptionBlock(b) && b.y + b.h <= firstOption);
  return above.sort((a, b) => a.y - b.y)[0] || null;
}

// The heads-up bar where the game's top bar would stand, centred on the
// page's bar there when the buttons in it make it taller.
function placeHudOverCanvas(hud, r, s) {
  const bar = gameStartFacts().topBar;
  const left = r.left + bar.left * s;
  setBox(hud, { left, top: r.top + bar.top * s, width: bar.width * s });
  const h = hud.getBoundingClientRect().height;
  const centre = bar.top + PAGE_BAR_HEIGHT / 2;
  setBox(hud, { left, top: Math.max(0, r.top + centre * s - h / 2), width: bar.width * s });
}

export function layout() {
  const frame = $('frame');
  const hud = $('hud');
  const r = frame.getBoundingClientRect();
  if (!r.width || !r.height) return;
  const root = document.documentElement;
  const vw = window.innerWidth;
  const vh = window.innerHeight;
  const s = r.width / canvasWidth();
  const u = Math.max(s, READABLE_SCALE);
  const column = wantsColumn(vw, vh, s, smallestSeen);
  // A small canvas with room above it (a wide window cut short) gets the
  // heads-up bar above it at a readable size.
  const bands = !column && u > s * 1.05 && r.top >= (PAGE_BAR_HEIGHT + 24) * u;
  const hs = column || bands ? u : s;
  page.scale = { s, u, hs };
  root.style.setProperty('--s', String(s));
  root.style.setProperty('--u', String(u));
  root.style.setProperty('--hs', String(hs));
  root.dataset.layout = column ? 'column' : 'canvas';
  if (page.column !== column) {
    page.column = column;
    updateInert();
  }

  if (column) {
    setBox(hud, { left: 8, top: 8, width: vw - 16 });
  } else if (bands) {
    const width = Math.min(vw - 16, gameStartFacts().topBar.width * u);
    setBox(hud, { left: (vw - width) / 2, top: r.top - (PAGE_BAR_HEIGHT + 12) * u, width });
  } else {
    placeHudOverCanvas(hud, r, s);
  }

  publishMetrics();
  // The column places its own toast (a hook below).
  if (column) $('hud').classList.remove('toast-over');
  for (const hook of layoutHooks) hook({ column, hud: hud.getBoundingClientRect(), vw, vh });
  if (!column) placeToast(r, s, vw, vh);
}

let layoutQueued = false;
export function scheduleLayout() {
  if (layoutQueued) return;
  layoutQueued = true;
  requestAnimationFrame(() => {
    layoutQueued = false;
    layout();
  });
}

// --------------------------------------------------------------- drawing

export function fillList(list, lines) {
  list.replaceChildren(
    ...lines.map((line) => {
      const item = document.createElement('li');
      item.textContent = line;
      return item;
    }),
  );
}

let drawnBlocks = '';

// A text of the game's screen over its place on the canvas. An option is a
// real button there, named by its text, for screen readers and switches; a
// pointer still presses the canvas under it, where the game decides.
function blockNode(b, choice) {
  const option = choice >= 0;
  const node = document.createElement(option ? 'button' : 'div');
  node.className = option ? 'block choice' : 'block';
  node.textContent = b.text;
  if (option) {
    node.type = 'button';
    node.id = `choice-${choice}`;
    node.setAttribute('role', 'option');
    node.setAttribute('aria-selected', 'false');
    node.tabIndex = -1;
    node.addEventListener('click', () => pressBlock(b));
  }
  const st = node.style;
  st.left = b.x + 'px';
  st.top = b.y + 'px';
  st.width = b.w + 'px';
  st.height = b.h + 'px';
  st.padding = b.paddingY + 'px ' + b.paddingX + 'px';
  st.fontSize = b.fontSize + 'px';
  st.fontWeight = String(b.fontWeight);
  st.color = b.color;
  st.lineHeight = String(b.lineHeight);
  return node;
}

// The options go into one list named by the question, standing where the
// first option stands, so the texts keep their order.
function renderBlocks(blocks) {
  const key = JSON.stringify(blocks);
  if (key === drawnBlocks) return;
  drawnBlocks = key;
  noteTextSizes(blocks);
  const nodes = [];
  let list = null;
  let choices = 0;
  for (const b of blocks) {
    if (!isOptionBlock(b)) {
      const node = blockNode(b, -1);
      if (!nodes.length) node.id = 'block-prompt';
      nodes.push(node);
      continue;
    }
    if (!list) {
      list = document.createElement('div');
      list.id = 'choices';
      list.setAttribute('role', 'listbox');
      if (nodes.length) list.setAttribute('aria-labelledby', 'block-prompt');
      nodes.push(list);
    }
    list.append(blockNode(b, choices));
    choices += 1;
  }
  $('blocks').replaceChildren(...nodes);
}

// The payload as it came, kept so that a change of wording redraws it.
let lastRaw = null;

function render(raw) {
  lastRaw = raw;
  const next = touchOnly() ? touchView(raw) : raw;
  const previous = page.view;
  page.view = next;
  document.documentElement.dataset.screen = currentScreen();

  $('menu').toggleAttribute('data-off', !next.menuVisible);
  if (!next.menuVisible) $('menu-status').textContent = '';
  for (const hook of drawHooks.before) hook(previous, next);

  const hud = $('hud');
  hud.hidden = !next.hudVisible;
  fillList(hud.querySelector('.hud-left'), next.leftLines);
  fillList(hud.querySelector('.hud-right'), next.rightLines);
  hud.querySelector('.hud-center').textContent = next.centerLine;

  renderBlocks(next.contentBlocks);
  const toast = $('toast');
  if (toast.textContent !== next.toastText) toast.textContent = next.toastText;
  $('shield').hidden = !next.blockPointer;
  updateInert();
  layout();
  for (const hook of drawHooks.after) hook(previous, next);
}

// ------------------------------------------------- presses for the game

// A press at a point of the game's screen (canvas pixels), as the game's SDL
// hears a mouse: it takes the pointer's place from the move, then the button.
// Every rule of the game for presses holds, as for a press on the canvas.
export function pressCanvasAt(x, y) {
  const canvas = $('canvas');
  const r = canvas.getBoundingClientRect();
  if (!r.width || !r.height) return;
  const s = r.width / canvasWidth();
  const clientX = r.left + x * s;
  const clientY = r.top + y * s;
  const base = { clientX, clientY, screenX: clientX, screenY: clientY, bubbles: true, cancelable: true, view: window };
  canvas.dispatchEvent(new MouseEvent('mousemove', { ...base, button: 0, buttons: 0 }));
  canvas.dispatchEvent(new MouseEvent('mousedown', { ...base, button: 0, buttons: 1 }));
  canvas.dispatchEvent(new MouseEvent('mouseup', { ...base, button: 0, buttons: 0 }));
}

// The middle of a text block of the game's screen.
export function pressBlock(block) {
  pressCanvasAt(block.x + block.w / 2, block.y + block.h / 2);
}

// The game looks the controller up afresh at every call (it may come late).
export function installOverlay() {
  const controller = {
    consumeAction() {
      return actions.length ? actions.shift() : undefined;
    },
    setState(json) {
      const next = readPayload(json, gameFacts()?.optionBlock);
      if (next) render(next);
    },
    focusCanvas() {
      page.wantCanvasFocus = true;
      settleFocus();
    },
  };
  try {
    window.__pavoxGameUi = controller;
  } catch (e) {
    // a page that has locked the name keeps the game without its overlay
  }

  // Capture phase: the metrics are current before the game's own listeners run.
  const quietCapture = { capture: true, passive: true };
  window.addEventListener('pointerdown', (e) => notePointer(e.clientX, e.clientY), quietCapture);
  window.addEventListener('pointermove', (e) => notePointer(e.clientX, e.clientY), quietCapture);
  window.addEventListener(
    'touchstart',
    (e) => {
      const touch = e.changedTouches && e.changedTouches[0];
      if (touch) notePointer(touch.clientX, touch.clientY);
    },
    quietCapture,
  );

  // A keyboard plugged in or taken away changes how the hints are worded.
  onTouchOnlyChange(() => {
    if (lastRaw) render(lastRaw);
  });

  window.addEventListener('resize', scheduleLayout);
  window.addEventListener('orientationchange', scheduleLayout);
  window.addEventListener('scroll', publishMetrics, { passive: true });
  if (window.visualViewport) {
    window.visualViewport.addEventListener('resize', scheduleLayout);
    window.visualViewport.addEventListener('scroll', publishMetrics);
  }
  if (typeof ResizeObserver === 'function') {
    new ResizeObserver(scheduleLayout).observe($('frame'));
  }
}
