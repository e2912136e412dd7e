// "그만하기" during play: always on screen, never over the game's texts, and it
// asks first, with "계속하기" as the default, then leaves as Escape does and the
// session is logged as stopped. And every dialog ignores a press in its first
// half second: the second tap of a double tap meant for the screen before.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { test } from 'node:test';
import { animationFrames } from './support.mjs';
import {
  DESKTOP,
  PHONE,
  PHONE_LANDSCAPE,
  TABLET,
  enterArea,
  gameLogBytes,
  isStudy,
  isTrial,
  leaveArea,
  leaveStudy,
  openGame,
  playLevel,
  readScreen,
  settle,
  sharedRig,
  waitForScreen,
  waitForView,
} from './game.mjs';

const rig = sharedRig();

function statuses(bytes) {
  if (!bytes) return [];
  const out = execFileSync(
    'python3',
    ['-c', 'import csv,io,json,sys; r=list(csv.DictReader(io.StringIO(sys.stdin.buffer.read().decode("utf-8"), newline=""))); print(json.dumps([x["status"] for x in r]))'],
    { input: Buffer.from(bytes) },
  );
  return JSON.parse(out.toString('utf8'));
}

// The stop button's box, and what of the game's it lies over.
function quitButtonPlace(page) {
  return page.evaluate(() => {
    const button = document.getElementById('quit-open');
    const r = button.getBoundingClientRect();
    const column = document.documentElement.dataset.layout === 'column';
    const texts = column
      ? Array.from(document.querySelectorAll('#column-texts, #column-options button, #column-proceed')).filter((n) => !n.hidden)
      : Array.from(document.querySelectorAll('#blocks .block'));
    const over = texts
      .filter((n) => {
        const b = n.getBoundingClientRect();
        return r.left < b.right && b.left < r.right && r.top < b.bottom && b.top < r.bottom;
      })
      .map((n) => n.textContent);
    const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
    return {
      visible: button.checkVisibility(),
      box: { left: r.left, top: r.top, right: r.right, bottom: r.bottom, height: r.height },
      over,
      reachable: hit === button || button.contains(hit),
      viewport: { width: window.innerWidth, height: window.innerHeight },
    };
  });
}

test('"그만하기" is on screen during play at every size, over none of the game’s texts', async () => {
  const { page, problems } = await openGame(rig);
  try {
    assert.equal(await page.locator('#quit-open').isVisible(), false, 'not on the start screen');
    await page.keyboard.press('Enter');
    await waitForView(page, isStudy, 'the study screen');
    for (const screen of ['study', 'trial']) {
      if (screen === 'trial') await leaveStudy(page, 'keyboard');
      for (const viewport of [DESKTOP, TABLET, PHONE_LANDSCAPE, PHONE]) {
        await page.setViewportSize(viewport);
        await animationFrames(page, 3);
        const where = `${screen} at ${viewport.width}x${viewport.height}`;
        const place = await quitButtonPlace(page);
        assert.ok(place.visible && place.reachable, `${where}: ${JSON.stringify(place)}`);
        const { box } = place;
        assert.ok(box.left >= 0 && box.top >= 0 && box.right <= viewport.width && box.bottom <= viewport.height, where);
        assert.ok(box.height >= 48, `${where}: ${box.height}px high`);
        assert.deepEqual(place.over, [], where);
      }
      // The page moves the keyboard back to the canvas as it lays out anew.
      await page.setViewportSize(DESKTOP);
      await animationFrames(page, 3);
    }
    assert.deepEqual(problems, []);
  } finally {
    await page.context().close();
  }
});

test('it asks first: "계속하기" goes on with the same question, "그만하기" stops as Escape does', async () => {
  for (const input of ['mouse', 'touch']) {
    const viewport = input === 'touch' ? PHONE : DESKTOP;
    const { page, problems } = await openGame(rig, { viewport, hasTouch: input === 'touch' });
    const press = (selector) => (input === 'touch' ? page.tap(selector) : page.click(selector));
    try {
      await press('#start');
      await waitForView(page, isStudy, 'the study screen');
      const trial = await leaveStudy(page, input);

      await press('#quit-open');
      const dialog = page.locator('#quit');
      await dialog.waitFor({ state: 'visible' });
      assert.equal(await dialog.getAttribute('role'), 'alertdialog');
      assert.equal(await dialog.getAttribute('aria-modal'), 'true');
      assert.equal(await page.locator('#quit-title').textContent(), '그만하시겠어요?');
      assert.equal(await page.evaluate(() => document.activeElement.id), 'quit-continue', 'the safe choice is the default');
      assert.equal(await page.locator('#quit-continue').textContent(), '계속하기');
      await page.waitForSelector('#quit[data-armed="yes"]');
      await press('#quit-continue');
      await page.locator('#quit-veil').waitFor({ state: 'hidden' });
      let view = await readScreen(page);
      assert.ok(isTrial(view) && view.left[1] === trial.left[1], `${input}: the same question goes on`);
      assert.equal(statuses(await gameLogBytes(page)).length, 0, 'nothing logged yet');

      await press('#quit-open');
      await page.waitForSelector('#quit[data-armed="yes"]');
      await press('#quit-stop');
      await waitForScreen(page, 'menu');
      assert.deepEqual(statuses(await gameLogBytes(page)), ['stopped'], `${input}: the session ends as with Escape`);
      view = await readScreen(page);
      assert.equal(view.active, 'start');
      assert.deepEqual(problems, []);
    } finally {
      await page.context().close();
    }
  }
});

