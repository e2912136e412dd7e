// The session log in the browser: kept across reloads, downloaded byte for
// byte, and shown in the progress view, which reads it and never writes.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import { test } from 'node:test';
import { TEXTS } from '../js/log/log-store.js';
import { STATUS } from '../js/log/sessions.js';
import {
  LOG_PATH,
  answer,
  areaStatus,
  downloadFromArea,
  enterArea,
  gameLogBytes,
  isStudy,
  leaveStudy,
  openGame,
  openProgressView,
  playLevel,
  pressArea,
  rightIndex,
  sharedRig,
  waitForScreen,
  waitForView,
} from './game.mjs';

const rig = sharedRig();

// The progress view's list as shown, newest first.
function progressItems(page) {
  return page.$$eval('#progress-list li', (items) =>
    items.map((li) => ({
      number: li.querySelector('.session-number').textContent,
      date: li.querySelector('.session-date').textContent,
      status: li.querySelector('.session-status').textContent,
      counts: Array.from(li.querySelectorAll('.session-counts span')).map((n) => n.textContent),
      label: li.querySelector('.session-bar').getAttribute('aria-label'),
      right: li.querySelector('.bar-right').getBoundingClientRect().width,
      wrong: li.querySelector('.bar-wrong').getBoundingClientRect().width,
      track: li.querySelector('.session-bar').clientWidth,
    })),
  );
}

const KOREAN_DATE = /^\d{4}년 \d{1,2}월 \d{1,2}일 오[전후] \d{1,2}시( \d{1,2}분)?$/;

const savedCount = (page) => page.evaluate(() => Number(document.documentElement.dataset.logSaved));

async function waitSaved(page, count) {
  await page.waitForFunction((n) => Number(document.documentElement.dataset.logSaved) >= n, count);
}

// Python's csv module reads the file back: an oracle this page did not write.
function csvRows(bytes) {
  const out = execFileSync(
    'python3',
    ['-c', 'import csv, io, json, sys; print(json.dumps(list(csv.reader(io.StringIO(sys.stdin.buffer.read().decode("utf-8"), newline="")))))'],
    { input: Buffer.from(bytes) },
  );
  return JSON.parse(out.toString('utf8'));
}

test('finished sessions survive a reload, download byte for byte and show in the progress view', async () => {
  const { page, problems } = await openGame(rig);
  try {
    assert.equal(await gameLogBytes(page), null, 'a fresh browser has no log');

    // Session 1: a whole level, then back to the menu from its dialog.
    await page.click('#start');
    await playLevel(page, 'keyboard');
    await page.click('#modal-secondary');
    await waitForScreen(page, 'menu');
    await waitSaved(page, 1);

    // Session 2: two answers (one wrong), then Escape.
    await page.click('#start');
    await waitForView(page, isStudy, 'the study screen');
    let view = await leaveStudy(page, 'keyboard');
    view = (await answer(page, 'keyboard', view, (rightIndex(view) + 1) % 4)).next;
    await answer(page, 'keyboard', view);
    await page.keyboard.press('Escape');
    await waitForScreen(page, 'menu');
    await waitSaved(page, 2);

    const written = await gameLogBytes(page);
    const rows = csvRows(written);
    assert.equal(rows.length, 3);
    assert.deepEqual(rows.map((r) => [r[1], r[7], r[8], r[11]]).slice(1), [
      ['stopped', '6', '0', '6'],
      ['stopped', '1', '1', '1'],
    ]);

    // The download is the game's file as it is, byte for byte.
    const download = await downloadFromArea(page, '#download');
    assert.equal(download.name, 'velnor_33_spaced_retrieval_sessions.csv');
    assert.deepEqual(download.bytes, written);
    assert.equal(download.said, '기록을 내려받았습니다.');

    // A reload starts the game afresh, with the same log.
    await page.reload();
    await waitForScreen(page, 'menu', 60_000);
    assert.deepEqual(await gameLogBytes(page), written);

    await openProgressView(page);
    // One line says whether the browser keeps the log; headless Chromium does
    // not promise to, so the line asks for the download.
    const persisted = await page.evaluate(() => navigator.storage.persisted());
    assert.equal(await page.locator('#progress-unkept').textContent(), persisted ? TEXTS.keptLine : TEXTS.mayEvictLine);
    // Newest first: its number, a Korean date, the outcome in plain words,
    // right and wrong answers as counts, and how far into the run it got.
    const items = await progressItems(page);
    assert.deepEqual(
      items.map((i) => [i.number, i.status, i.counts.slice(0, 3)]),
      [
        ['2회', '중간에 그만둠', ['맞힌 답 1개', '틀린 답 1개', '240문항 중 2문항']],
        ['1회', '중간에 그만둠', ['맞힌 답 6개', '틀린 답 0개', '240문항 중 6문항']],
      ],
    );
    for (const item of items) {
      assert.match(item.date, KOREAN_DATE);
      assert.match(item.counts[3], /^걸린 시간 \d+(분 \d+)?초$/);
    }
    // The bars count answers out of the 240 of a run: six answers fill a
    // fortieth of it, the two of the second session a third of that.
    const [second, first] = items;
    assert.ok(Math.abs(first.right - first.track * (6 / 240)) < 1.5, `6 of 240: ${first.right} of ${first.track}`);
    assert.equal(first.wrong, 0, 'no wrong part without wrong answers');
    assert.ok(Math.abs(second.right - second.wrong) < 0.5 && second.right < first.right / 2, JSON.stringify(second));
    assert.equal(second.label, '240문항 중 2문항, 맞힌 답 1개 · 틀린 답 1개', 'the bar says it in words');
    assert.equal(await page.locator('#progress-summary').textContent(), '모두 2번 하셨고, 끝까지 마치신 것은 0번입니다.');
    await page.keyboard.press('Escape');
    assert.deepEqual(await gameLogBytes(page), written, 'the progress view wrote nothing');
    assert.deepEqual(problems, []);
  } finally {
    await page.context().close();
  }
});

