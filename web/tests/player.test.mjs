// The player's choices in Chromium: the method settings by mouse, a miss with
// the right answer shown and the toast that waits for "다음"; a run stopped in
// level 3 that the next visit goes on with; a touch that slides off an
// option; the wrong answer on a phone held upright, as a screenshot.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import {
  PHONE,
  answer,
  enterArea,
  leaveArea,
  pressArea,
  gameLogBytes,
  isStudy,
  isTrial,
  leaveStudy,
  openGame,
  optionCentre,
  playLevel,
  readScreen,
  rightIndex,
  screenshot,
  seeView,
  settle,
  sharedRig,
  waitForScreen,
  waitForView,
} from './game.mjs';

const rig = sharedRig();

const WAITING = JSON.stringify({ version: 1, feedback: 'until_pressed', show_answer_after_miss: true, ask_again_after_miss: false });

function logRows(bytes) {
  const text = new TextDecoder('utf-8').decode(Uint8Array.from(bytes || []));
  return text.split('\r\n').filter(Boolean).slice(1).map((line) => line.split(','));
}

test('the method settings by mouse in the caregiver area, then a miss shows the right answer and waits for 다음', async () => {
  const { page, problems } = await openGame(rig);
  try {
    await enterArea(page);
    await pressArea(page, '#family-method-open');
    await page.waitForSelector('#family-method-pane', { state: 'visible' });
    await pressArea(page, '#family-method-pane input[value="until_pressed"]');
    await pressArea(page, '#family-method-pane input[name="show_answer_after_miss"]');
    // The pane as the game's settings table makes it.
    await screenshot(page, 'settings-method-pane');
    await pressArea(page, '#family-method-back');
    await leaveArea(page);
    const stored = JSON.parse(await page.evaluate(() => localStorage.getItem('hwirodam-settings')));
    assert.deepEqual(stored, { version: 1, feedback: 'until_pressed', show_answer_after_miss: true, ask_again_after_miss: false });

    await waitForScreen(page, 'menu');
    await page.click('#start');
    await waitForView(page, isStudy, 'the study screen');
    const trial = await leaveStudy(page, 'mouse');
    const right = rightIndex(trial);
    const wrong = (right + 1) % 4;
    const rightText = trial.blocks.filter((b) => b.option)[right].text;
    const at = await optionCentre(page, wrong);
    await page.mouse.click(at.x, at.y);
    const feedback = await seeView(page, (v) => v.toast !== '', 'the toast');
    assert.equal(feedback.toast, `정답은 ‘${rightText}’입니다.`);
    await page.waitForSelector('#toast-next', { state: 'visible' });
    // Far longer than the game's own toast: it is still there.
    await page.waitForTimeout(3000);
    assert.equal((await readScreen(page)).toast, feedback.toast);
    // The right option's outline is drawn on the canvas in the success
    // colour, the wrong one's in the panel border's.
    const edge = (index) =>
      page.evaluate((i) => {
        const block = document.querySelectorAll('#blocks .block')[i + 1];
        const x = parseInt(block.style.left, 10) + 3;
        const y = parseInt(block.style.top, 10) + Math.floor(parseInt(block.style.height, 10) / 2);
        return Array.from(document.getElementById('canvas').getContext('2d').getImageData(x, y, 1, 1).data.slice(0, 3));
      }, index);
    assert.deepEqual(await edge(right), [73, 171, 112]);
    assert.notDeepEqual(await edge(wrong), [73, 171, 112]);
    // Neither the toast nor its button lies over an option.
    const boxes = await page.evaluate(() =>
      [
        document.getElementById('toast'),
        document.getElementById('toast-next'),
        ...document.querySelectorAll('#choices .block'),
      ].map((node) => {
        const r = node.getBoundingClientRect();
        return { left: r.left, top: r.top, right: r.right, bottom: r.bottom };
      }),
    );
    const overlap = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
    assert.equal(boxes.length, 6);
    for (const option of boxes.slice(2)) {
      assert.ok(!overlap(boxes[0], option) && !overlap(boxes[1], option), JSON.stringify({ boxes }));
    }
    await screenshot(page, 'desktop_wrong_answer_shown');
    await page.click('#toast-next');
    const next = await waitForView(page, (v) => isTrial(v) && v.left[1] !== trial.left[1], 'the next trial');
    assert.equal(next.toast, '');
    assert.deepEqual(problems, []);
  } finally {
    await page.context().close();
  }
});