test('by keyboard: Escape in the question goes on playing, Escape on the canvas still leaves at once', async () => {
  const { page, problems } = await openGame(rig);
  try {
    await page.keyboard.press('Enter');
    await waitForView(page, isStudy, 'the study screen');
    await leaveStudy(page, 'keyboard');
    // Shift+Tab from the canvas reaches the page's buttons of play.
    await page.locator('#quit-open').focus();
    await page.keyboard.press('Enter');
    await page.locator('#quit').waitFor({ state: 'visible' });
    for (const key of ['Tab', 'Tab', 'Tab']) {
      await page.keyboard.press(key);
      assert.ok(await page.evaluate(() => document.getElementById('quit').contains(document.activeElement)), `after ${key}`);
    }
    await page.keyboard.press('Escape');
    await page.locator('#quit-veil').waitFor({ state: 'hidden' });
    assert.equal((await readScreen(page)).screen, 'play');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'canvas', 'back to the game');
    await page.keyboard.press('Escape');
    await waitForScreen(page, 'menu');
    assert.deepEqual(statuses(await gameLogBytes(page)), ['stopped']);
    assert.deepEqual(problems, []);
  } finally {
    await page.context().close();
  }
});

// Presses the button the moment its dialog shows (the second tap of a double
// tap), from inside the page so that no delay of the driver can hide it.
function pressAsSoonAsShown(page, { shown, button }) {
  return page.evaluate(
    ({ shown, button }) =>
      new Promise((resolve) => {
        const check = () => {
          const holder = document.querySelector(shown);
          if (!holder || holder.dataset.armed !== 'no' || holder.closest('[hidden]')) return false;
          document.getElementById(button).click();
          resolve(true);
          return true;
        };
        if (check()) return;
        const watch = new MutationObserver(() => check() && watch.disconnect());
        watch.observe(document.documentElement, { attributes: true, subtree: true });
      }),
    { shown, button },
  );
}

test('a dialog’s buttons ignore a press in its first half second, and take one after', async () => {
  const { page, problems } = await openGame(rig);
  const screenNow = () => page.evaluate(() => document.documentElement.dataset.screen);
  try {
    // The level-complete dialog, pressed the moment it shows.
    await page.click('#start');
    let early = pressAsSoonAsShown(page, { shown: '#modal', button: 'modal-primary' });
    await playLevel(page, 'mouse');
    assert.equal(await early, true);
    assert.equal(await screenNow(), 'dialog', 'the early press did nothing');
    await page.click('#modal-primary');
    await waitForView(page, isStudy, 'the study screen of level 2');

    // The question whether to stop.
    await settle(page);
    early = pressAsSoonAsShown(page, { shown: '#quit', button: 'quit-stop' });
    await page.click('#quit-open');
    assert.equal(await early, true);
    await animationFrames(page, 20);
    assert.ok(await page.locator('#quit').isVisible(), 'still asking');
    assert.equal(await screenNow(), 'play');

    // The start screen that stopping leads to.
    await page.waitForSelector('#quit[data-armed="yes"]');
    early = pressAsSoonAsShown(page, { shown: '#menu', button: 'start' });
    await page.click('#quit-stop');
    assert.equal(await early, true);
    await animationFrames(page, 40);
    assert.equal(await screenNow(), 'menu', 'no new game from the early press');
    await waitForScreen(page, 'menu');

    // The progress view, from the caregiver's area.
    await enterArea(page);
    early = pressAsSoonAsShown(page, { shown: '#progress', button: 'progress-close' });
    await page.click('#progress-open');
    assert.equal(await early, true);
    await animationFrames(page, 10);
    assert.ok(await page.locator('#progress').isVisible(), 'still open');
    await page.waitForSelector('#progress[data-armed="yes"]');
    await page.click('#progress-close');
    await page.locator('#progress').waitFor({ state: 'hidden' });
    await leaveArea(page);
    await waitForScreen(page, 'menu');

    // Once the half second is over, a press is taken.
    await page.click('#start');
    await waitForView(page, isStudy, 'a new game');
    assert.deepEqual(problems, []);
  } finally {
    await page.context().close();
  }
});

// Back on the start screen after a level left unfinished, one line says the
// record was kept; after the guide, with no session, nothing is said.
test('after a stopped session the start screen says in one line that the record was kept', async () => {
  const KEPT = '지금까지 하신 기록은 저장해 두었습니다.';
  const status = (page) => page.evaluate(() => document.getElementById('menu-status').textContent);
  const cases = [
    {
      name: '"그만하기" and its question',
      leave: async (page) => {
        await page.click('#quit-open');
        await page.waitForSelector('#quit[data-armed="yes"]');
        await page.click('#quit-stop');
      },
      said: KEPT,
    },
    { name: 'Escape on the study screen', leave: (page) => page.keyboard.press('Escape'), said: KEPT, study: true },
  ];
  const { page, problems } = await openGame(rig);
  try {
    // The guide and back: no session, no word.
    await page.keyboard.press('i');
    await waitForScreen(page, 'dialog');
    await page.keyboard.press('Escape');
    await waitForScreen(page, 'menu');
    assert.equal(await status(page), '', 'the guide left nothing to keep');
    for (const c of cases) {
      await page.keyboard.press('Enter');
      await waitForView(page, isStudy, 'the study screen');
      if (!c.study) await leaveStudy(page, 'keyboard');
      await c.leave(page);
      await waitForScreen(page, 'menu');
      assert.equal(await status(page), c.said, c.name);
      assert.equal(await page.locator('#menu-status').getAttribute('role'), 'status', 'said to a screen reader too');
    }
    assert.deepEqual(statuses(await gameLogBytes(page)), ['stopped', 'stopped']);
    assert.deepEqual(problems, []);
  } finally {
    await page.context().close();
  }
});
