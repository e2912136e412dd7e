// The game's overlay payload as the page reads it: every field checked and
// given a safe value, plus the names the page matches on. Pure, no DOM.

// The page's screens, as set on <html data-screen>.
export const SCREEN = Object.freeze({
  FAILURE: 'failure',
  NONE: 'none',
  DIALOG: 'dialog',
  MENU: 'menu',
  PLAY: 'play',
});

// The page actions the game honours.
export const ACTION = Object.freeze({ START: 'start', NEXT: 'next', MENU: 'menu' });

// The game sends every style field with every block. These are the page's
// own stand-ins for a block of a damaged payload that leaves one out: bold,
// dark and readable, not values any block of the game's relies on.
export const BLOCK_DEFAULTS = Object.freeze({
  fontSize: 38,
  fontWeight: 800,
  color: '#32343e',
  lineHeight: 1.25,
});

// Option labels carry the button's own style, which no other text block of
// the play screen has: the game names the pair (its page facts' optionBlock),
// and a block read with it knows whether it is an option.
export function isOptionBlock(b) {
  return b.option === true;
}

export function text(value) {
  if (typeof value === 'string') return value;
  return value === undefined || value === null ? '' : String(value);
}

export function textList(value) {
  return Array.isArray(value) ? value.map(text) : [];
}

export function finite(value, fallback) {
  return typeof value === 'number' && Number.isFinite(value) ? value : fallback;
}

export function blockOf(raw, optionStyle = null) {
  const block = {
    x: finite(raw.x, 0),
    y: finite(raw.y, 0),
    w: Math.max(0, finite(raw.w, 0)),
    h: Math.max(0, finite(raw.h, 0)),
    text: text(raw.text),
    fontSize: Math.max(1, finite(raw.fontSize, BLOCK_DEFAULTS.fontSize)),
    fontWeight: finite(raw.fontWeight, BLOCK_DEFAULTS.fontWeight),
    color: /^#[0-9a-f]{3,8}$/i.test(raw.color) ? raw.color : BLOCK_DEFAULTS.color,
    paddingX: Math.max(0, finite(raw.paddingX, 0)),
    paddingY: Math.max(0, finite(raw.paddingY, 0)),
    lineHeight: Math.max(0.5, finite(raw.lineHeight, BLOCK_DEFAULTS.lineHeight)),
  };
  block.option = Boolean(optionStyle) && block.paddingX === optionStyle.paddingX && block.lineHeight === optionStyle.lineHeight;
  return block;
}

export function viewOf(raw, optionStyle = null) {
  const blocks = Array.isArray(raw.contentBlocks) ? raw.contentBlocks : [];
  return {
    menuVisible: raw.menuVisible === true,
    hudVisible: raw.hudVisible === true,
    modalVisible: raw.modalVisible === true,
    blockPointer: raw.blockPointer === true,
    leftLines: textList(raw.leftLines),
    rightLines: textList(raw.rightLines),
    centerLine: text(raw.centerLine),
    contentBlocks: blocks.filter((b) => b && typeof b === 'object').map((b) => blockOf(b, optionStyle)),
    toastText: text(raw.toastText),
    modalKicker: text(raw.modalKicker),
    modalTitle: text(raw.modalTitle),
    modalBody: text(raw.modalBody),
    modalLines: textList(raw.modalLines),
    primaryAction: text(raw.primaryAction),
    primaryLabel: text(raw.primaryLabel),
    secondaryAction: text(raw.secondaryAction),
    secondaryLabel: text(raw.secondaryLabel),
    photoRect: rectOf(raw.photoRect),
  };
}

// A family photo's place on the canvas; null on every other screen.
function rectOf(value) {
  if (!value || typeof value !== 'object') return null;
  const r = { x: finite(value.x, NaN), y: finite(value.y, NaN), w: finite(value.w, NaN), h: finite(value.h, NaN) };
  return Object.values(r).every(Number.isFinite) && r.w > 0 && r.h > 0 ? r : null;
}

// The view a payload text describes, or null when it is not a JSON object:
// a broken text leaves the page as it was.
export function readPayload(json, optionStyle = null) {
  let raw;
  try {
    raw = JSON.parse(String(json));
  } catch (e) {
    return null;
  }
  if (!raw || typeof raw !== 'object') return null;
  return viewOf(raw, optionStyle);
}

// A dialog covers the menu and play; a failed start covers everything.
export function screenOf(view, failed) {
  if (failed) return SCREEN.FAILURE;
  if (!view) return SCREEN.NONE;
  if (view.modalVisible) return SCREEN.DIALOG;
  if (view.menuVisible) return SCREEN.MENU;
  if (view.hudVisible) return SCREEN.PLAY;
  return SCREEN.NONE;
}

// Each dialog is a screen of its own, so one dialog following another moves
// the focus again.
export function screenKey(screen, view) {
  return screen === SCREEN.DIALOG ? 'dialog:' + view.modalKicker + view.modalTitle + view.primaryAction : screen;
}
