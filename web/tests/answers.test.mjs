// The answers file in the browser: the game forms each answer's row as it
// does natively and appends it to its own file; the page keeps every row in
// its store, one record each, and its download is the header and the stored
// rows byte for byte, across reloads, with a row a dead tab left waiting
// stored once. Python's csv module reads every row.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { test } from 'node:test';
import { ANSWER_TEXTS } from '../js/store/answer-store.js';
import {
  answer,
  closeProgressView,
  downloadFromArea,
  isStudy,
  leaveArea,
  leaveStudy,
  openGame,
  openProgressView,
  rightIndex,
  sharedRig,
  waitForScreen,
  waitForView,
} from './game.mjs';
import { csvRows } from './logrig.mjs';

const rig = sharedRig();
const ANSWERS_PATH = '/session_logs/velnor_33_spaced_retrieval_answers.csv';
const HEADER = 'started_at,answered_at,level,trial,kind,facts,question,chosen,correct,gap,response_ms,session,asking,interval_s';
const PAGE_GUARD_MS = 500;

function fileBytes(page, path) {
  return page.evaluate((p) => {
    try {
      return Array.from(FS.readFile(p));
    } catch (e) {
      return null;
    }
  }, path);
}

// The rows the game handed to the page, in order.
function watchHandedRows(page) {
  return page.evaluate(() => {
    window.__answers = [];
    const hand = window.Module.onAnswerRow;
    window.Module.onAnswerRow = function (session, number, row, inFile) {
      window.__answers.push({ session, number, row, inFile });
      return hand.call(this, session, number, row, inFile);
    };
  });
}

async function openSummary(page) {
  await openProgressView(page);
  await page.click('#summary-open');
  await page.waitForSelector('#summary-scroll', { state: 'visible' });
}

async function downloadAnswers(page) {
  await openSummary(page);
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#download-answers')]);
  assert.equal(download.suggestedFilename(), 'velnor_33_spaced_retrieval_answers.csv');
  await page.waitForFunction((t) => document.getElementById('progress-status').textContent === t, ANSWER_TEXTS.downloaded);
  const bytes = [...fs.readFileSync(await download.path())];
  await closeProgressView(page);
  await waitForScreen(page, 'menu');
  return bytes;
}

test('each answer one row, as the game appends it; the download holds every stored row across reloads', async () => {
  const { page, problems } = await openGame(rig);
  try {
    // Nothing kept yet: nothing to sum up, and no summary offered.
    await openProgressView(page);
    assert.equal(await page.locator('#summary-open').isVisible(), false);
    await closeProgressView(page);
    await waitForScreen(page, 'menu');

    await watchHandedRows(page);
    await page.click('#start');
    await waitForView(page, isStudy, 'the study screen');
    let view = await leaveStudy(page, 'keyboard');
    // Right, wrong, right, right: the level's first trials, fillers and the fact.
    const picks = [true, false, true, true];
    const shown = [];
    for (const right of picks) {
      const options = view.blocks.filter((b) => b.option).map((b) => b.text);
      const pick = right ? rightIndex(view) : (rightIndex(view) + 1) % 4;
      shown.push({ question: view.blocks.find((b) => !b.option).text, chosen: options[pick], right });
      view = (await answer(page, 'keyboard', view, pick)).next;
    }
    await page.keyboard.press('Escape');
    await waitForScreen(page, 'menu');

    const handed = await page.evaluate(() => window.__answers);
    assert.equal(handed.length, picks.length);
    assert.deepEqual(handed.map((h) => h.number), [1, 2, 3, 4]);
    assert.ok(handed.every((h) => h.inFile && h.session === handed[0].session));

    // The game's own file: the header, then the rows it handed over.
    const own = await fileBytes(page, ANSWERS_PATH);
    const text = HEADER + '\r\n' + handed.map((h) => h.row).join('');
    assert.deepEqual(own, [...Buffer.from(text, 'utf8')]);
    const rows = csvRows(own);
    assert.deepEqual(rows[0], HEADER.split(','));
    const sessions = csvRows(await fileBytes(page, '/session_logs/velnor_33_spaced_retrieval_sessions.csv'));
    for (const [i, r] of rows.slice(1).entries()) {
      assert.equal(r.length, 14, `row ${i + 1}`);
      assert.equal(r[0], sessions[1][2], 'begun when the session began');
      assert.equal(r[11], handed[0].session, "its session's id");
      assert.deepEqual(r.slice(12), ['', ''], 'no asking nor interval in the built-in game');
      assert.deepEqual(r.slice(2, 4), ['1', String(i + 1)]);
      assert.equal(r[5], 'built_in');
      assert.equal(r[6], shown[i].question);
      assert.equal(r[7], shown[i].chosen);
      assert.equal(r[8], shown[i].right ? '1' : '0');
      // A target has its gap, a filler none.
      assert.equal(r[9] === '', r[4] === 'filler', `row ${i + 1}: ${r.join(',')}`);
      assert.ok(Number(r[10]) >= PAGE_GUARD_MS, `row ${i + 1}: answered after the guard, ${r[10]} ms`);
    }
    assert.ok(rows.slice(1).some((r) => r[4] === 'target') && rows.slice(1).some((r) => r[4] === 'filler'));

    // The download is the same bytes; so it is after a reload, from the store.
    assert.deepEqual(await downloadAnswers(page), own);
    // The spreadsheet download tells the level the session reached.
    const sheet = await downloadFromArea(page, '#download-excel');
    await leaveArea(page);
    const sheetRows = csvRows(sheet.bytes.slice(3));
    assert.equal(sheetRows[0].at(-1), '도달한 단계');
    assert.equal(sheetRows[1].at(-1), '1');
    // A row a dead tab of an earlier page left waiting, in the previous
    // columns, joins the store once, however often it is found; the download
    // writes it in the present ones, with its session's id, its formula inert.
    const waiting = '2026-12-18T10:00:00,2026-12-18T10:00:05,1,1,filler,built_in,"=질문, 하나",답,1,,900\r\n';
    const carried = '2026-12-18T10:00:00,2026-12-18T10:00:05,1,1,filler,built_in,"\'=질문, 하나",답,1,,900,dead-tab,,\r\n';
    await page.evaluate((row) => localStorage.setItem('hwirodam.answer.dead-tab#1', row), waiting);
    await page.reload();
    await waitForScreen(page, 'menu', 60_000);
    await page.waitForFunction(() => !Object.keys(localStorage).some((k) => k.startsWith('hwirodam.answer.')));
    assert.equal(await fileBytes(page, ANSWERS_PATH), null, 'a new visit starts no file of its own');
    await page.evaluate((row) => localStorage.setItem('hwirodam.answer.dead-tab#1', row), waiting);
    await page.reload();
    await waitForScreen(page, 'menu', 60_000);
    await page.waitForFunction(() => !Object.keys(localStorage).some((k) => k.startsWith('hwirodam.answer.')));
    const after = await downloadAnswers(page);
    assert.deepEqual(after, [...Buffer.from(text + carried, 'utf8')]);
    assert.equal(csvRows(after).length, 6);
    assert.deepEqual(problems, []);
  } finally {
    await page.context().close();
  }
});
