// On a device with touch alone the page's hints speak of touching, never of
// keys: the start screen, the study hint, the dialogs and the guide. With a
// keyboard at hand the game's own words stay.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { axeViolations } from './support.mjs';
import { PHONE, TABLET, isStudy, openGame, playLevel, readScreen, screenshot, sharedRig, waitForScreen, waitForView } from './game.mjs';

const rig = sharedRig();

// Words that only make sense with a keyboard.
const KEYS = /스페이스|엔터|키보드|Esc|ESC|I 키/;

// Every text a person sees on the page now, one entry per element.
function visibleTexts(page) {
  return page.evaluate(() => {
    const out = [];
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      const el = node.parentElement;
      if (!node.textContent.trim() || !el || el.closest('script, noscript, style')) continue;
      if (!el.checkVisibility({ visibilityProperty: true, opacityProperty: true })) continue;
      if (el.closest('#menu[data-off]')) continue;
      out.push(node.textContent.trim());
    }
    return out;
  });
}

async function keyWordsShown(page) {
  return (await visibleTexts(page)).filter((t) => KEYS.test(t));
}

test('touch alone: no screen speaks of keys', async () => {
  for (const viewport of [PHONE, TABLET]) {
    const where = `${viewport.width}x${viewport.height}`;
    const { page, problems } = await openGame(rig, { viewport, hasTouch: true });
    try {
      assert.ok(await page.evaluate(() => matchMedia('(hover: none) and (pointer: coarse)').matches), where);
      assert.deepEqual(await keyWordsShown(page), [], `${where}: start screen`);
      assert.ok((await visibleTexts(page)).includes('원하는 단추를 손가락으로 눌러 주세요.'), `${where}: the touch hint`);
      await screenshot(page, `menu-touch-${where}`);
      assert.deepEqual(await axeViolations(page), [], `${where}: axe on the start screen`);

      await page.tap('#start');
      const study = await waitForView(page, isStudy, 'the study screen');
      assert.equal(study.blocks[3].text, '다 외우셨으면 화면을 눌러 주세요.', where);
      assert.deepEqual(await keyWordsShown(page), [], `${where}: study screen`);

      const { dialog } = await playLevel(page, 'touch');
      assert.equal(await page.locator('#modal-body').textContent(), '다음 단계 버튼을 누르면 계속 진행합니다.', where);
      assert.deepEqual(await keyWordsShown(page), [], `${where}: level-complete dialog`);
      assert.equal(dialog.title, '단계를 마쳤습니다');

      await page.tap('#modal-secondary');
      await waitForScreen(page, 'menu');
      await page.tap('#guide');
      await waitForScreen(page, 'dialog');
      assert.equal(await page.locator('#modal-body').textContent(), '메인으로 돌아가기 버튼을 누르면 빠져나옵니다.', where);
      const guide = await page.locator('#modal-doc').textContent();
      assert.ok(guide.includes('다 보셨으면 화면을 눌러 주세요.'), `${where}: ${guide}`);
      assert.ok(!KEYS.test(guide), `${where}: the guide speaks of keys: ${guide}`);
      await screenshot(page, `guide-touch-${where}`);
      assert.deepEqual(await axeViolations(page), [], `${where}: axe on the guide`);
      assert.deepEqual(problems, [], where);
    } finally {
      await page.context().close();
    }
  }
});

test('with a keyboard the game’s own words stay, keys and all', async () => {
  const { page, problems } = await openGame(rig);
  try {
    assert.ok((await visibleTexts(page)).includes('키보드로는 엔터 키로 시작하고, I 키로 안내를 엽니다.'));
    await page.keyboard.press('Enter');
    const study = await waitForView(page, isStudy, 'the study screen');
    assert.equal(study.blocks[3].text, '다 외우셨으면 화면을 누르거나 스페이스를 누르세요.');
    await page.keyboard.press('Escape');
    await waitForScreen(page, 'menu');
    await page.keyboard.press('i');
    await waitForScreen(page, 'dialog');
    assert.equal(await page.locator('#modal-body').textContent(), '메인으로 돌아가기 버튼이나 Esc 키로 빠져나올 수 있습니다.');
    assert.ok((await page.locator('#modal-doc').textContent()).includes('다 보셨으면 화면을 누르거나 스페이스를 누르세요.'));
    assert.equal((await readScreen(page)).title, '게임 안내');
    assert.deepEqual(problems, []);
  } finally {
    await page.context().close();
  }
});
