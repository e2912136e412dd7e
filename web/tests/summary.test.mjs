// The caregiver's summary in 지난 기록: a year of daily play, the sessions of
// each of the last twelve weeks, each fact's line, the change line only where
// a fact's first asking was missed three sessions in a row, at a phone's and
// a desktop's size, axe clean; and on paper one A4 page.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { ANSWER_TEXTS } from '../js/store/answer-store.js';
import { FACT_TEXTS } from '../js/store/facts.js';
import { csvRows } from './logrig.mjs';
import { axeViolations } from './support.mjs';
import { DESKTOP, LOG_PATH, PHONE, SCREENSHOT_DIR, openGame, openProgressView, screenshot, sharedRig } from './game.mjs';

const rig = sharedRig();
const HEADER = 'game,status,started_at,ended_at,duration_seconds,language,levels_cleared,correct_actions,wrong_actions,hints_used,restarts,score';
const FACTS = [
  '약은 몇 시에 드시기로 했나요?',
  '병원 예약은 무슨 요일인가요?',
  '우산은 어디에 두었나요?',
  '김장은 언제 하나요?',
  '통장은 어디에 있나요?',
  '경로당 모임은 언제인가요?',
  '옆집 아주머니 성함은 무엇인가요?',
  '손자 이름은 무엇인가요?',
];
const pad = (n) => String(n).padStart(2, '0');
const stamp = (d) => `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}T10:00:00`;

// One session a day for a year up to today, as the game writes them.
function yearOfSessions() {
  const rows = [HEADER];
  const now = new Date();
  for (let i = 364; i >= 0; i--) {
    const d = new Date(now.getFullYear(), now.getMonth(), now.getDate() - i);
    rows.push(`velnor_33_spaced_retrieval,completed,${stamp(d)},${stamp(d)},900,ko,0,230,10,0,0,230`);
  }
  return rows.join('\r\n') + '\r\n';
}

// The answers of that year: every fact asked each day, its first asking
// right, but for the first fact (missed in the last three sessions) and the
// second (missed in the last two).
function yearOfAnswers() {
  const now = new Date();
  const rows = [];
  for (let i = 364; i >= 0; i--) {
    const d = new Date(now.getFullYear(), now.getMonth(), now.getDate() - i);
    const session = `day-${i}`;
    let n = 0;
    for (const [f, question] of FACTS.entries()) {
      const missed = (f === 0 && i < 3) || (f === 1 && i < 2);
      rows.push([session, ++n, `${stamp(d)},${stamp(d)},1,1,target,built_in,${question},답,${missed ? 0 : 1},0,900,${session},,\r\n`]);
      rows.push([session, ++n, `${stamp(d)},${stamp(d)},1,3,target,built_in,${question},답,1,2,1200,${session},,\r\n`]);
    }
  }
  return rows;
}

