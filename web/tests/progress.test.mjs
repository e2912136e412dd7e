// The caregiver's view: many sessions in one scrolling list that fits every
// window with its close button on screen, and the log for spreadsheet
// programs, read back with Python's csv module.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { test } from 'node:test';
import { animationFrames, axeViolations } from './support.mjs';
import {
  DESKTOP,
  LOG_PATH,
  PHONE,
  PHONE_LANDSCAPE,
  TABLET,
  areaStatus,
  downloadFromArea,
  enterArea,
  gameLogBytes,
  openGame,
  openProgressView,
  pressArea,
  screenshot,
  sharedRig,
} from './game.mjs';

const rig = sharedRig();

const HEADER = 'game,status,started_at,ended_at,duration_seconds,language,levels_cleared,correct_actions,wrong_actions,hints_used,restarts,score';

// A month of sessions, one a day, most of them left part way.
function monthOfSessions(count) {
  const rows = [HEADER];
  for (let i = 0; i < count; i++) {
    const day = String(1 + (i % 28)).padStart(2, '0');
    const done = i % 7 === 6;
    const right = done ? 228 : 3 + i;
    const wrong = done ? 12 : i % 3;
    rows.push(
      `velnor_33_spaced_retrieval,${done ? 'completed' : 'stopped'},2025-11-${day}T15:05:00,2025-11-${day}T15:20:00,900,ko,0,${right},${wrong},0,0,${right}`,
    );
  }
  return rows.join('\r\n') + '\r\n';
}

function writeLog(page, text) {
  return page.evaluate(({ p, t }) => FS.writeFile(p, t), { p: LOG_PATH, t: text });
}

function viewFit(page) {
  return page.evaluate(() => {
    const box = (el) => el.getBoundingClientRect();
    const close = box(document.getElementById('progress-close'));
    const dialog = box(document.getElementById('progress'));
    const scroll = document.getElementById('progress-scroll');
    const items = Array.from(document.querySelectorAll('#progress-list li'));
    const region = box(scroll);
    const seen = (li) => {
      const r = box(li);
      return r.top >= region.top - 1 && r.bottom <= region.bottom + 1;
    };
    const veil = document.getElementById('progress-veil');
    return {
      vw: window.innerWidth,
      vh: window.innerHeight,
      close: { top: close.top, bottom: close.bottom, left: close.left, right: close.right, height: close.height },
      dialog: { top: dialog.top, bottom: dialog.bottom },
      veilScrolls: veil.scrollHeight > veil.clientHeight + 1,
      items: items.length,
      regionHeight: region.height,
      firstSeen: items.length ? seen(items[0]) : false,
      lastSeen: items.length ? seen(items[items.length - 1]) : false,
      last: items.length ? items[items.length - 1].querySelector('.session-number').textContent : '',
    };
  });
}

test('thirty sessions in one scrolling list, its close button on screen at every size', async () => {
  const { page, problems } = await openGame(rig);
  try {
    await writeLog(page, monthOfSessions(30));
    await openProgressView(page);
    for (const viewport of [DESKTOP, TABLET, PHONE_LANDSCAPE, PHONE]) {
      await page.setViewportSize(viewport);
      await animationFrames(page, 3);
      await page.evaluate(() => document.getElementById('progress-scroll').scrollTo(0, 0));
      const where = `${viewport.width}x${viewport.height}`;
      let fit = await viewFit(page);
      assert.equal(fit.items, 30, where);
      assert.ok(fit.close.top >= 0 && fit.close.bottom <= fit.vh && fit.close.right <= fit.vw, `${where}: close ${JSON.stringify(fit.close)}`);
      assert.ok(fit.close.height >= 44, `${where}: close ${fit.close.height}px high`);
      assert.ok(fit.dialog.top >= 0 && fit.dialog.bottom <= fit.vh + 0.5, `${where}: the view is taller than the window`);
      assert.equal(fit.veilScrolls, false, `${where}: only the list scrolls`);
      assert.ok(fit.regionHeight >= 100, `${where}: the list is ${fit.regionHeight}px high`);
      assert.ok(fit.firstSeen && !fit.lastSeen, `${where}: the newest first, the oldest further down`);
      // The oldest session is reached by scrolling the one list.
      await page.locator('#progress-scroll').focus();
      await page.keyboard.press('End');
      await page.waitForFunction(() => {
        const s = document.getElementById('progress-scroll');
        return s.scrollTop + s.clientHeight >= s.scrollHeight - 1;
      });
      fit = await viewFit(page);
      assert.ok(fit.lastSeen, `${where}: the oldest session scrolled into view`);
      assert.equal(fit.last, '1회', where);
      await screenshot(page, `progress-thirty-${where}`);
      assert.deepEqual(await axeViolations(page), [], `axe at ${where}`);
      await page.locator('#progress-close').focus();
    }
    await page.keyboard.press('Escape');
    assert.deepEqual(problems, []);
  } finally {
    await page.context().close();
  }
});

// Python's csv module reads what the page wrote: utf-8-sig takes the mark off.
function pythonRows(bytes, encoding) {
  const out = execFileSync(
    'python3',
    ['-c', `import csv,io,json,sys; print(json.dumps(list(csv.reader(io.StringIO(sys.stdin.buffer.read().decode("${encoding}"), newline="")))))`],
    { input: Buffer.from(bytes) },
  );
  return JSON.parse(out.toString('utf8'));
}

