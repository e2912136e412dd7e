// The guide explains the game: its whole text, as the game sends it, readable
// and scrolling inside the dialog with the buttons always on screen, a link to
// the research it names, and the button the game labels "메인으로 돌아가기".
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { REPO_ROOT, WEB_DIR, animationFrames, axeViolations, recordProblems } from './support.mjs';
import { DESKTOP, PHONE, PHONE_LANDSCAPE, openGame, sharedRig, waitForScreen } from './game.mjs';

const rig = sharedRig();

// The guide's lines from the game's own catalogue, an oracle the page did not write.
function guideLines() {
  const source = fs.readFileSync(path.join(REPO_ROOT, 'spaced_retrieval', 'language.cpp'), 'utf8');
  const body = /LICENSE_TEXT\s*=\s*((?:\s*"(?:[^"\\]|\\.)*")+)\s*;/.exec(source);
  assert.ok(body, 'LICENSE_TEXT found in language.cpp');
  const text = [...body[1].matchAll(/"((?:[^"\\]|\\.)*)"/g)].map((m) => m[1].replace(/\\n/g, '\n')).join('');
  return text.split('\n').slice(0, -1);
}

function readGuide(page) {
  return page.evaluate(() => {
    const doc = document.getElementById('modal-doc');
    const r = doc.getBoundingClientRect();
    const buttons = Array.from(document.querySelectorAll('#modal .dialog-buttons > :not([hidden])')).map((b) => {
      const box = b.getBoundingClientRect();
      return { id: b.id, text: b.textContent, top: box.top, bottom: box.bottom, height: box.height };
    });
    return {
      visible: doc.checkVisibility(),
      text: doc.textContent,
      headings: Array.from(doc.querySelectorAll('h3')).map((n) => n.textContent),
      lists: Array.from(doc.querySelectorAll('ul')).map((u) => Array.from(u.children).map((li) => li.textContent)),
      px: Math.min(...Array.from(doc.querySelectorAll('p, li, h3')).map((n) => parseFloat(getComputedStyle(n).fontSize))),
      scrollTop: doc.scrollTop,
      scrollHeight: doc.scrollHeight,
      clientHeight: doc.clientHeight,
      box: { top: r.top, bottom: r.bottom },
      buttons,
      viewport: window.innerHeight,
      lastVisible: (() => {
        const last = doc.lastElementChild.getBoundingClientRect();
        return last.bottom <= r.bottom + 1 && last.top >= r.top - 1;
      })(),
    };
  });
}

test('the whole guide text, in order, with its headings and lists', async () => {
  const { page, problems } = await openGame(rig);
  try {
    await page.click('#guide');
    await waitForScreen(page, 'dialog');
    const guide = await readGuide(page);
    assert.ok(guide.visible);
    // Every line of the game's text, list marks and continuation blanks aside.
    let at = 0;
    for (const line of guideLines().filter((l) => l.trim())) {
      const words = line.replace(/^-\s+/, '').trim();
      const found = guide.text.indexOf(words, at);
      assert.ok(found >= at, `"${words}" in order in the guide`);
      at = found + words.length;
    }
    assert.deepEqual(guide.headings, ['휘로담 안내', '연구 힌트', '조작 방법']);
    assert.deepEqual(
      guide.lists.map((l) => l.length),
      [3, 4],
    );
    assert.ok(guide.lists[0][0].endsWith('이를 간격회상(spaced retrieval)이라고 합니다.'), 'the continued item is one item');
    assert.deepEqual(
      guide.buttons.map((b) => [b.id, b.text]),
      [
        ['modal-research', '참고한 연구 자세히 보기'],
        ['modal-primary', '메인으로 돌아가기'],
      ],
    );
    assert.deepEqual(problems, []);
  } finally {
    await page.context().close();
  }
});

