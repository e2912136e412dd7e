// Whether a family fact fits the game's screens, measured as the page draws
// it: in the browser every text of the play screen is the page's own HTML in
// the page's fonts, so the page's measure is what the player sees. The boxes
// and the rule are the game's (its fit windows, through its handle): the
// sentence within the study screen's rows, the question within two lines,
// each option on one line within its button, on the narrowest window the
// native game picks as well as on the browser's, so a fact set up here fits
// on a computer too. A syllable the shipped font subset lacks is drawn (and
// measured) with the fuller font, fetched then and only then, and the game
// draws and measures with it too from then on.
import { sessionBridge } from '../base/shell.js';

const HANGUL_FONT_URL = 'fonts/hangul.ttf';
export const HANGUL_FAMILY = 'Hwirodam Hangul';

// What the fuller font holds besides the subset: every Hangul syllable and
// the compatibility jamo (scripts/font-subset --hangul), and ASCII.
export function fullerFontHas(cp) {
  return (cp >= 0xac00 && cp <= 0xd7a3) || (cp >= 0x3131 && cp <= 0x318e) || (cp >= 0x20 && cp <= 0x7e);
}

let hangulLoad = null;

// The game takes the same bytes, so that its wrapping and its glyph checks
// count with the syllables the page draws.
function handToGame(bytes) {
  const bridge = sessionBridge();
  if (!bridge || typeof bridge.useFullerFont !== 'function') return;
  try {
    if (bridge.useFullerFont(bytes)) document.documentElement.dataset.gameFont = 'fuller';
  } catch (e) {
    // the game keeps its subset; the page draws with the fuller font all the same
  }
}

// Resolves true once the fuller font draws; a failed fetch may be tried again.
// Fetched once for both the page and the game (the service worker keeps it).
export function loadHangulFont() {
  if (hangulLoad) return hangulLoad;
  if (typeof FontFace !== 'function' || !document.fonts || typeof fetch !== 'function') {
    return Promise.resolve(false);
  }
  hangulLoad = fetch(HANGUL_FONT_URL)
    .then((response) => {
      if (!response.ok) throw new Error(`${HANGUL_FONT_URL}: HTTP ${response.status}`);
      return response.arrayBuffer();
    })
    .then((bytes) => {
      // Copied into the game's memory before the face takes the buffer.
      handToGame(bytes);
      return new FontFace(HANGUL_FAMILY, bytes, { weight: '100 900', style: 'normal' }).load().then((loaded) => {
        document.fonts.add(loaded);
        document.documentElement.dataset.hangulFont = 'loaded';
        return true;
      });
    })
    .catch(() => {
      hangulLoad = null;
      return false;
    });
  return hangulLoad;
}

// The characters of `missing` (code points the game's font lacks) that the
// page cannot draw at all, after fetching the fuller font when it helps.
export async function undrawable(missing) {
  const inFuller = missing.filter(fullerFontHas);
  const loaded = inFuller.length ? await loadHangulFont() : false;
  return missing.filter((cp) => !fullerFontHas(cp) || !loaded);
}

function fontStack() {
  return getComputedStyle(document.documentElement).getPropertyValue('--font').trim() || 'sans-serif';
}

// Widths in CSS pixels of text in the page's fonts at a size, as the page's
// blocks draw it (weight 800).
export function pageMeasure() {
  const ctx = document.createElement('canvas').getContext('2d');
  const stack = fontStack();
  return (text, size) => {
    ctx.font = `800 ${size}px ${stack}`;
    return ctx.measureText(text).width;
  };
}

// The game's wrapping: words at white space, a line as long as fits, a word
// wider than the line alone on its line.
export function wrapWords(text, width, measure) {
  const words = text.split(/\s+/u).filter(Boolean);
  if (!words.length) return [''];
  const lines = [];
  let line = words[0];
  for (const word of words.slice(1)) {
    const candidate = `${line} ${word}`;
    if (measure(candidate) <= width) {
      line = candidate;
    } else {
      lines.push(line);
      line = word;
    }
  }
  lines.push(line);
  return lines;
}

// The problems of a fact as [{field, index, key}], one at most per field;
// `fit` is the game's {windows, optionInset, wrapGap}.
export function fitProblems(fact, fit, measure) {
  const problems = [];
  const add = (field, index, key) => {
    if (!problems.some((p) => p.field === field && p.index === index)) problems.push({ field, index, key });
  };
  // With a photo, the room the photo leaves.
  const windows = fact.photo && fit.photoWindows ? fit.photoWindows : fit.windows;
  for (const w of windows) {
    const sentence = (t) => measure(t, w.sentenceFontSize);
    const medium = (t) => measure(t, w.mediumFontSize);
    // The study screen centres the wrapped sentence in its row and lets it
    // run down into the empty rows below, never into the next text.
    const lines = wrapWords(fact.fact.trim(), w.sentenceWidth, sentence);
    const step = w.sentenceLine + fit.wrapGap;
    const total = lines.length * step - fit.wrapGap;
    const top = Math.floor(Math.max(0, w.sentenceRowHeight - total) / 2);
    const bottom = top + (lines.length - 1) * step + w.sentenceLine;
    if (!lines.every((l) => sentence(l) <= w.sentenceWidth) || bottom > w.sentenceRows * w.sentenceRowHeight) {
      add('fact', 0, 'family_sentence_too_long');
    }
    const question = wrapWords(fact.question.trim(), w.promptWidth, medium);
    if (question.length > w.promptLines || !question.every((l) => medium(l) <= w.promptWidth)) {
      add('question', 0, 'family_question_too_long');
    }
    const room = w.optionWidth - 2 * fit.optionInset;
    if (medium(fact.answer.trim()) > room) add('answer', 0, 'family_option_too_long');
    fact.wrong.forEach((text, i) => {
      if (medium(text.trim()) > room) add('wrong', i, 'family_option_too_long');
    });
  }
  return problems;
}