test("the page reads the status column in the game's own words, and its numbers from the game", async () => {
  const { page, problems } = await openGame(rig);
  try {
    const names = await page.evaluate(() => window.Module.hwirodamSession.statuses());
    assert.deepEqual(names, Object.values(STATUS));
    const facts = await page.evaluate(() => JSON.parse(window.Module.hwirodamSession.pageFacts()));
    assert.deepEqual(Object.keys(facts).sort(),
      ['boardTop', 'canvas', 'framesPerSecond', 'optionBlock', 'pressGuardFrames', 'settings', 'settingsVersion']);
    const canvas = await page.evaluate(() => [document.querySelector('canvas').width, document.querySelector('canvas').height]);
    assert.deepEqual([facts.canvas.width, facts.canvas.height], canvas, "the canvas is the game's frame");
    // The settings are the game's table: a box per group, an input per value
    // or flag, the player's rows in 설정 and the caregiver's in the area.
    const inputsOf = (holder) =>
      page.evaluate((h) => [...document.querySelectorAll(`${h} .setting input`)].map((i) => `${i.type} ${i.name} ${i.value}`), holder);
    const rowsOf = (whose) => facts.settings.filter((row) => row.whose === whose);
    const expectedOf = (whose) =>
      rowsOf(whose).flatMap((row) =>
        row.kind === 'flag' ? [`checkbox ${row.name} on`] : row.values.map((v) => `radio ${row.name} ${v.value}`));
    assert.deepEqual(facts.settings.filter((row) => !['player', 'caregiver'].includes(row.whose)), [], 'every row says whose it is');
    assert.ok(rowsOf('caregiver').length > 0, 'the method is the caregiver\'s');
    await page.click('#settings-open');
    await page.waitForSelector('#settings[data-armed="yes"]', { state: 'visible' });
    assert.deepEqual(await inputsOf('#settings'), expectedOf('player'));
    assert.equal(await page.locator('#settings .setting').count(), new Set(rowsOf('player').map((r) => r.group)).size);
    await page.click('#settings-close');
    await page.waitForSelector('#settings-veil', { state: 'hidden' });
    await enterArea(page);
    await pressArea(page, '#family-method-open');
    await page.waitForSelector('#family-method-pane', { state: 'visible' });
    assert.deepEqual(await inputsOf('#family-method-pane'), expectedOf('caregiver'));
    assert.equal(await page.locator('#family-method-pane .setting').count(), new Set(rowsOf('caregiver').map((r) => r.group)).size);
    assert.deepEqual(Object.keys(facts.optionBlock).sort(), ['lineHeight', 'paddingX']);
    assert.ok(facts.pressGuardFrames > 0 && facts.framesPerSecond > 0 && facts.boardTop > 0, JSON.stringify(facts));
    assert.deepEqual(problems, []);
  } finally {
    await page.context().close();
  }
});

