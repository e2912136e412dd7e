// What is the caregiver's lives behind the number: on a phone held upright by
// touch and on a laptop, the start screen keeps playing, the guide and the
// player's own settings, and the caregiver's area, after its first-use
// screen, reaches 지난 기록 with its summary, both downloads (read back) and
// the method settings, which the game then plays with.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import { test } from 'node:test';
import { axeViolations } from './support.mjs';
import {
  PHONE,
  PHONE_LANDSCAPE,
  answer,
  downloadFromArea,
  enterArea,
  gameLogBytes,
  isStudy,
  leaveArea,
  leaveStudy,
  openGame,
  openProgressView,
  optionCentre,
  pressArea,
  pressOn,
  rightIndex,
  screenshot,
  seeView,
  settle,
  sharedRig,
  waitForScreen,
  waitForView,
} from './game.mjs';

const rig = sharedRig();

const LAPTOP = { width: 1366, height: 768 };
const SIZES = [
  { name: 'phone', viewport: PHONE, touch: true },
  { name: 'laptop', viewport: LAPTOP, touch: false },
];

// What the player's start screen may offer, nothing else.
const PLAYER_BUTTONS = ['start', 'guide', 'settings-open', 'caregiver-open'];

const visibleMenuButtons = (page) =>
  page.$$eval('#menu button', (list) => list.filter((b) => !b.hidden && b.getClientRects().length > 0).map((b) => b.id));

// Python's csv module reads the downloads back.
function pythonRows(bytes, encoding) {
  const out = execFileSync(
    'python3',
    ['-c', `import csv,io,json,sys; print(json.dumps(list(csv.reader(io.StringIO(sys.stdin.buffer.read().decode("${encoding}"), newline="")))))`],
    { input: Buffer.from(bytes) },
  );
  return JSON.parse(out.toString('utf8'));
}

async function press(page, selector, touch) {
  if (touch) await page.tap(selector);
  else await page.click(selector);
}

// One right and one wrong answer, then back to the start screen: a stopped session.
async function playTwoAnswers(page, input) {
  await press(page, '#start', input === 'touch');
  await waitForView(page, isStudy, 'the study screen');
  await settle(page);
  let view = await leaveStudy(page, input);
  view = (await answer(page, input, view)).next;
  view = (await answer(page, input, view, (rightIndex(view) + 1) % 4)).next;
  await settle(page);
  await page.keyboard.press('Escape');
  await waitForScreen(page, 'menu');
}

test('the start screen upright and sideways offers the player only what is theirs', async () => {
  for (const size of [...SIZES, { name: 'phone-sideways', viewport: PHONE_LANDSCAPE, touch: true }]) {
    const { page, problems } = await openGame(rig, { viewport: size.viewport, hasTouch: size.touch });
    try {
      assert.deepEqual(await visibleMenuButtons(page), PLAYER_BUTTONS, size.name);
      const words = await page.locator('#menu').innerText();
      for (const word of ['지난 기록', '내려받기', '보호자용 요약']) assert.ok(!words.includes(word), `${size.name}: no "${word}" on the start screen`);
      // Every button fits the screen, none cut off or scrolled away.
      const outside = await page.$$eval('#menu button', (list) =>
        list
          .filter((b) => !b.hidden && b.getClientRects().length > 0)
          .filter((b) => {
            const r = b.getBoundingClientRect();
            return r.top < 0 || r.left < 0 || r.bottom > innerHeight || r.right > innerWidth;
          })
          .map((b) => b.id),
      );
      assert.deepEqual(outside, [], size.name);
      await screenshot(page, `start-screen-${size.name}`);
      assert.deepEqual(problems, [], size.name);
    } finally {
      await page.context().close();
    }
  }
});

