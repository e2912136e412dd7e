// A face with its photo in Chromium, on an upright phone by touch: bad
// pictures told with the game's words, a camera's picture taken, scaled and
// kept on the device, shown on the study screen and beside the question
// (pixels read back from the canvas), kept across a reload, and carried by
// the export into another browser byte for byte.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import { REPO_ROOT } from './support.mjs';
import { DESKTOP, PHONE, isStudy, isTrial, leaveStudy, openGame, screenshot, settle, sharedRig, waitForView } from './game.mjs';

const rig = sharedRig();
const PIN = '2468';
const QUESTION = '이 분은 누구신가요?';
const SENTENCE = '이 분은 손녀 하윤입니다.';

async function press(page, selector) {
  await page.waitForSelector('#caregiver[data-armed="yes"]', { state: 'attached' });
  await page.tap(selector);
}

async function openArea(page, times) {
  await page.waitForSelector('#caregiver-open', { state: 'visible' });
  await settle(page);
  await page.tap('#caregiver-open');
  await page.waitForSelector('#caregiver-veil', { state: 'visible' });
  for (let i = 0; i < times; i++) {
    await page.fill('#family-pin', PIN);
    await press(page, '#family-pin-ok');
  }
  await page.waitForSelector('#family-list-pane', { state: 'visible' });
}

// A camera's picture made by the page's own encoder: red on the left, blue
// on the right, larger than the game keeps.
function cameraPicture(page, type) {
  return page.evaluate(async (mime) => {
    const canvas = document.createElement('canvas');
    canvas.width = 1600;
    canvas.height = 1200;
    const c = canvas.getContext('2d');
    c.fillStyle = 'rgb(200, 30, 30)';
    c.fillRect(0, 0, 800, 1200);
    c.fillStyle = 'rgb(30, 30, 200)';
    c.fillRect(800, 0, 800, 1200);
    const blob = await new Promise((resolve) => canvas.toBlob(resolve, mime, 0.92));
    return Array.from(new Uint8Array(await blob.arrayBuffer()));
  }, type);
}

// The kept photos in the page's store on the device.
const keptPhotos = (page) =>
  page.evaluate(
    () =>
      new Promise((resolve, reject) => {
        const open = indexedDB.open('hwirodam-photos', 1);
        open.onerror = () => reject(open.error);
        open.onsuccess = () => {
          const store = open.result.transaction('photos', 'readonly').objectStore('photos');
          const keys = store.getAllKeys();
          const values = store.getAll();
          values.onsuccess = () => {
            const out = {};
            keys.result.forEach((k, i) => (out[k] = values.result[i]));
            open.result.close();
            resolve(out);
          };
        };
      }),
  );

// How many pixels of `canvasSelector` within `rect` (its own pixels) are near each colour.
const colours = (page, selector, rect) =>
  page.evaluate(
    ({ selector, rect }) => {
      const canvas = document.querySelector(selector);
      const copy = document.createElement('canvas');
      copy.width = canvas.width;
      copy.height = canvas.height;
      copy.getContext('2d').drawImage(canvas, 0, 0);
      const r = rect || { x: 0, y: 0, w: canvas.width, h: canvas.height };
      const data = copy.getContext('2d').getImageData(r.x, r.y, r.w, r.h).data;
      let red = 0;
      let blue = 0;
      for (let i = 0; i < data.length; i += 4) {
        const [R, G, B] = [data[i], data[i + 1], data[i + 2]];
        if (Math.abs(R - 200) < 20 && G < 60 && Math.abs(B - 30) < 20) red++;
        if (Math.abs(R - 30) < 20 && G < 60 && Math.abs(B - 200) < 20) blue++;
      }
      return { red, blue, all: r.w * r.h };
    },
    { selector, rect },
  );