test("a year of daily play: twelve weeks of seven, each fact's line, the change line where it belongs; one A4 page", async () => {
  const { page, problems } = await openGame(rig, { viewport: DESKTOP });
  try {
    await page.evaluate(({ p, t }) => FS.writeFile(p, t), { p: LOG_PATH, t: yearOfSessions() });
    // Sessions without answers kept (a log from before answers were): the weeks, no facts.
    await openProgressView(page);
    await page.click('#summary-open');
    await page.waitForSelector('#summary-none', { state: 'visible' });
    assert.equal(await page.locator('#summary-none').textContent(), FACT_TEXTS.noAnswers);
    assert.equal(await page.locator('#summary-weeks li').count(), 12);
    await page.click('#download-answers');
    await page.waitForFunction((t) => document.getElementById('progress-status').textContent === t, ANSWER_TEXTS.none);
    await page.keyboard.press('Escape');
    await page.waitForSelector('#menu[data-armed="yes"]', { state: 'attached' });

    await page.evaluate(async (rows) => {
      const { answerWritten } = await import('./js/store/answer-store.js');
      for (const [session, number, row] of rows) await answerWritten(session, number, row);
    }, yearOfAnswers());
    await openProgressView(page);
    await page.click('#summary-open');
    await page.waitForSelector('#summary-scroll', { state: 'visible' });
    assert.equal(await page.evaluate(() => document.activeElement.id), 'summary-back');

    const shown = await page.evaluate(() => ({
      period: document.getElementById('summary-period').textContent,
      weeks: Array.from(document.querySelectorAll('#summary-weeks li')).map((li) => ({
        label: li.querySelector('.week-label').textContent,
        count: li.querySelector('.week-count').textContent,
        width: li.querySelector('.week-bar').getBoundingClientRect().width,
        track: li.querySelector('.week-track').getBoundingClientRect().width,
      })),
      facts: Array.from(document.querySelectorAll('#summary-facts li')).map((li) => ({
        question: li.querySelector('.fact-question').textContent,
        parts: Array.from(li.querySelectorAll('.fact-part')).map((n) => n.textContent),
        change: li.querySelector('.fact-change')?.textContent ?? null,
      })),
      sessionsShown: getComputedStyle(document.getElementById('progress-scroll')).display !== 'none',
    }));
    assert.match(shown.period, /^\d{4}년 \d{1,2}월 \d{1,2}일부터 \d{4}년 \d{1,2}월 \d{1,2}일까지$/);
    assert.equal(shown.weeks.length, 12);
    for (const w of shown.weeks) {
      assert.equal(w.count, '7번', w.label);
      assert.match(w.label, /^\d{1,2}월 \d{1,2}일부터$/);
      assert.ok(Math.abs(w.width - w.track) <= 1, `${w.label}: a full bar for the most sessions`);
    }
    assert.equal(shown.sessionsShown, false, 'one pane at a time');
    // The answers file holds every row, read from the store a slice at a time.
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#download-answers')]);
    const rows = csvRows([...fs.readFileSync(await download.path())]);
    assert.equal(rows.length, 1 + yearOfAnswers().length);
    assert.deepEqual(rows.slice(1).map((r) => r.join(',') + '\r\n'), yearOfAnswers().map(([, , row]) => row));
    await page.locator('#summary-back').focus();
    assert.equal(await page.locator('#summary-scroll .summary-note').textContent(), FACT_TEXTS.notDiagnosis);
    assert.deepEqual(shown.facts.map((f) => f.question).sort(), [...FACTS].sort());
    const byQuestion = new Map(shown.facts.map((f) => [f.question, f]));
    assert.equal(byQuestion.get(FACTS[0]).change, FACT_TEXTS.change, 'three missed first askings in a row');
    assert.equal(byQuestion.get(FACTS[1]).change, null, 'two missed first askings: no word');
    assert.deepEqual(byQuestion.get(FACTS[0]).parts.slice(0, 2), ['730번 중 727번 맞히셨어요', '회차 첫 질문 365번 중 362번 맞힘']);
    assert.match(byQuestion.get(FACTS[0]).parts[2], /^마지막 \d{4}년 \d{1,2}월 \d{1,2}일$/);

    for (const viewport of [PHONE, DESKTOP]) {
      await page.setViewportSize(viewport);
      await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
      const where = `${viewport.width}x${viewport.height}`;
      const fit = await page.evaluate(() => {
        const close = document.getElementById('progress-close').getBoundingClientRect();
        const region = document.getElementById('summary-scroll').getBoundingClientRect();
        return { closeBottom: close.bottom, vh: window.innerHeight, region: region.height, wide: document.documentElement.scrollWidth <= window.innerWidth };
      });
      assert.ok(fit.closeBottom <= fit.vh, `${where}: the close button on screen`);
      assert.ok(fit.region >= 100, `${where}: the summary region is ${fit.region}px high`);
      assert.ok(fit.wide, `${where}: nothing wider than the window`);
      await screenshot(page, `summary-${where}`);
      assert.deepEqual(await axeViolations(page), [], `axe at ${where}`);
    }

    // On paper: the summary alone, one A4 page.
    await page.evaluate(() => {
      document.documentElement.dataset.print = 'summary';
    });
    await page.emulateMedia({ media: 'print' });
    const printed = await page.evaluate(() => ({
      summary: getComputedStyle(document.getElementById('summary-scroll')).display,
      menu: getComputedStyle(document.getElementById('menu')).display,
      buttons: getComputedStyle(document.querySelector('#progress .dialog-buttons')).display,
    }));
    assert.deepEqual(printed, { summary: 'block', menu: 'none', buttons: 'none' });
    // A4 at 96 dots an inch, for looking at.
    await page.setViewportSize({ width: 794, height: 1123 });
    await screenshot(page, 'summary-print-a4');
    await page.emulateMedia({ media: 'screen' });
    const pdf = await page.pdf({ format: 'A4', preferCSSPageSize: true, printBackground: true });
    fs.mkdirSync(SCREENSHOT_DIR, { recursive: true });
    fs.writeFileSync(path.join(SCREENSHOT_DIR, 'summary-a4.pdf'), pdf);
    const pages = (pdf.toString('latin1').match(/\/Type\s*\/Page[^s]/g) || []).length;
    assert.equal(pages, 1, 'one A4 page');
    assert.deepEqual(problems, []);
  } finally {
    await page.context().close();
  }
});