test('the caregiver area reaches the records, both downloads and the summary, and goes back there', async () => {
  for (const size of SIZES) {
    const input = size.touch ? 'touch' : 'mouse';
    const { page, problems } = await openGame(rig, { viewport: size.viewport, hasTouch: size.touch });
    try {
      await playTwoAnswers(page, input);

      // No number chosen yet: the first-use screen comes first, the records behind it.
      await press(page, '#caregiver-open', size.touch);
      await page.waitForSelector('#family-gate', { state: 'visible' });
      assert.match(await page.locator('#family-pin-prompt').textContent(), /정해 주세요/, size.name);
      assert.equal(await page.locator('#progress-open').isVisible(), false, `${size.name}: no records before the number`);
      await enterArea(page, { touch: size.touch });
      await page.locator('#family-records').scrollIntoViewIfNeeded();
      await screenshot(page, `caregiver-records-${size.name}`);
      assert.deepEqual(await axeViolations(page), [], `${size.name}: axe on the area's list`);

      // 기록 내려받기: the game's own file, byte for byte.
      const plain = await downloadFromArea(page, '#download');
      assert.deepEqual(plain.bytes, await gameLogBytes(page), size.name);
      assert.equal(plain.said, '기록을 내려받았습니다.', size.name);
      const rows = pythonRows(plain.bytes, 'utf-8');
      assert.equal(rows.length, 2, `${size.name}: the heading and one session`);
      assert.equal(rows[1][1], 'stopped', size.name);
      assert.deepEqual([rows[1][7], rows[1][8]], ['1', '1'], `${size.name}: one right, one wrong`);

      // 엑셀용 내려받기: the same session for a spreadsheet.
      const sheet = await downloadFromArea(page, '#download-excel');
      assert.deepEqual(sheet.bytes.slice(0, 3), [0xef, 0xbb, 0xbf], size.name);
      assert.equal(sheet.said, '엑셀용 기록을 내려받았습니다.', size.name);
      const sheetRows = pythonRows(sheet.bytes, 'utf-8-sig');
      assert.equal(sheetRows.length, 2, size.name);
      assert.equal(sheetRows[1][1], '중간에 그만둠', size.name);

      // 지난 기록 covers the area; its summary; the answers' download.
      await openProgressView(page, { touch: size.touch });
      assert.equal(await page.locator('#caregiver-veil').isVisible(), false, `${size.name}: the view covers the area`);
      assert.equal(await page.locator('#progress-list li').count(), 1, size.name);
      await press(page, '#summary-open', size.touch);
      await page.waitForFunction(() => document.getElementById('progress').dataset.pane === 'summary');
      assert.ok((await page.locator('#summary-facts li').count()) >= 1, `${size.name}: the facts asked are summed up`);
      const [answers] = await Promise.all([page.waitForEvent('download'), press(page, '#download-answers', size.touch)]);
      const answerRows = pythonRows([...fs.readFileSync(await answers.path())], 'utf-8');
      assert.equal(answerRows.length, 3, `${size.name}: the heading and two answers`);
      await press(page, '#progress-close', size.touch);

      // Back in the area, where the caregiver left it.
      await page.waitForSelector('#family-list-pane', { state: 'visible' });
      assert.equal(await page.evaluate(() => document.activeElement.id), 'progress-open', size.name);
      await leaveArea(page);
      assert.deepEqual(await visibleMenuButtons(page), PLAYER_BUTTONS, `${size.name}: the start screen as before`);
      assert.deepEqual(problems, [], size.name);
    } finally {
      await page.context().close();
    }
  }
});

