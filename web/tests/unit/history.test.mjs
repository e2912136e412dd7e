// The progress view's sessions kept up to date from the log file: read as the
// file grows, reading only what it gained, always the same as reading the
// whole file afresh; a file rebuilt under the page is read again.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { dayNumber } from '../../js/store/facts.js';
import { bytesFile, readHistoryAhead, sessionHistory } from '../../js/log/history.js';
import { STATUS, parseSessions } from '../../js/log/sessions.js';

const enc = (s) => new TextEncoder().encode(s);

const HEADER =
  'game,status,started_at,ended_at,duration_seconds,language,levels_cleared,correct_actions,wrong_actions,hints_used,restarts,score\r\n';
const row = (status, day, correct) =>
  `velnor_33_spaced_retrieval,${status},2025-12-${day}T10:00:00,2025-12-${day}T10:05:00,300,ko,0,${correct},1,0,0,${correct}\r\n`;
const ROWS = [row('stopped', '01', 3), row('completed', '02', 230), row('stopped', '03', 0), '"odd, ""x""",stopped\r\n', row('completed', '04', 239)];

function whole(text) {
  const sessions = parseSessions(text);
  const days = new Map();
  for (const s of sessions) {
    const day = dayNumber(s.startedAt);
    if (day !== null) days.set(day, (days.get(day) || 0) + 1);
  }
  return { sessions, completed: sessions.filter((s) => s.status === STATUS.COMPLETED).length, days };
}

test('a growing file read a piece at a time gives what reading it whole gives', () => {
  // Each step is the file as the view finds it when it opens.
  const steps = [
    ['empty', ''],
    ['header only', HEADER],
    ['one row', HEADER + ROWS[0]],
    ['a row cut off in the middle', HEADER + ROWS[0] + ROWS[1].slice(0, 40)],
    ['the cut row finished, a short row', HEADER + ROWS.slice(0, 4).join('')],
    ['a row ending in a lone line feed', HEADER + ROWS.slice(0, 4).join('') + ROWS[4].replace('\r\n', '\n')],
    ['rebuilt with other rows at the front', HEADER + ROWS[2] + ROWS[0]],
    ['rebuilt shorter', HEADER + ROWS[2]],
    ['rebuilt without a status column', 'game,score\r\nvelnor,3\r\n'],
    ['back to the game header', HEADER + ROWS[1] + ROWS[3] + ROWS[4]],
  ];
  for (const [name, text] of steps) assert.deepEqual(sessionHistory(text ? bytesFile(enc(text)) : null), whole(text), name);
});

test('read ahead in slices, then looked at: the same sessions, and the file may have grown meanwhile', async () => {
  sessionHistory(null);
  const many = HEADER + Array.from({ length: 3000 }, (_, i) => row(i % 5 ? 'stopped' : 'completed', String(1 + (i % 28)).padStart(2, '0'), i % 240)).join('');
  readHistoryAhead(enc(many));
  await new Promise((resolve) => setTimeout(resolve, 0));
  const grown = many + ROWS[1];
  const seen = sessionHistory(bytesFile(enc(grown)));
  assert.deepEqual(seen, whole(grown));
  assert.equal(seen.sessions.length, 3001);
  assert.equal(seen.completed, 601);
  // Rebuilt under the page, with its last rows changed and one more: read afresh.
  const rebuilt = many.slice(0, many.length - ROWS[0].length * 3) + ROWS[1] + ROWS[1] + ROWS[1] + ROWS[4];
  assert.deepEqual(sessionHistory(bytesFile(enc(rebuilt))), whole(rebuilt));
});
