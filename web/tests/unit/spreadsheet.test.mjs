// The log for spreadsheet programs: the same rows, Korean headings and status
// words, times a spreadsheet takes for times, a byte-order mark, and fields a
// spreadsheet would run as formulas kept as text. Read back by Python's csv.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { test } from 'node:test';
import { SPREADSHEET_HEADINGS, csvField, spreadsheetCsv, spreadsheetTime } from '../../js/log/spreadsheet.js';

function pythonRead(text) {
  const out = execFileSync(
    'python3',
    ['-c', 'import csv,io,json,sys; print(json.dumps(list(csv.reader(io.StringIO(sys.stdin.buffer.read().decode("utf-8-sig"), newline="")))))'],
    { input: Buffer.from(text, 'utf8') },
  );
  return JSON.parse(out.toString('utf8'));
}

const HEADER = 'game,status,started_at,ended_at,duration_seconds,language,levels_cleared,correct_actions,wrong_actions,hints_used,restarts,score';

test('the same rows with Korean headings, status words and spreadsheet times', () => {
  const log =
    HEADER +
    '\r\nvelnor_33_spaced_retrieval,completed,2026-12-18T15:05:09,2026-12-18T15:40:00,2091,ko,0,230,10,0,0,230' +
    '\r\nvelnor_33_spaced_retrieval,stopped,2026-12-19T08:00:00,2026-12-19T08:01:00,-3,ko,0,1,0,0,0,1\r\n';
  const text = spreadsheetCsv(log, new Map([['2026-12-18T15:05:09', 20]]));
  assert.ok(text.startsWith('\ufeff'), 'a byte-order mark first');
  assert.ok(text.endsWith('\r\n'));
  assert.deepEqual(pythonRead(text), [
    ['게임', '결과', '시작 시각', '끝난 시각', '걸린 시간(초)', '언어', '맞힌 답 수', '틀린 답 수', '점수', '도달한 단계'],
    ['velnor_33_spaced_retrieval', '끝까지 마침', '2026-12-18 15:05:09', '2026-12-18 15:40:00', '2091', 'ko', '230', '10', '230', '20'],
    ['velnor_33_spaced_retrieval', '중간에 그만둠', '2026-12-19 08:00:00', '2026-12-19 08:01:00', '-3', 'ko', '1', '0', '1', ''],
  ]);
  assert.equal(new Set(Object.values(SPREADSHEET_HEADINGS)).size, 12, 'twelve distinct headings');
});

test('the counters this game never fills are left out, wherever the header has them', () => {
  const cases = [
    ['all three', 'levels_cleared,score,hints_used,restarts\r\n0,5,0,0\r\n', [['점수', '도달한 단계'], ['5', '']]],
    ['one, first', 'restarts,game\r\n0,velnor\r\n', [['게임', '도달한 단계'], ['velnor', '']]],
    ['none of them', 'score\r\n7\r\n', [['점수', '도달한 단계'], ['7', '']]],
    [
      'a row longer than its header keeps its extra field, after the level',
      'hints_used,score\r\n0,3,extra\r\n',
      [['점수', '도달한 단계'], ['3', '', 'extra']],
    ],
  ];
  for (const [name, log, expected] of cases) assert.deepEqual(pythonRead(spreadsheetCsv(log)), expected, name);
});

test('odd fields survive: quotes, commas, line breaks, unknown columns, formulas', () => {
  const log = 'status,extra,started_at\r\n"a ""b"", c","x\r\ny",2026-01-01T00:00:00Z\r\n=1+2,@SUM(A1),+cmd\r\n';
  assert.deepEqual(pythonRead(spreadsheetCsv(log)), [
    ['결과', 'extra', '시작 시각', '도달한 단계'],
    ['a "b", c', 'x\r\ny', '2026-01-01T00:00:00Z', ''],
    ["'=1+2", "'@SUM(A1)", "'+cmd", ''],
  ]);
  const fields = [
    ['-3', '-3'],
    ['+4', '+4'],
    ['-x', "'-x"],
    ['\tx', "'\tx"],
    ['\r=x', `"'\r=x"`],
    ['plain', 'plain'],
    ['a,b', '"a,b"'],
  ];
  for (const [value, written] of fields) assert.equal(csvField(value), written, value);
  assert.equal(spreadsheetTime('2026-01-01T10:00:00'), '2026-01-01 10:00:00');
  assert.equal(spreadsheetTime('yesterday'), 'yesterday');
  assert.equal(spreadsheetCsv(''), '\ufeff');
});