test('the method settings live in the caregiver area: a change is kept and the game plays with it', async () => {
  for (const size of [...SIZES, { name: 'phone-sideways', viewport: PHONE_LANDSCAPE, touch: true }]) {
    const input = size.touch ? 'touch' : 'mouse';
    const { page, problems } = await openGame(rig, { viewport: size.viewport, hasTouch: size.touch });
    try {
      // The player's 설정 holds none of the method's rows.
      await press(page, '#settings-open', size.touch);
      await page.waitForSelector('#settings[data-armed="yes"]', { state: 'visible' });
      assert.equal(await page.locator('#settings .setting').count(), 0, `${size.name}: no method rows in 설정`);
      await page.waitForSelector('#read-aloud-box', { state: 'visible' });
      // The read-aloud switch acts at once: with no row to save, no 저장하기, and 닫기 has the focus.
      assert.equal(await page.locator('#settings-save').isVisible(), false, size.name);
      assert.equal(await page.evaluate(() => document.activeElement.id), 'settings-close', size.name);
      await press(page, '#settings-close', size.touch);
      await page.waitForSelector('#settings-veil', { state: 'hidden' });

      await enterArea(page, { touch: size.touch });
      await pressArea(page, '#family-method-open', { touch: size.touch });
      await page.waitForSelector('#family-method-pane', { state: 'visible' });
      await page.waitForSelector('#caregiver[data-armed="yes"]', { state: 'attached' });
      const boxes = await page.$$eval('#family-method-pane .setting input', (list) => list.map((i) => [i.name, i.value, i.checked]));
      // As the game's table makes them, its defaults chosen.
      assert.deepEqual(
        boxes.filter(([, , checked]) => checked).map(([name, value]) => (value === 'on' ? name : `${name}=${value}`)),
        ['feedback=brief'],
        size.name,
      );
      // Every choice and the way back on screen as the pane opens: no tap lands on a choice scrolled under 돌아가기.
      const offScreen = await page.$$eval('#family-method-pane .setting label, #family-method-back', (list) =>
        list
          .map((n) => [n.textContent.trim(), n.getBoundingClientRect()])
          .filter(([, r]) => r.top < 0 || r.bottom > innerHeight || r.left < 0 || r.right > innerWidth)
          .map(([text]) => text),
      );
      assert.deepEqual(offScreen, [], size.name);
      await screenshot(page, `caregiver-method-${size.name}`);
      assert.deepEqual(await axeViolations(page), [], `${size.name}: axe on the method's pane`);
      await pressArea(page, '#family-method-pane input[value="until_pressed"]', { touch: size.touch });
      assert.equal(await page.locator('#caregiver-status').textContent(), '저장했습니다.', size.name);
      await pressArea(page, '#family-method-pane input[name="show_answer_after_miss"]', { touch: size.touch });
      const stored = JSON.parse(await page.evaluate(() => localStorage.getItem('hwirodam-settings')));
      assert.deepEqual(stored, { version: 1, feedback: 'until_pressed', show_answer_after_miss: true, ask_again_after_miss: false }, size.name);
      await pressArea(page, '#family-method-back', { touch: size.touch });
      await page.waitForSelector('#family-list-pane', { state: 'visible' });
      assert.equal(await page.evaluate(() => document.activeElement.id), 'family-method-open', size.name);
      await leaveArea(page);

      // A miss shows the right answer and waits for 다음: the game has them.
      await settle(page);
      await press(page, '#start', size.touch);
      await waitForView(page, isStudy, 'the study screen');
      await settle(page);
      const trial = await leaveStudy(page, input);
      const rightText = trial.blocks.filter((b) => b.option)[rightIndex(trial)].text;
      await pressOn(page, input, await optionCentre(page, (rightIndex(trial) + 1) % 4));
      const feedback = await seeView(page, (v) => v.toast !== '', 'the toast');
      assert.equal(feedback.toast, `정답은 ‘${rightText}’입니다.`, size.name);
      await page.waitForSelector('#toast-next', { state: 'visible' });
      assert.deepEqual(problems, [], size.name);
    } finally {
      await page.context().close();
    }
  }
});

// A full storage: the change is refused by the browser, the caregiver is told
// so in the area, and the game still plays this visit with what was chosen.
test('the method settings on a full storage: said in the area, and this visit plays with them', async () => {
  const full = `(() => {
    const setItem = Storage.prototype.setItem;
    Storage.prototype.setItem = function (key, value) {
      if (key === 'hwirodam-settings') throw new DOMException('full', 'QuotaExceededError');
      return setItem.call(this, key, value);
    };
  })();`;
  const { page, problems } = await openGame(rig, { viewport: LAPTOP, initScript: full });
  try {
    await enterArea(page);
    await pressArea(page, '#family-method-open');
    await page.waitForSelector('#family-method-pane', { state: 'visible' });
    await pressArea(page, '#family-method-pane input[value="until_pressed"]');
    assert.equal(await page.locator('#caregiver-status').textContent(), '이 브라우저가 저장을 거절했습니다. 저장 공간을 확인해 주세요.');
    assert.equal(await page.evaluate(() => localStorage.getItem('hwirodam-settings')), null, 'nothing half-written');
    await pressArea(page, '#family-method-back');
    await leaveArea(page);
    await settle(page);
    await page.click('#start');
    await waitForView(page, isStudy, 'the study screen');
    await settle(page);
    const trial = await leaveStudy(page, 'mouse');
    await pressOn(page, 'mouse', await optionCentre(page, rightIndex(trial)));
    await seeView(page, (v) => v.toast !== '', 'the toast');
    // 누를 때까지: the feedback waits for 다음.
    await page.waitForSelector('#toast-next', { state: 'visible' });
    assert.deepEqual(problems, []);
  } finally {
    await page.context().close();
  }
});
