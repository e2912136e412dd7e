// The session log read back for the progress view: CSV as Python's csv module
// writes it, the game's own columns, cut-off rows, and the words for each session.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';
import {
  barShares,
  countsText,
  dateText,
  durationText,
  parseCsv,
  parseSessions,
  reachText,
  statusText,
  statusWord,
  summaryText,
} from '../../js/log/sessions.js';

const REPO_ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..', '..');

// The header the game writes, from its logger's column list.
function gameColumns() {
  const source = fs.readFileSync(path.join(REPO_ROOT, 'shared', 'shared_session_logger.cpp'), 'utf8');
  const list = /SESSION_COLUMNS\s*=\s*\{([^}]*)\}/.exec(source);
  assert.ok(list, 'SESSION_COLUMNS found');
  return [...list[1].matchAll(/"([^"]+)"/g)].map((m) => m[1]);
}

// Python's csv module as the independent writer.
function pythonCsv(rows, lineterminator = '\r\n') {
  return execFileSync(
    'python3',
    ['-c', 'import csv,json,sys; w=csv.writer(sys.stdout, lineterminator=sys.argv[1]); w.writerows(json.load(sys.stdin))', lineterminator],
    { input: JSON.stringify(rows), encoding: 'utf8' },
  );
}

test('rows written by a standard CSV writer come back field for field', () => {
  const rows = [
    ['plain', '', '단계 1'],
    ['a, with comma', 'say "hi"', '""'],
    ['two\nlines', 'cr\r\nlf', ' spaced '],
    ['', '', ''],
  ];
  for (const terminator of ['\r\n', '\n']) {
    assert.deepEqual(parseCsv(pythonCsv(rows, terminator)), rows, JSON.stringify(terminator));
  }
});

test('CSV edge cases', () => {
  const cases = [
    ['', []],
    ['a,b', [['a', 'b']]],
    ['a,b\n', [['a', 'b']]],
    ['a,\n,b\r\n', [['a', ''], ['', 'b']]],
    ['"unterminated,field', [['unterminated,field']]],
    ['x"y,z', [['x"y', 'z']]],
  ];
  for (const [source, rows] of cases) assert.deepEqual(parseCsv(source), rows, JSON.stringify(source));
});

function gameLog(values) {
  const columns = gameColumns();
  const rows = values.map((v) => columns.map((c) => (c in v ? String(v[c]) : '')));
  return pythonCsv([columns, ...rows]);
}

test("sessions from the game's own columns: counts, fallbacks and cut-off rows", () => {
  const log =
    gameLog([
      { status: 'completed', started_at: '2024-05-01T09:05:00', duration_seconds: 312, correct_actions: 10, wrong_actions: 2, score: 9 },
      { status: 'stopped', started_at: '2024-05-02T10:00:00', duration_seconds: 'x', correct_actions: '', wrong_actions: 1, score: '-1' },
    ]) + 'game,completed,2024-05-03T';
  assert.deepEqual(parseSessions(log), [
    { status: 'completed', startedAt: '2024-05-01T09:05:00', duration: 312, score: 9, correct: 10, wrong: 2, answered: 12 },
    { status: 'stopped', startedAt: '2024-05-02T10:00:00', duration: 0, score: -1, correct: 0, wrong: 1, answered: 1 },
  ]);
});

test('a log without the needed columns shows no sessions; without score the right answers count', () => {
  assert.deepEqual(parseSessions('game,started_at\nx,2024-01-01T00:00:00\n'), []);
  assert.deepEqual(parseSessions(''), []);
  assert.deepEqual(parseSessions('started_at,status,correct_actions,wrong_actions\n2024-01-01T08:00:00,completed,4,1\n'), [
    { status: 'completed', startedAt: '2024-01-01T08:00:00', duration: 0, score: 4, correct: 4, wrong: 1, answered: 5 },
  ]);
});

test('dates as Korean readers write them, read as written (no time zone)', () => {
  const dates = [
    ['2026-12-18T15:05:09', '2026년 12월 18일 오후 3시 5분'],
    ['2024-05-01T09:05:33', '2024년 5월 1일 오전 9시 5분'],
    ['2024-05-01T00:07:00', '2024년 5월 1일 오전 12시 7분'],
    ['2024-05-01T12:00:00', '2024년 5월 1일 오후 12시'],
    ['2024-05-01T23:59:59', '2024년 5월 1일 오후 11시 59분'],
    ['2024-13-01T10:00:00', '2024-13-01T10:00:00'],
    ['2024-05-01T24:00:00', '2024-05-01T24:00:00'],
    ['not a date', 'not a date'],
  ];
  for (const [stamp, words] of dates) assert.equal(dateText(stamp), words, stamp);
});

test('words for durations, outcomes, counts and the summary', () => {
  const durations = [
    [0, '0초'],
    [-5, '0초'],
    [59, '59초'],
    [61, '1분 1초'],
    [3600, '1시간 0분'],
    [7322, '2시간 2분'],
  ];
  for (const [seconds, words] of durations) assert.equal(durationText(seconds), words);
  const session = (status, correct, wrong) => ({ status, correct, wrong, answered: correct + wrong });
  const outcomes = [
    [session('completed', 230, 10), '끝까지 마침'],
    [session('stopped', 5, 1), '중간에 그만둠'],
    [session('stopped', 0, 0), '문제를 풀기 전에 그만둠'],
    [session('odd', 1, 0), 'odd'],
  ];
  for (const [s, words] of outcomes) assert.equal(statusText(s), words, JSON.stringify(s));
  assert.equal(statusWord('stopped'), '중간에 그만둠');
  assert.equal(countsText(session('stopped', 5, 1)), '맞힌 답 5개 · 틀린 답 1개');
  assert.equal(reachText(session('stopped', 5, 1)), '240문항 중 6문항');
  assert.equal(summaryText([]), '');
  assert.equal(
    summaryText([{ status: 'completed' }, { status: 'stopped' }, { status: 'completed' }]),
    '모두 3번 하셨고, 끝까지 마치신 것은 2번입니다.',
  );
});

test('a bar counts answers against the whole run, never a share of the session', () => {
  const cases = [
    [{ correct: 1, wrong: 0 }, { right: 1 / 240, wrong: 0 }],
    [{ correct: 6, wrong: 0 }, { right: 6 / 240, wrong: 0 }],
    [{ correct: 230, wrong: 10 }, { right: 230 / 240, wrong: 10 / 240 }],
    // A log from elsewhere with more answers than a run still fits its bar.
    [{ correct: 200, wrong: 100 }, { right: 200 / 240, wrong: 40 / 240 }],
    [{ correct: -3, wrong: 2 }, { right: 0, wrong: 2 / 240 }],
  ];
  for (const [counts, shares] of cases) {
    const got = barShares(counts);
    assert.ok(Math.abs(got.right - shares.right) < 1e-12 && Math.abs(got.wrong - shares.wrong) < 1e-12, JSON.stringify([counts, got]));
  }
});
