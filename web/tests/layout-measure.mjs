// The play screen as laid out, measured in CSS pixels, and the sizes it must
// keep in every layout: text >= 22 px, the heads-up bar >= 18 px, targets
// >= 56 px high and >= 12 px apart, nothing over anything else, no sideways
// scrolling. layoutNow runs inside the page (any engine's driver), so it uses
// nothing from around it.
import assert from 'node:assert/strict';

// Sizes and places as laid out now, in CSS pixels.
export function layoutNow() {
  const column = document.documentElement.dataset.layout === 'column';
  const canvas = document.getElementById('canvas').getBoundingClientRect();
  const s = canvas.width / 1440;
  const shown = (el) => el && el.checkVisibility({ visibilityProperty: true }) && el.getClientRects().length > 0;
  const box = (el) => {
    const r = el.getBoundingClientRect();
    return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height };
  };
  // The rendered size of a text: the canvas's texts are scaled with it.
  const px = (el) => parseFloat(getComputedStyle(el).fontSize) * (el.closest('#blocks') ? s : 1);
  const textsOf = (root) => {
    const out = [];
    const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
    for (let n = walker.nextNode(); n; n = walker.nextNode()) {
      const el = n.parentElement;
      if (!n.textContent.trim() || !shown(el) || el.closest('[aria-hidden="true"], .sr-only')) continue;
      out.push({ text: n.textContent.trim(), px: px(el), ...box(el) });
    }
    return out;
  };
  const play = textsOf(document.getElementById(column ? 'column' : 'blocks'));
  const hud = textsOf(document.getElementById('hud')).filter((t) => !t.text.includes('그만하기') && !t.text.includes('다시 듣기'));
  const options = Array.from(document.querySelectorAll(column ? '#column-options button' : '#choices [role="option"]')).map((o) => ({
    text: o.textContent.trim(),
    ...box(o),
  }));
  const targets = [...document.querySelectorAll('#hud button, #column-proceed')].filter(shown).map((b) => ({ text: b.textContent.trim(), ...box(b) }));
  targets.push(...options);
  const toast = document.getElementById('toast');
  const scrollers = [document.documentElement, document.getElementById('column')].filter(shown);
  // Copied whole: a box in two lists would reach some drivers only once.
  return JSON.parse(JSON.stringify({
    column,
    viewport: { width: window.innerWidth, height: window.innerHeight },
    play,
    hud,
    options,
    targets,
    hudBox: box(document.getElementById('hud')),
    playBoxes: play.concat(options),
    toast: toast.textContent ? box(toast) : null,
    sideways: Math.max(...scrollers.map((el) => el.scrollWidth - el.clientWidth)),
  }));
}

const overlap = (a, b) => a.left < b.right - 0.5 && b.left < a.right - 0.5 && a.top < b.bottom - 0.5 && b.top < a.bottom - 0.5;
const apart = (a, b) => Math.max(b.top - a.bottom, a.top - b.bottom, b.left - a.right, a.left - b.right);

export function checkLayout(m, where, screen) {
  const smallestText = Math.min(...m.play.map((t) => t.px));
  const smallestHud = Math.min(...m.hud.map((t) => t.px));
  const smallestTarget = Math.min(...m.targets.map((t) => t.height));
  for (const t of m.play) assert.ok(t.px >= 22, `${where}: "${t.text}" at ${t.px.toFixed(1)} px`);
  for (const t of m.hud) assert.ok(t.px >= 18, `${where}: heads-up "${t.text}" at ${t.px.toFixed(1)} px`);
  for (const t of m.targets) assert.ok(t.height >= 56, `${where}: "${t.text}" ${t.height.toFixed(1)} px high`);
  for (let i = 0; i < m.options.length; i++) {
    for (let j = i + 1; j < m.options.length; j++) {
      const gap = apart(m.options[i], m.options[j]);
      assert.ok(gap >= 12, `${where}: options ${i + 1} and ${j + 1} ${gap.toFixed(1)} px apart`);
    }
  }
  // The heads-up bar over nothing of the play screen, the toast over no option.
  for (const b of m.playBoxes) assert.ok(!overlap(m.hudBox, b), `${where}: the heads-up bar over "${b.text}"`);
  if (m.toast) for (const o of m.options) assert.ok(!overlap(m.toast, o), `${where}: the toast over "${o.text}"`);
  // Wider than high, the options all in sight: none needs a scroll to be
  // seen. Upright, the page's column may scroll down (never sideways).
  if (m.viewport.width > m.viewport.height) {
    for (const o of m.options) assert.ok(o.bottom <= m.viewport.height + 0.5, `${where}: "${o.text}" below the window`);
  }
  // Inside the window, no sideways scrolling.
  assert.ok(m.sideways <= 0, `${where}: ${m.sideways} px of sideways scrolling`);
  for (const b of [...m.playBoxes, m.hudBox]) {
    assert.ok(b.left >= -0.5 && b.right <= m.viewport.width + 0.5, `${where}: "${b.text || 'heads-up bar'}" beside the window`);
  }
  return `${screen}: ${m.column ? 'page' : 'canvas'} layout, smallest text ${smallestText.toFixed(1)} px, heads-up ${smallestHud.toFixed(1)} px, smallest target ${smallestTarget.toFixed(1)} px`;
}