// The spreadsheet file's headings, as a Korean reader names the columns.
const KOREAN_HEADINGS = {
  game: '게임',
  status: '결과',
  started_at: '시작 시각',
  ended_at: '끝난 시각',
  duration_seconds: '걸린 시간(초)',
  language: '언어',
  levels_cleared: '마친 단계 수',
  correct_actions: '맞힌 답 수',
  wrong_actions: '틀린 답 수',
  hints_used: '힌트를 쓴 수',
  restarts: '다시 시작한 수',
  score: '점수',
};
const KOREAN_STATUS = { completed: '끝까지 마침', stopped: '중간에 그만둠' };
// Counters of the family's file this game leaves at 0.
const UNFILLED = ['levels_cleared', 'hints_used', 'restarts'];

test('엑셀용 내려받기: the same rows with a byte-order mark, Korean headings and Korean status words, without the counters the game never fills', async () => {
  const { page, problems } = await openGame(rig);
  try {
    await enterArea(page);
    await pressArea(page, '#download-excel');
    assert.equal(await areaStatus(page, '아직 저장된 기록이 없습니다.'), '아직 저장된 기록이 없습니다.');

    // The game's own rows, and one that another version might have written.
    const log =
      monthOfSessions(3) + 'velnor_33_spaced_retrieval,"odd, ""status""",2025-12-01T08:00:09,2025-12-01T08:00:10,1,ko,0,0,0,0,0,0\r\n';
    await writeLog(page, log);
    const download = await downloadFromArea(page, '#download-excel');
    assert.equal(download.name, '휘로담-기록-엑셀용.csv');
    const bytes = Buffer.from(download.bytes);
    assert.deepEqual([...bytes.subarray(0, 3)], [0xef, 0xbb, 0xbf], 'a UTF-8 byte-order mark');
    assert.equal(download.said, '엑셀용 기록을 내려받았습니다.');

    const original = pythonRows(Buffer.from(log, 'utf8'), 'utf-8');
    const sheet = pythonRows(bytes, 'utf-8-sig');
    const header = original[0];
    const kept = header.map((h, i) => i).filter((i) => !UNFILLED.includes(header[i]));
    assert.deepEqual(sheet[0], kept.map((i) => KOREAN_HEADINGS[header[i]]).concat(['도달한 단계']));
    assert.equal(sheet.length, original.length);
    for (let r = 1; r < original.length; r++) {
      const want = kept.map((i) => {
        const v = original[r][i];
        if (header[i] === 'status') return KOREAN_STATUS[v] || v;
        if (header[i].endsWith('_at')) return v.replace('T', ' ');
        return v;
      });
      // No answers were kept for these sessions: no level.
      want.push('');
      assert.deepEqual(sheet[r], want, `row ${r}`);
    }
    assert.ok(bytes.toString('utf8').endsWith('\r\n'), 'rows end with CR LF');

    // The plain download is still the game's file, byte for byte.
    const plain = await downloadFromArea(page, '#download');
    assert.deepEqual(plain.bytes, await gameLogBytes(page));
    assert.deepEqual(problems, []);
  } finally {
    await page.context().close();
  }
});

test('a long history: the newest fifty first, older ones a page at a time from the end of the list', async () => {
  const { page, problems } = await openGame(rig);
  try {
    await writeLog(page, monthOfSessions(120));
    await openProgressView(page);
    const listed = () =>
      page.evaluate(() => ({
        items: Array.from(document.querySelectorAll('#progress-list .session-number')).map((n) => n.textContent),
        more: !document.getElementById('progress-more').hidden,
        summary: document.getElementById('progress-summary').textContent,
      }));
    let seen = await listed();
    assert.equal(seen.summary, '모두 120번 하셨고, 끝까지 마치신 것은 17번입니다.');
    const pages = [
      { count: 50, first: '120회', last: '71회', more: true },
      { count: 100, first: '120회', last: '21회', more: true },
      { count: 120, first: '120회', last: '1회', more: false },
    ];
    for (const [n, want] of pages.entries()) {
      if (n) {
        await page.locator('#progress-more').focus();
        await page.keyboard.press('Enter');
        await page.waitForFunction((c) => document.querySelectorAll('#progress-list li').length === c, want.count);
      }
      seen = await listed();
      assert.equal(seen.items.length, want.count, `page ${n + 1}`);
      assert.equal(seen.items[0], want.first, `page ${n + 1}: newest first`);
      assert.equal(seen.items.at(-1), want.last, `page ${n + 1}: oldest shown`);
      assert.equal(seen.more, want.more, `page ${n + 1}: more to show`);
      assert.equal(new Set(seen.items).size, seen.items.length, `page ${n + 1}: no session twice`);
      if (n === 1) assert.deepEqual(await axeViolations(page), [], 'axe with the button at the end');
    }
    // The last page took the button away: the focus is still in the view.
    assert.ok(await page.evaluate(() => document.getElementById('progress').contains(document.activeElement)), 'focus stays in the view');
    // Opened again, the view starts from the newest page.
    await page.keyboard.press('Escape');
    await page.waitForSelector('#menu[data-armed="yes"]', { state: 'attached' });
    await openProgressView(page);
    assert.equal((await listed()).items.length, 50);
    assert.deepEqual(problems, []);
  } finally {
    await page.context().close();
  }
});