// The page lays itself out and rebuilds the log before the game has loaded,
// from the module the build made of the game's code: it is the running game's.
test("what the page knows of the game before it loads is the running game's, and names the file the game appends to", async () => {
  const { page, problems } = await openGame(rig);
  try {
    const built = await page.evaluate(async () => (await import('./js/base/game-facts.js')).GAME_FACTS);
    const running = await page.evaluate(() => JSON.parse(window.Module.hwirodamSession.startFacts()));
    assert.deepEqual(built, running);
    assert.equal(`${built.log.folder}/${built.log.sessions}`, LOG_PATH);
    const canvas = await page.evaluate(() => [document.querySelector('canvas').width, document.querySelector('canvas').height]);
    assert.deepEqual([built.canvas.width, built.canvas.height], canvas);
    assert.deepEqual(problems, []);
  } finally {
    await page.context().close();
  }
});

test('the progress view reads quoted fields and odd rows as CSV, and a missing log as none', async () => {
  const { page, problems } = await openGame(rig);
  try {
    await enterArea(page);
    await pressArea(page, '#download');
    assert.equal(await areaStatus(page, '아직 저장된 기록이 없습니다.'), '아직 저장된 기록이 없습니다.');
    await openProgressView(page);
    assert.ok(await page.locator('#progress-empty').isVisible());
    assert.equal(await page.locator('#progress-list li').count(), 0);
    await page.click('#progress-close');

    // A file another version might have written: quoted fields with a comma,
    // doubled quotes and a line break, columns in another order, a short row.
    const header = 'game,status,score,started_at,ended_at,duration_seconds,language,levels_cleared,correct_actions,wrong_actions,hints_used,restarts';
    const text =
      header +
      '\r\n' +
      '"velnor_33, ""spaced""",completed,230,2024-03-05T09:07:00,2024-03-05T09:40:10,1990,ko,0,230,10,0,0\r\n' +
      'velnor_33_spaced_retrieval,"stopped",3,2024-03-06T18:30:59,2024-03-06T18:32:00,61,ko,0,3,2,0,0\r\n' +
      'broken,row\r\n' +
      'velnor_33_spaced_retrieval,"a\r\nb",0,2024-03-07T07:00:00,2024-03-07T07:00:05,5,ko,0,0,0,0,0';
    await page.evaluate(
      ({ p, t }) => {
        FS.writeFile(p, t);
      },
      { p: LOG_PATH, t: text },
    );
    await openProgressView(page);
    const items = await progressItems(page);
    assert.deepEqual(
      items.map((i) => [i.number, i.date, i.status, i.counts]),
      [
        ['3회', '2024년 3월 7일 오전 7시', 'a\r\nb', ['맞힌 답 0개', '틀린 답 0개', '240문항 중 0문항', '걸린 시간 5초']],
        ['2회', '2024년 3월 6일 오후 6시 30분', '중간에 그만둠', ['맞힌 답 3개', '틀린 답 2개', '240문항 중 5문항', '걸린 시간 1분 1초']],
        ['1회', '2024년 3월 5일 오전 9시 7분', '끝까지 마침', ['맞힌 답 230개', '틀린 답 10개', '240문항 중 240문항', '걸린 시간 33분 10초']],
      ],
    );
    // A whole run fills its bar; right and wrong together, to the pixel.
    const whole = items[2];
    assert.ok(Math.abs(whole.right + whole.wrong - whole.track) < 1, JSON.stringify(whole));
    assert.equal(await page.locator('#progress-summary').textContent(), '모두 3번 하셨고, 끝까지 마치신 것은 1번입니다.');
    await page.keyboard.press('Escape');
    assert.deepEqual(problems, []);
  } finally {
    await page.context().close();
  }
});