test('a face with its photo, added by touch on a phone held upright, shown on the study screen and beside its question, and moved by the export', async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'hwirodam-photo-'));
  const { context, page, problems } = await openGame(rig, { viewport: PHONE, hasTouch: true });
  let exported;
  let kept;
  try {
    await openArea(page, 2);
    await press(page, '#family-new');
    await page.tap('#family-kinds label:has-text("사람 얼굴")');
    await page.locator('#family-answer').fill('하윤');
    assert.equal(await page.inputValue('#family-question'), QUESTION);
    assert.equal(await page.inputValue('#family-fact'), SENTENCE);
    assert.equal(await page.getAttribute('#family-photo-file', 'accept'), 'image/*');

    const jpeg = Buffer.from(await cameraPicture(page, 'image/jpeg'));
    // A 50 MB file, too large to hand over but as a file.
    const large = path.join(dir, '큰.jpg');
    fs.writeFileSync(large, jpeg);
    fs.truncateSync(large, 50 * 1024 * 1024);
    const bad = [
      { name: '잘린.jpg', mimeType: 'image/jpeg', buffer: jpeg.subarray(0, 400), message: '사진 파일이 손상되어 열 수 없습니다.' },
      { path: large, message: '사진 파일이 20MB보다 큽니다. 더 작은 사진을 골라 주세요.' },
      { name: '메모.jpg', mimeType: 'image/jpeg', buffer: Buffer.from('할머니께 보여 드릴 사진 목록'), message: 'JPEG, PNG, WebP 사진만 넣을 수 있습니다.' },
      { name: '얼굴.svg', mimeType: 'image/svg+xml', buffer: Buffer.from('<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"/>'), message: 'JPEG, PNG, WebP 사진만 넣을 수 있습니다.' },
      { name: '빈.png', mimeType: 'image/png', buffer: Buffer.alloc(0), message: '사진 파일이 비어 있습니다.' },
    ];
    for (const file of bad) {
      await page.setInputFiles('#family-photo-file', file.path || { name: file.name, mimeType: file.mimeType, buffer: file.buffer });
      await page.waitForFunction((m) => document.getElementById('family-photo-message').textContent === m, file.message);
      assert.equal(await page.locator('#family-photo-shown').isVisible(), false, file.message);
    }

    await page.setInputFiles('#family-photo-file', { name: '하윤.jpg', mimeType: 'image/jpeg', buffer: jpeg });
    await page.waitForSelector('#family-photo-shown', { state: 'visible' });
    assert.equal(await page.locator('#family-photo-message').textContent(), '');
    const size = await page.$eval('#family-photo-shown', (img) => [img.naturalWidth, img.naturalHeight]);
    assert.deepEqual(size, [512, 384], 'scaled to fit 512 by 512');
    await page.locator('#family-photo').scrollIntoViewIfNeeded();
    await screenshot(page, 'family-photo-entry-phone');

    await press(page, '#family-preview-open');
    await page.waitForSelector('#family-preview-pane', { state: 'visible' });
    await press(page, '#family-save');
    await page.waitForSelector('#family-list-pane', { state: 'visible' });
    assert.equal(await page.locator('#caregiver-status').textContent(), '저장했습니다.');
    const stored = JSON.parse(await page.evaluate(() => localStorage.getItem('hwirodam-family')));
    assert.equal(stored.version, 2);
    const name = stored.facts[0].photo.file;
    assert.match(name, /^photo-[0-9a-f]{16}-[0-9a-f]{8}\.png$/);
    // The text names the photo; the picture is in the page's photo store.
    assert.ok(JSON.stringify(stored).length < 2000);
    kept = await keptPhotos(page);
    assert.deepEqual(Object.keys(kept), [name]);
    const png = Buffer.from(kept[name], 'base64');
    assert.equal(crypto.createHash('sha256').update(png).digest('hex').slice(0, 8), name.slice(23, 31));

    // The export carries the photo itself.
    const [download] = await Promise.all([page.waitForEvent('download'), press(page, '#family-export')]);
    exported = path.join(dir, 'exported.json');
    await download.saveAs(exported);
    const sent = JSON.parse(fs.readFileSync(exported, 'utf8'));
    assert.equal(sent.version, 2);
    assert.equal(sent.facts[0].photo.png, kept[name]);
    // The native game's own store takes it and exports it again, byte for byte.
    const tool = process.env.HWIRODAM_FAMILY_TOOL || path.join(REPO_ROOT, 'build', 'debug', 'bin', 'family_file_tool');
    assert.ok(fs.existsSync(tool), `${tool} is missing: build the debug tree`);
    const native = path.join(dir, 'native.json');
    const out = execFileSync(tool, [exported, native], { env: { ...process.env, SDL_VIDEODRIVER: 'dummy', SDL_AUDIODRIVER: 'dummy' } });
    assert.equal(out.toString().trim(), '1');
    assert.equal(fs.readFileSync(native, 'utf8'), fs.readFileSync(exported, 'utf8'));

    // A reload keeps it; the family game shows it.
    await press(page, '#family-list-pane .family-close');
    await page.reload();
    await page.waitForSelector('#family-start', { state: 'visible' });
    await settle(page);
    await page.tap('#family-start');
    const study = await waitForView(page, isStudy, 'the family study screen');
    assert.equal(study.layout, 'column');
    await page.waitForSelector('#column-photo');
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    // The game drew it on its canvas, and the column shows those pixels.
    const rect = await page.evaluate(() => {
      const c = document.getElementById('column-photo');
      return { w: c.width, h: c.height };
    });
    assert.ok(rect.w > 100 && rect.h > 60, JSON.stringify(rect));
    const shown = await colours(page, '#column-photo', null);
    assert.ok(shown.red > shown.all * 0.4 && shown.blue > shown.all * 0.4, JSON.stringify(shown));
    const onCanvas = await colours(page, '#canvas', null);
    assert.ok(onCanvas.red >= shown.red * 0.95 && onCanvas.blue >= shown.blue * 0.95, JSON.stringify(onCanvas));
    assert.ok((await page.locator('#column-texts').textContent()).includes(SENTENCE));
    await screenshot(page, 'family-study-photo-phone');

    const trial = await leaveStudy(page, 'touch');
    assert.ok(isTrial(trial));
    assert.equal(trial.blocks.find((b) => !b.option).text, QUESTION);
    await page.waitForFunction(() => document.getElementById('column-photo') && document.getElementById('column-photo').width < 300);
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    const beside = await colours(page, '#column-photo', null);
    assert.ok(beside.red > beside.all * 0.3 && beside.blue > beside.all * 0.3, JSON.stringify(beside));
    await screenshot(page, 'family-question-photo-phone');
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }

  // Another browser takes the export: the same photo, byte for byte, and the same export back.
  const other = await openGame(rig, { viewport: PHONE, hasTouch: true });
  try {
    await openArea(other.page, 2);
    await other.page.setInputFiles('#family-import-file', exported);
    await other.page.waitForFunction(() => document.getElementById('caregiver-status').textContent !== '');
    assert.equal(await other.page.locator('#caregiver-status').textContent(), '가족 이야기 1개를 가져왔습니다.');
    await other.page.waitForFunction(
      () =>
        new Promise((resolve) => {
          const open = indexedDB.open('hwirodam-photos', 1);
          open.onsuccess = () => {
            const count = open.result.transaction('photos').objectStore('photos').count();
            count.onsuccess = () => {
              open.result.close();
              resolve(count.result === 1);
            };
          };
          open.onerror = () => resolve(false);
        }),
    );
    assert.deepEqual(await keptPhotos(other.page), kept);
    const [download] = await Promise.all([other.page.waitForEvent('download'), press(other.page, '#family-export')]);
    const again = path.join(dir, 'again.json');
    await download.saveAs(again);
    assert.equal(fs.readFileSync(again, 'utf8'), fs.readFileSync(exported, 'utf8'));
    assert.deepEqual(other.problems, []);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
    await other.context.close();
  }
});