// A stopped run at level 4, on phones held upright and sideways, by touch:
// going on is the first and the primary button, starting over a quieter one
// well apart from it, and a status line appearing moves neither.
test('with a saved level, continuing comes first and starting over is the quieter button', async () => {
  const sizes = [
    { name: 'upright', viewport: PHONE },
    { name: 'sideways', viewport: { width: PHONE.height, height: PHONE.width } },
  ];
  for (const size of sizes) {
    const saved = JSON.stringify({ version: 1, next_level: 3 });
    const { page, problems } = await openGame(rig, {
      viewport: size.viewport,
      hasTouch: true,
      initScript: `localStorage.setItem('hwirodam-resume', ${JSON.stringify(saved)});`,
    });
    try {
      await waitForScreen(page, 'menu');
      await settle(page);
      const looks = await page.evaluate(() => {
        const box = (id) => document.getElementById(id).getBoundingClientRect();
        const style = (id) => getComputedStyle(document.getElementById(id));
        const ids = [...document.querySelectorAll('#menu button')].filter((b) => !b.hidden).map((b) => b.id);
        return {
          first: ids[0],
          active: document.activeElement.id,
          continueText: document.getElementById('continue').textContent,
          startText: document.getElementById('start').textContent,
          continueFill: style('continue').backgroundColor,
          startFill: style('start').backgroundColor,
          continueBox: box('continue').toJSON(),
          startBox: box('start').toJSON(),
        };
      });
      assert.equal(looks.first, 'continue', size.name);
      assert.equal(looks.active, 'continue', size.name);
      assert.equal(looks.continueText, '4단계부터 이어서 하기', size.name);
      assert.equal(looks.startText, '처음부터 다시 하기', size.name);
      assert.notEqual(looks.continueFill, looks.startFill, `${size.name}: ${JSON.stringify(looks)}`);
      // Well apart: a finger's width at least between them.
      const apart = Math.max(looks.startBox.top - looks.continueBox.bottom, looks.startBox.left - looks.continueBox.right);
      assert.ok(apart >= 40, `${size.name}: ${JSON.stringify(looks)}`);
      await screenshot(page, `menu-saved-level-${size.name}`);

      const before = await page.evaluate(() => [...document.querySelectorAll('#menu button')].map((b) => b.getBoundingClientRect().top));
      await page.evaluate(() => {
        document.getElementById('menu-status').textContent = '기록을 내려받았습니다. 이 기기의 내려받기 폴더에 있습니다.';
      });
      const after = await page.evaluate(() => [...document.querySelectorAll('#menu button')].map((b) => b.getBoundingClientRect().top));
      assert.deepEqual(after, before, `${size.name}: a status line moved the buttons`);

      await page.tap('#continue');
      const study = await waitForView(page, isStudy, 'level 4');
      assert.deepEqual(study.left, ['단계 4'], size.name);
      assert.deepEqual(problems, [], size.name);
    } finally {
      await page.context().close();
    }
  }
});

// On a phone turned sideways every dialog's buttons are on screen as it
// opens: a tap meant for 저장하기 cannot land on a choice scrolled under it.
test('sideways, the dialogs open with their buttons on screen', async () => {
  const { page, problems } = await openGame(rig, { viewport: { width: PHONE.height, height: PHONE.width }, hasTouch: true });
  try {
    const dialogs = [
      { open: '#settings-open', buttons: ['#settings-close'], close: '#settings-close' },
      { open: '#caregiver-open', buttons: ['#family-pin-ok', '#family-forgot'], close: '#family-gate .family-close' },
    ];
    for (const d of dialogs) {
      await settle(page);
      await page.tap(d.open);
      await page.waitForSelector(d.buttons[0], { state: 'visible' });
      const boxes = await page.evaluate((ids) => ids.map((id) => document.querySelector(id).getBoundingClientRect().toJSON()), d.buttons);
      for (const [i, b] of boxes.entries()) {
        assert.ok(b.top >= 0 && b.bottom <= PHONE.width, `${d.buttons[i]} ${JSON.stringify(b)}`);
      }
      await settle(page);
      await screenshot(page, `sideways-${d.open.slice(1)}`);
      await settle(page);
      await page.tap(d.close);
      await page.waitForSelector(d.buttons[0], { state: 'hidden' });
    }
    assert.deepEqual(problems, []);
  } finally {
    await page.context().close();
  }
});