test('every appended row is saved at once, one save after another', async () => {
  const { page, problems } = await openGame(rig);
  try {
    const before = await savedCount(page);
    // Three quick sessions, each left at once with Escape.
    for (let i = 0; i < 3; i++) {
      await page.click('#start');
      await waitForView(page, isStudy, 'the study screen');
      await page.keyboard.press('Escape');
      await waitForScreen(page, 'menu');
    }
    await waitSaved(page, before + 1);
    await page.waitForFunction(() => !document.documentElement.dataset.logSaving);
    const rows = csvRows(await gameLogBytes(page));
    assert.equal(rows.length, 4);
    await page.reload();
    await waitForScreen(page, 'menu', 60_000);
    assert.equal(csvRows(await gameLogBytes(page)).length, 4, 'all three rows were kept');
    assert.deepEqual(problems, []);
  } finally {
    await page.context().close();
  }
});

test('without IndexedDB the game still logs for the visit, and the progress view says the log is not kept', async () => {
  const { page, problems } = await openGame(rig, {
    initScript: () => {
      Object.defineProperty(window, 'indexedDB', { configurable: true, value: undefined });
    },
  });
  try {
    await page.click('#start');
    await waitForView(page, isStudy, 'the study screen');
    await page.keyboard.press('Escape');
    await waitForScreen(page, 'menu');
    const rows = csvRows(await gameLogBytes(page));
    assert.equal(rows.length, 2);
    await openProgressView(page);
    assert.ok(await page.locator('#progress-unkept').isVisible());
    assert.equal(await page.locator('#progress-unkept').textContent(), TEXTS.unkeptLine);
    assert.equal(await page.locator('#progress-list li').count(), 1);
    await page.keyboard.press('Escape');
    const download = await downloadFromArea(page, '#download');
    assert.deepEqual(download.bytes, await gameLogBytes(page));
    assert.equal(await savedCount(page), 0);
    assert.deepEqual(problems, []);
  } finally {
    await page.context().close();
  }
});

test('records of the wrong type in the store are left out and counted, never shown', async () => {
  const { page, problems } = await openGame(rig);
  try {
    await page.click('#start');
    await waitForView(page, isStudy, 'the study screen');
    await page.keyboard.press('Escape');
    await waitForScreen(page, 'menu');
    await page.waitForFunction(() => Number(document.documentElement.dataset.logSaved || 0) >= 1);
    // Two records changed by hand: a row that is text, a session that is a number.
    await page.evaluate(async () => {
      const db = await new Promise((resolve, reject) => {
        const open = indexedDB.open('hwirodam-log');
        open.onsuccess = () => resolve(open.result);
        open.onerror = () => reject(open.error);
      });
      await new Promise((resolve, reject) => {
        const tx = db.transaction('rows', 'readwrite');
        tx.objectStore('rows').add({ session: 'by-hand', row: 'velnor_33_spaced_retrieval,stopped' });
        tx.objectStore('rows').add({ session: 7, row: new TextEncoder().encode('x\r\n') });
        tx.oncomplete = resolve;
        tx.onerror = () => reject(tx.error);
      });
      db.close();
    });
    await page.reload();
    await waitForScreen(page, 'menu', 60_000);
    const own = await gameLogBytes(page);
    assert.equal(csvRows(own).length, 2, 'the header and the one real row');
    await openProgressView(page);
    assert.equal(await page.locator('#progress-list li').count(), 1);
    assert.doesNotMatch(await page.locator('#progress').textContent(), /undefined|NaN/);
    await page.keyboard.press('Escape');
    const said = '기록을 내려받았습니다. 읽을 수 없는 기록 2개는 빼고 내려받았습니다.';
    const download = await downloadFromArea(page, '#download');
    assert.equal(await areaStatus(page, said), said);
    assert.deepEqual(download.bytes, own);
    assert.deepEqual(problems, []);
  } finally {
    await page.context().close();
  }
});