test('the guide scrolls inside its dialog at every size, by touch, wheel and keys, its buttons on screen', async () => {
  const { page, problems } = await openGame(rig);
  try {
    await page.keyboard.press('i');
    await waitForScreen(page, 'dialog');
    for (const viewport of [PHONE, PHONE_LANDSCAPE, DESKTOP]) {
      await page.setViewportSize(viewport);
      await animationFrames(page, 3);
      const where = `${viewport.width}x${viewport.height}`;
      let guide = await readGuide(page);
      assert.ok(guide.px >= 20, `${where}: guide text at ${guide.px}px`);
      for (const b of guide.buttons) {
        assert.ok(b.top >= 0 && b.bottom <= guide.viewport, `${where}: ${b.id} off screen`);
        assert.ok(b.height >= 44, `${where}: ${b.id} ${b.height}px high`);
      }
      if (guide.scrollHeight <= guide.clientHeight) continue;
      // The keys scroll the text with the focus on the dialog's button.
      assert.equal(await page.evaluate(() => document.activeElement.id), 'modal-primary', where);
      await page.keyboard.press('End');
      await animationFrames(page, 2);
      guide = await readGuide(page);
      assert.ok(guide.lastVisible, `${where}: End shows the last line`);
      await page.keyboard.press('Home');
      await page.keyboard.press('ArrowDown');
      await animationFrames(page, 2);
      const down = (await readGuide(page)).scrollTop;
      assert.ok(down > 0 && down < guide.scrollTop, `${where}: ArrowDown scrolls a line (${down})`);
      // The wheel over the text scrolls it too.
      await page.evaluate(() => document.getElementById('modal-doc').scrollTo(0, 0));
      const box = await page.locator('#modal-doc').boundingBox();
      await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
      await page.mouse.wheel(0, 400);
      await page.waitForFunction(() => document.getElementById('modal-doc').scrollTop > 0);
      guide = await readGuide(page);
      for (const b of guide.buttons) assert.ok(b.bottom <= guide.viewport, `${where}: ${b.id} stays on screen`);
    }
    await page.keyboard.press('Escape');
    await waitForScreen(page, 'menu');
    assert.deepEqual(problems, []);
  } finally {
    await page.context().close();
  }
});

// The research basis's headings, read from the markdown itself.
function researchHeadings() {
  const source = fs.readFileSync(path.join(REPO_ROOT, 'RESEARCH_BASIS.md'), 'utf8');
  return [...source.matchAll(/^(#{1,3}) (.+)$/gm)].map((m) => `h${m[1].length} ${m[2].trim()}`);
}

test('the research link opens the research basis as a page beside the game, readable on a phone, which goes on', async () => {
  const { page, context, problems } = await openGame(rig);
  try {
    await page.click('#guide');
    await waitForScreen(page, 'dialog');
    const link = page.locator('#modal-research');
    assert.equal(await link.getAttribute('href'), 'research.html');
    const [opened, request] = await Promise.all([
      context.waitForEvent('page'),
      context.waitForEvent('request', (r) => r.isNavigationRequest() && r.url().endsWith('/research.html')),
      link.click(),
    ]);
    assert.equal(request.url(), `${rig.server.url}research.html`);
    assert.notEqual(opened, page, 'a page of its own, beside the game');
    await opened.waitForLoadState('load');
    const openedProblems = recordProblems(opened).problems;
    // Every heading of the document, in its order and level, and no markdown left showing.
    const headings = await opened.$$eval('h1, h2, h3', (hs) => hs.map((h) => `${h.tagName.toLowerCase()} ${h.textContent.trim()}`));
    assert.deepEqual(headings, researchHeadings());
    assert.equal(await opened.evaluate(() => /(^|\n)#+ |\*\*/.test(document.body.innerText)), false);
    // A phone's narrow screen: large text, no sideways scrolling, axe clean.
    for (const viewport of [PHONE, { width: 320, height: 568 }]) {
      await opened.setViewportSize(viewport);
      const m = await opened.evaluate(() => {
        let smallest = Infinity;
        const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
        for (let n = walker.nextNode(); n; n = walker.nextNode()) {
          if (n.textContent.trim()) smallest = Math.min(smallest, parseFloat(getComputedStyle(n.parentElement).fontSize));
        }
        return { smallest, wide: document.documentElement.scrollWidth - window.innerWidth };
      });
      assert.ok(m.smallest >= 22, `text of ${m.smallest} px at ${viewport.width}`);
      assert.ok(m.wide <= 0, `${m.wide} px of sideways scrolling at ${viewport.width}`);
      assert.deepEqual(await axeViolations(opened), [], `axe at ${viewport.width}`);
    }
    // The service worker keeps it with the build, for reading offline.
    const build = JSON.parse(/HWIRODAM_BUILD = (\{.*\});/.exec(fs.readFileSync(path.join(WEB_DIR, 'build-id.js'), 'utf8'))[1]);
    for (const name of ['research.html', 'research.css']) assert.ok(build.files.includes(name), `${name} kept offline`);
    await opened.close();
    assert.deepEqual(openedProblems, []);
    assert.equal(await page.evaluate(() => document.documentElement.dataset.screen), 'dialog', 'the game stays');
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});