test('a run stopped in level 3 goes on there on the next visit, with a row of its own', async () => {
  const { page, problems } = await openGame(rig);
  try {
    assert.equal(await page.locator('#continue').isHidden(), true);
    await page.keyboard.press('Enter');
    await playLevel(page, 'keyboard');
    await page.keyboard.press('Enter');
    await playLevel(page, 'keyboard');
    await page.keyboard.press('Enter');
    const study = await waitForView(page, isStudy, 'the study screen of level 3');
    assert.deepEqual(study.left, ['단계 3']);
    await page.keyboard.press('Escape');
    await waitForScreen(page, 'menu');
    assert.equal(await page.locator('#continue').textContent(), '3단계부터 이어서 하기');
    assert.equal(logRows(await gameLogBytes(page)).length, 1);

    // The next visit: the same store, the same offer.
    await page.reload({ waitUntil: 'load' });
    await waitForScreen(page, 'menu', 60_000);
    assert.equal(await page.locator('#continue').isVisible(), true);
    assert.match(await page.locator('#menu .hint-keys').textContent(), /C 키로 이어서/);
    await page.keyboard.press('c');
    const again = await waitForView(page, isStudy, 'level 3 built anew');
    assert.deepEqual(again.left, ['단계 3']);
    const trial = await leaveStudy(page, 'keyboard');
    await answer(page, 'keyboard', trial);
    // Asked whether to stop, the player hears where the next visit begins.
    assert.equal(
      await page.locator('#quit-body').textContent(),
      '지금까지 푸신 기록은 저장됩니다. 다음에는 3단계부터 이어서 할 수 있습니다.',
    );
    await page.keyboard.press('Escape');
    await waitForScreen(page, 'menu');
    const rows = logRows(await gameLogBytes(page));
    assert.equal(rows.length, 2, JSON.stringify(rows));
    assert.equal(rows[1][1], 'stopped');
    assert.equal(Number(rows[1][7]) + Number(rows[1][8]), 1);
    assert.equal(await page.locator('#continue').textContent(), '3단계부터 이어서 하기');
    assert.deepEqual(problems, []);
  } finally {
    await page.context().close();
  }
});

test('a touch that slides from option 1 to option 2 answers nothing; a tap on option 2 answers', async () => {
  const { page, problems } = await openGame(rig, { hasTouch: true });
  try {
    const tap = async (selector) => {
      const box = await page.locator(selector).boundingBox();
      await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
    };
    await tap('#start');
    await waitForView(page, isStudy, 'the study screen');
    const trial = await leaveStudy(page, 'touch');
    const first = await optionCentre(page, 0);
    const second = await optionCentre(page, 1);
    const cdp = await page.context().newCDPSession(page);
    const touch = (type, p) =>
      cdp.send('Input.dispatchTouchEvent', { type, touchPoints: p ? [{ x: p.x, y: p.y }] : [] });
    await touch('touchStart', first);
    for (let i = 1; i <= 5; i++) {
      await touch('touchMove', { x: first.x, y: first.y + ((second.y - first.y) * i) / 5 });
    }
    await touch('touchEnd');
    await settle(page);
    await page.waitForTimeout(1000);
    let view = await readScreen(page);
    assert.equal(view.toast, '', 'no answer was taken');
    assert.equal(view.left[1], trial.left[1]);
    await touch('touchStart', second);
    await touch('touchEnd');
    view = await seeView(page, (v) => v.toast !== '', 'the answer to option 2');
    assert.ok(view.toast === '맞았습니다.' || view.toast === '괜찮습니다. 천천히 다시 떠올려 보세요.');
    assert.deepEqual(problems, []);
  } finally {
    await page.context().close();
  }
});

test('a phone held upright: the wrong answer with the right one marked and the toast waiting', async () => {
  const { page, problems } = await openGame(rig, {
    viewport: PHONE,
    hasTouch: true,
    initScript: `localStorage.setItem('hwirodam-settings', ${JSON.stringify(WAITING)});`,
  });
  try {
    const box = await page.locator('#start').boundingBox();
    await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
    await waitForView(page, isStudy, 'the study screen');
    const trial = await leaveStudy(page, 'touch');
    const right = rightIndex(trial);
    const at = await optionCentre(page, (right + 1) % 4);
    await page.touchscreen.tap(at.x, at.y);
    await seeView(page, (v) => v.toast.startsWith('정답은'), 'the right answer in the toast');
    await page.waitForSelector('#toast-next', { state: 'visible' });
    await page.waitForSelector('#column-options button.right-answer');
    const marked = await page.locator('#column-options button.right-answer').getAttribute('data-index');
    assert.equal(Number(marked), right);
    await settle(page);
    await screenshot(page, 'phone_wrong_answer_shown');
    assert.deepEqual(problems, []);
  } finally {
    await page.context().close();
  }
});
