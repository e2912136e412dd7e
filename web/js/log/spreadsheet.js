// The session log for spreadsheet programs: the same rows with Korean column
// headings and Korean status words, without the columns this game never
// fills, times a spreadsheet reads as times, and
// a byte-order mark so that Excel opens the file as UTF-8. Pure, no DOM.
import { parseCsv, statusWord } from './sessions.js';

export const SPREADSHEET_NAME = '휘로담-기록-엑셀용.csv';

export const SPREADSHEET_HEADINGS = Object.freeze({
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
});

// The level each session reached, from the answers.
export const LEVEL_HEADING = '도달한 단계';

// Counters the family's file carries that this game leaves at 0: a column
// of zeros there reads as a fault of the player's.
export const UNFILLED_COLUMNS = Object.freeze(['levels_cleared', 'hints_used', 'restarts']);

const BOM = '\ufeff';

// 2026-12-18T15:05:00 becomes 2026-12-18 15:05:00, which spreadsheets take for
// a date and time; anything else stays as written.
export function spreadsheetTime(value) {
  return /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}$/.test(value) ? value.replace('T', ' ') : value;
}

const NEEDS_CARE = /^[=+\-@\t\r]|[",\r\n]/;

// RFC 4180 quoting. A text that a spreadsheet would run as a formula
// (=, +, -, @, tab or CR first, and not a number) is kept as text.
export function csvField(value) {
  let text = String(value);
  // Most fields need neither: one test for both.
  if (!NEEDS_CARE.test(text)) return text;
  if (/^[=+\-@\t\r]/.test(text) && !/^[-+]?\d+(\.\d+)?$/.test(text)) text = "'" + text;
  return /[",\r\n]/.test(text) ? '"' + text.replace(/"/g, '""') + '"' : text;
}

// The log's text (as the game writes it) in the spreadsheet form; `levels`
// maps a session's started_at to the highest level it reached.
export function spreadsheetCsv(source, levels = new Map()) {
  const rows = parseCsv(source);
  if (!rows.length) return BOM;
  const header = rows[0];
  const statusAt = header.indexOf('status');
  const timesAt = ['started_at', 'ended_at'].map((name) => header.indexOf(name)).filter((i) => i >= 0);
  const kept = header.map((name, i) => i).filter((i) => !UNFILLED_COLUMNS.includes(header[i]));
  const startedAt = header.indexOf('started_at');
  const out = [kept.map((i) => SPREADSHEET_HEADINGS[header[i]] || header[i]).concat([LEVEL_HEADING])];
  for (const row of rows.slice(1)) {
    const value = (v, i) => (i === statusAt ? statusWord(v) : timesAt.includes(i) ? spreadsheetTime(v) : v);
    // A field past the header (a row another version wrote) stays in.
    const extra = row.map((v, i) => i).filter((i) => i >= header.length);
    const level = startedAt >= 0 && levels.has(row[startedAt]) ? String(levels.get(row[startedAt])) : '';
    out.push(
      kept
        .filter((i) => i < row.length)
        .map((i) => value(row[i], i))
        .concat([level], extra.map((i) => row[i])),
    );
  }
  return BOM + out.map((r) => r.map(csvField).join(',')).join('\r\n') + '\r\n';
}
