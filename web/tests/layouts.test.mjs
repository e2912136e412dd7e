// Every layout a player's screen may have, each play screen in it: phones
// both ways up, a tablet both ways, a laptop, the laptop zoomed to 200 % and
// the narrowest phone. In each: the smallest text and target in CSS pixels
// (text >= 22, heads-up bar >= 18, targets >= 56 high and >= 12 apart),
// nothing over anything else, no sideways scrolling, axe clean, and in the
// accessibility tree the question with its four options, named by their
// texts, one of them selected. Screenshots of each, to look at.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { animationFrames, axeViolations } from './support.mjs';
import { isStudy, isTrial, leaveStudy, openGame, readScreen, rightIndex, screenshot, seeView, sharedRig, waitForView } from './game.mjs';
import { checkLayout, layoutNow } from './layout-measure.mjs';

const rig = sharedRig();

// A 1366x768 laptop at 200 % lays the page out in 683x384 CSS pixels, each
// two device pixels wide.
const LAYOUTS = [
  { name: 'phone upright', width: 390, height: 844 },
  { name: 'phone sideways', width: 844, height: 390 },
  { name: 'tablet upright', width: 820, height: 1180 },
  { name: 'tablet sideways', width: 1180, height: 820 },
  { name: 'laptop', width: 1366, height: 768 },
  { name: 'laptop at 200 %', width: 683, height: 384, zoom: 2 },
  { name: 'narrowest phone', width: 320, height: 568 },
];

// The accessibility tree of the trial: a list named by the question, its four
// options named by their texts, exactly one selected.
async function checkTree(page, view, where) {
  const question = view.blocks.find((b) => !b.option).text;
  const texts = view.blocks.filter((b) => b.option).map((b) => b.text);
  const tree = await page.locator('main').ariaSnapshot();
  const lines = tree.split('\n').map((l) => l.trim());
  const list = lines.findIndex((l) => l.startsWith('- listbox '));
  assert.ok(list >= 0, `${where}: a list of options in\n${tree}`);
  assert.equal(lines[list], `- listbox "${question}":`, `${where}: the list named by the question`);
  const options = lines.slice(list + 1, list + 5);
  assert.deepEqual(
    options.map((l) => /^- option "([^"]*)"/.exec(l)?.[1]),
    texts,
    `${where}: four options named by their texts in\n${tree}`,
  );
  assert.equal(options.filter((l) => l.endsWith('[selected]')).length, 1, `${where}: one selected in\n${tree}`);
  assert.ok(lines.some((l) => l.includes(question) && !l.startsWith('- listbox')), `${where}: the question itself`);
}

async function at(page, layout) {
  await page.setViewportSize({ width: layout.width, height: layout.height });
  await animationFrames(page, 3);
  await page.evaluate(() => Promise.all(document.getAnimations().map((a) => a.finished)));
}

const pause = (page) => page.evaluate(() => Module.pauseMainLoop());
const resume = (page) => page.evaluate(() => Module.resumeMainLoop());

async function eachLayout(t, page, layouts, screen, extra) {
  for (const layout of layouts) {
    await at(page, layout);
    const where = `${screen} on the ${layout.name} (${layout.width}x${layout.height})`;
    await screenshot(page, `layout-${screen}-${layout.width}x${layout.height}${layout.zoom ? '-zoomed' : ''}`);
    t.diagnostic(`${layout.name}, ${checkLayout(await page.evaluate(layoutNow), where, screen)}`);
    assert.deepEqual(await axeViolations(page), [], `axe on ${where}`);
    if (extra) await extra(where);
  }
}

for (const zoom of [1, 2]) {
  const layouts = LAYOUTS.filter((l) => (l.zoom || 1) === zoom);
  test(`the play screens in every layout at ${zoom * 100} %: readable, apart, nothing over anything, no sideways scrolling, axe clean, the options in the tree`, async (t) => {
    const first = layouts[0];
    const { page, context, problems } = await openGame(rig, { viewport: { width: first.width, height: first.height }, deviceScaleFactor: zoom });
    try {
      await page.keyboard.press('Enter');
      await waitForView(page, isStudy, 'the study screen');
      await eachLayout(t, page, layouts, 'study');

      const view = await leaveStudy(page, 'keyboard');
      assert.ok(isTrial(view));
      await eachLayout(t, page, layouts, 'trial', (where) => checkTree(page, view, where));

      // The answer's feedback, held still while it is looked at.
      await page.keyboard.press('Enter');
      await seeView(page, (v) => v.toast !== '', 'the feedback toast');
      await pause(page);
      await eachLayout(t, page, layouts, 'feedback');
      await resume(page);
      assert.deepEqual(problems, []);
    } finally {
      await context.close();
    }
  });
}