// A photo the facts' text names, as the page's store holds it: not at all, or damaged.
const LOST_CASES = [
  { what: 'lost', bytes: null, notice: '사진 파일을 찾을 수 없어 그 이야기는 사진 없이 나옵니다. 사진을 다시 넣어 주세요.', kept: [] },
  {
    what: 'damaged',
    bytes: Buffer.from('이것은 사진이 아닙니다').toString('base64'),
    notice: '사진 파일이 손상되어 따로 옮겨 두었습니다. 그 이야기는 사진 없이 나옵니다. 사진을 다시 넣어 주세요.',
    kept: ['photo-0123456789abcdef-01234567.png.damaged'],
  },
];

for (const c of LOST_CASES) {
  test(`a photo the page's store holds ${c.what}: the fact plays in words, the caregiver is told, nothing is dropped`, async () => {
    const name = 'photo-0123456789abcdef-01234567.png';
    const salt = crypto.randomBytes(16).toString('hex');
    const text = JSON.stringify({
      format: 'hwirodam-family-facts',
      version: 2,
      facts: [{ kind: 'person_face', fact: SENTENCE, question: QUESTION, answer: '하윤', wrong: ['서연', '지우', '수아'], photo: { file: name } }],
      caregiver: { salt, hash: crypto.createHash('sha256').update(salt + PIN).digest('hex') },
    });
    const initScript = `if (localStorage.getItem('hwirodam-family') === null) localStorage.setItem('hwirodam-family', ${JSON.stringify(text)});`;
    const { context, page, problems } = await openGame(rig, { viewport: PHONE, hasTouch: true, initScript });
    try {
      if (c.bytes) {
        // What the page's store holds under the photo's name, then a new visit.
        await page.evaluate(
          ([key, value]) =>
            new Promise((resolve, reject) => {
              const open = indexedDB.open('hwirodam-photos', 1);
              open.onsuccess = () => {
                const tx = open.result.transaction('photos', 'readwrite');
                tx.objectStore('photos').put(value, key);
                tx.oncomplete = () => {
                  open.result.close();
                  resolve();
                };
                tx.onerror = () => reject(tx.error);
              };
              open.onerror = () => reject(open.error);
            }),
          [name, c.bytes],
        );
        await page.reload();
      }
      await page.waitForSelector('#family-start', { state: 'visible' });
      await settle(page);
      await page.tap('#caregiver-open');
      await page.waitForSelector('#caregiver-veil', { state: 'visible' });
      assert.equal(await page.locator('#caregiver-status').textContent(), c.notice);
      await page.fill('#family-pin', PIN);
      await press(page, '#family-pin-ok');
      await page.waitForSelector('#family-list-pane', { state: 'visible' });
      assert.deepEqual(await page.locator('#family-facts .family-fact-text').allTextContents(), [SENTENCE]);
      const held = await keptPhotos(page);
      assert.deepEqual(Object.keys(held), c.kept);
      if (c.bytes) assert.equal(held[c.kept[0]], c.bytes);
      await press(page, '#family-list-pane .family-close');
      await page.waitForSelector('#caregiver-veil', { state: 'hidden' });
      await settle(page);
      await page.tap('#family-start');
      const study = await waitForView(page, isStudy, 'the family study screen');
      assert.ok(study.blocks.some((b) => b.text === SENTENCE));
      assert.equal(await page.locator('#column-photo').count(), 0);
      assert.deepEqual(problems, []);
    } finally {
      await context.close();
    }
  });
}

