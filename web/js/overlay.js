// Draws the game's payload over the canvas (heads-up lines, text blocks, toast,
// pointer shield), lays the page out around the canvas, and is the game's controller.
import { SCREEN, readPayload } from './payload.js';
import { $, currentScreen, page, settleFocus, updateInert } from './shell.js';

const CANVAS_W = 1440;
// Page text never shrinks below this scale (28 canvas px stay about 17 CSS px).
const READABLE_SCALE = 0.6;
const HUD_HEIGHT = 112;
const TOAST_HEIGHT = 96;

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

export function queueAction(name) {
  if (name) actions.push(name);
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

export function layout() {
  const frame = $('frame');
  const hud = $('hud');
  const toast = $('toast');
  const r = frame.getBoundingClientRect();
  if (!r.width || !r.height) return;
  const root = document.documentElement;
  const vw = window.innerWidth;
  const vh = window.innerHeight;
  const s = r.width / CANVAS_W;
  const u = Math.max(s, READABLE_SCALE);
  // A small canvas (a phone held upright) leaves bands above and below it:
  // the heads-up bar and the toast move there at a readable size.
  const bands = u > s * 1.05 && r.top >= (HUD_HEIGHT + 24) * u && vh - r.bottom >= (TOAST_HEIGHT + 24) * u;
  const hs = bands ? u : s;
  root.style.setProperty('--s', String(s));
  root.style.setProperty('--u', String(u));
  root.style.setProperty('--hs', String(hs));

  if (bands) {
    const width = Math.min(vw - 16, 1400 * u);
    hud.style.left = (vw - width) / 2 + 'px';
    hud.style.width = width + 'px';
    hud.style.top = r.top - (HUD_HEIGHT + 12) * u + 'px';
    toast.style.top = r.bottom + 12 * u + 'px';
    toast.style.bottom = 'auto';
  } else {
    hud.style.left = r.left + 20 * s + 'px';
    hud.style.width = 1400 * s + 'px';
    hud.style.top = r.top + 16 * s + 'px';
    toast.style.top = 'auto';
    toast.style.bottom = vh - r.bottom + 12 * s + 'px';
  }
  toast.style.left = r.left + r.width / 2 + 'px';
  toast.style.transform = 'translateX(-50%)';

  const upright = vh > vw && s < 0.5;
  $('rotate-hint').hidden = !(upright && bands && currentScreen() === SCREEN.PLAY);

  publishMetrics();
  for (const hook of layoutHooks) hook();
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

function renderBlocks(blocks) {
  const key = JSON.stringify(blocks);
  if (key === drawnBlocks) return;
  drawnBlocks = key;
  $('blocks').replaceChildren(
    ...blocks.map((b) => {
      const node = document.createElement('div');
      node.className = 'block';
      node.textContent = b.text;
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
    }),
  );
}

function render(next) {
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

// The game looks the controller up afresh at every call (it may come late).
export function installOverlay() {
  const controller = {
    consumeAction() {
      return actions.length ? actions.shift() : undefined;
    },
    setState(json) {
      const next = readPayload(json);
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