test('the arrow keys move the selected option over the canvas as they move the game\'s ring; Tab reaches "그만하기" and comes back', async () => {
  const { page, context, problems } = await openGame(rig, { viewport: { width: 1366, height: 768 } });
  try {
    await page.keyboard.press('Enter');
    await waitForView(page, isStudy, 'the study screen');
    const view = await leaveStudy(page, 'keyboard');
    const selected = () =>
      page.evaluate(() => {
        const options = Array.from(document.querySelectorAll('#choices [role="option"]'));
        const canvas = document.getElementById('canvas');
        return {
          at: options.findIndex((o) => o.getAttribute('aria-selected') === 'true'),
          count: options.filter((o) => o.getAttribute('aria-selected') === 'true').length,
          descendant: canvas.getAttribute('aria-activedescendant'),
          ids: options.map((o) => o.id),
          focus: document.activeElement.id,
        };
      });
    const steps = [
      ['ArrowDown', 1],
      ['ArrowDown', 2],
      ['ArrowUp', 1],
    ];
    let now = await selected();
    assert.equal(now.at, 0, 'the ring starts on the first option');
    for (const [key, want] of steps) {
      await page.keyboard.press(key);
      await page.waitForFunction((w) => document.querySelectorAll('#choices [role="option"]')[w]?.getAttribute('aria-selected') === 'true', want);
      now = await selected();
      assert.equal(now.count, 1);
      assert.equal(now.at, want);
      assert.equal(now.descendant, now.ids[want], 'the canvas points at it');
      assert.equal(now.focus, 'canvas', 'the keyboard stays with the game');
    }
    await page.keyboard.press('Tab');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'quit-open');
    await page.keyboard.press('Shift+Tab');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'canvas');
    // Back on the canvas the keys are the game's again: Enter answers the selected option.
    await page.keyboard.press('Enter');
    const feedback = await seeView(page, (v) => v.toast !== '', 'the feedback toast');
    assert.equal(feedback.toast === '맞았습니다.', rightIndex(view) === 1, `"${feedback.toast}" for the second option`);
    // A press on the option's button (a screen reader's) answers as a press on the canvas does.
    const next = await waitForView(page, (v) => isTrial(v) && v.left[1] !== view.left[1], 'the next trial');
    await page.evaluate(() => document.querySelectorAll('#choices [role="option"]')[0].click());
    await seeView(page, (v) => v.toast !== '', 'the feedback toast after the button');
    assert.equal((await readScreen(page)).left[1], next.left[1]);

    // Sideways on a phone, the page's own list: one Tab stop, the selected
    // option; Tab from it reaches "그만하기", Shift+Tab comes back to it.
    await waitForView(page, (v) => isTrial(v) && v.left[1] !== next.left[1], 'the trial after');
    await page.setViewportSize({ width: 844, height: 390 });
    await animationFrames(page, 3);
    const focused = () =>
      page.evaluate(() => {
        const el = document.activeElement;
        return { id: el.id, selected: el.getAttribute('aria-selected'), option: Boolean(el.closest('#column-options')) };
      });
    assert.deepEqual(await focused(), { id: '', selected: 'true', option: true }, 'the first option has the keyboard');
    await page.keyboard.press('ArrowDown');
    assert.deepEqual(await focused(), { id: '', selected: 'true', option: true }, 'the second, now selected');
    await page.keyboard.press('Tab');
    assert.equal((await focused()).id, 'quit-open');
    await page.keyboard.press('Shift+Tab');
    assert.deepEqual(await focused(), { id: '', selected: 'true', option: true }, 'back on the selected option');
    assert.equal(
      await page.evaluate(() => Array.from(document.querySelectorAll('#column-options button')).indexOf(document.activeElement)),
      1,
    );
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});