test('on a computer screen the game draws the photo on its canvas, above the sentence and beside the question', async () => {
  const { context, page, problems } = await openGame(rig, { viewport: DESKTOP });
  try {
    // A photo kept on an earlier visit: the page's own PNG, under the name the game gives it.
    const png = await page.evaluate(async () => {
      const canvas = document.createElement('canvas');
      canvas.width = 300;
      canvas.height = 200;
      const c = canvas.getContext('2d');
      c.fillStyle = 'rgb(200, 30, 30)';
      c.fillRect(0, 0, 150, 200);
      c.fillStyle = 'rgb(30, 30, 200)';
      c.fillRect(150, 0, 150, 200);
      const blob = await new Promise((resolve) => canvas.toBlob(resolve, 'image/png'));
      return Array.from(new Uint8Array(await blob.arrayBuffer()));
    });
    const bytes = Buffer.from(png);
    const hex = (data) => crypto.createHash('sha256').update(data).digest('hex');
    const name = `photo-${hex(QUESTION).slice(0, 16)}-${hex(bytes).slice(0, 8)}.png`;
    const salt = crypto.randomBytes(16).toString('hex');
    const text = JSON.stringify({
      format: 'hwirodam-family-facts',
      version: 2,
      facts: [{ kind: 'person_face', fact: SENTENCE, question: QUESTION, answer: '하윤', wrong: ['서연', '지우', '수아'], photo: { file: name } }],
      caregiver: { salt, hash: crypto.createHash('sha256').update(salt + PIN).digest('hex') },
    });
    await page.evaluate(
      ([key, value, facts]) =>
        new Promise((resolve, reject) => {
          localStorage.setItem('hwirodam-family', facts);
          const open = indexedDB.open('hwirodam-photos', 1);
          // The store as the page makes it: a first visit with no facts has not fetched the area yet.
          open.onupgradeneeded = () => {
            if (!open.result.objectStoreNames.contains('photos')) open.result.createObjectStore('photos');
          };
          open.onsuccess = () => {
            const tx = open.result.transaction('photos', 'readwrite');
            tx.objectStore('photos').put(value, key);
            tx.oncomplete = () => {
              open.result.close();
              resolve();
            };
            tx.onerror = () => reject(tx.error);
          };
          open.onerror = () => reject(open.error);
        }),
      [name, bytes.toString('base64'), text],
    );
    await page.reload();
    await page.waitForSelector('#family-start', { state: 'visible' });
    await settle(page);
    await page.click('#family-start');
    const study = await waitForView(page, isStudy, 'the family study screen');
    assert.equal(study.layout, 'canvas');
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    const drawn = await colours(page, '#canvas', null);
    // Fitted to the study screen's 260 pixels at this height, 260 by 173: each half whole.
    assert.ok(drawn.red > 130 * 173 * 0.95 && drawn.blue > 130 * 173 * 0.95, JSON.stringify(drawn));
    assert.ok(drawn.red < 150 * 200, 'scaled down to fit');
    await screenshot(page, 'family-study-photo-desktop');
    const trial = await leaveStudy(page, 'mouse');
    assert.equal(trial.blocks.find((b) => !b.option).text, QUESTION);
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    const beside = await colours(page, '#canvas', null);
    assert.ok(beside.red > 1000 && beside.blue > 1000 && beside.red < drawn.red, JSON.stringify(beside));
    await screenshot(page, 'family-question-photo-desktop');
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});
