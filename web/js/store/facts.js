// What the answers say about each fact, folded in one row at a time so that
// the summary never needs the rows again: how often the fact was asked,
// whether its first asking in each session was answered right, the longest
// gap after which it was answered right, and when it was last asked. Also
// the sessions of each week, and the words the caregiver's summary shows.
// Pure, no DOM.
import { inertCell, inertCellValue, parseCsv } from '../log/sessions.js';

// The answers file's columns, as the game names them.
const COLUMN = Object.freeze({
  startedAt: 0,
  answeredAt: 1,
  level: 2,
  kind: 4,
  facts: 5,
  question: 6,
  correct: 8,
  gap: 9,
});
// The columns before the session's id was written, and the present ones.
const PREVIOUS_FIELDS = 11;
const FIELDS = 14;

// Two tabs playing at once interleave their rows: a session is new to a
// fact when none of the last few that asked it was it.
const RECENT_FACT_SESSIONS = 4;
function seenLately(recent, session) {
  const at = recent.indexOf(session);
  if (at >= 0) recent.splice(at, 1);
  recent.push(session);
  if (recent.length > RECENT_FACT_SESSIONS) recent.shift();
  return at >= 0;
}

// A stored row (its text as the game wrote it) in the present columns, for
// the answers file: a row of the previous ones gains its session's id and
// blank asking and interval, its cells made inert as the game writes them.
export function answerRowNow(rowText, session) {
  const r = parseCsv(rowText)[0];
  if (!r || (r.length !== FIELDS && r.length !== PREVIOUS_FIELDS)) return null;
  if (r.length === FIELDS) return rowText;
  const cells = [...r.map((cell) => inertCell(inertCellValue(cell))), session, '', ''];
  return cells.map((c) => (/[",\r\n]/.test(c) ? `"${c.replace(/"/g, '""')}"` : c)).join(',') + '\r\n';
}

function cellsOf(rowText) {
  const r = parseCsv(rowText)[0];
  if (!r || (r.length !== FIELDS && r.length !== PREVIOUS_FIELDS)) return null;
  return r.map(inertCellValue);
}

// The first askings missed in a row that make a lasting change worth a word.
export const MISSED_IN_A_ROW = 3;

export const FACT_TEXTS = Object.freeze({
  change: '최근 세 번 연속 첫 질문을 놓치셨어요. 내용을 함께 다시 익히거나 담당 선생님과 상의해 보세요.',
  noAnswers: '아직 답 기록이 없습니다.',
  notDiagnosis: '이 요약은 기억 연습의 기록일 뿐, 어떤 병도 진단하지 않습니다.',
});

export function emptySummary() {
  return { answers: 0, facts: {} };
}

const count = (v) => Number.isInteger(v) && v >= 0;
const text = (v) => typeof v === 'string';

function wellFormedFact(f) {
  return (
    f !== null &&
    typeof f === 'object' &&
    text(f.question) &&
    text(f.facts) &&
    count(f.asked) &&
    count(f.sessions) &&
    count(f.rightFirsts) &&
    count(f.missedRun) &&
    (f.longestRightGap === null || count(f.longestRightGap)) &&
    text(f.lastAsked)
  );
}

// A summary as stored, its records of the wrong type (changed by hand or by
// another program) left out and counted, so that nothing shows as
// "undefined": { summary, skipped }.
export function checkedSummary(stored) {
  if (stored === null || stored === undefined) return { summary: emptySummary(), skipped: 0 };
  if (typeof stored !== 'object' || !count(stored.answers) || stored.facts === null || typeof stored.facts !== 'object') {
    return { summary: emptySummary(), skipped: 1 };
  }
  const summary = { answers: stored.answers, facts: {} };
  let skipped = 0;
  for (const [key, fact] of Object.entries(stored.facts)) {
    if (wellFormedFact(fact) && key === `${fact.facts}|${fact.question}`) summary.facts[key] = fact;
    else skipped += 1;
  }
  return { summary, skipped };
}

// Folds one answer row (its text as the game wrote it) of session `session`
// into `summary`, in place. Only the fact's askings (targets) count for a fact.
export function foldAnswer(summary, session, rowText) {
  const r = cellsOf(rowText);
  if (!r) return summary;
  summary.answers += 1;
  if (r[COLUMN.kind] !== 'target') return summary;
  const key = `${r[COLUMN.facts]}|${r[COLUMN.question]}`;
  const fact = (summary.facts[key] ||= {
    question: r[COLUMN.question],
    facts: r[COLUMN.facts],
    asked: 0,
    // Right answers, and the askings they were counted over: a summary kept
    // from before they were counted has fewer of those than of askings.
    right: 0,
    rightOf: 0,
    // The sessions that asked it, those whose first asking was right, and
    // how many of the last ones in a row missed it: the figures stay as
    // small after ten thousand sessions as after one.
    sessions: 0,
    rightFirsts: 0,
    missedRun: 0,
    recentSessions: [],
    longestRightGap: null,
    lastAsked: '',
  });
  const right = r[COLUMN.correct] === '1';
  fact.asked += 1;
  fact.right = (fact.right || 0) + (right ? 1 : 0);
  fact.rightOf = (fact.rightOf || 0) + 1;
  // A summary kept by a page of before knew only the last session.
  if (!Array.isArray(fact.recentSessions)) fact.recentSessions = fact.lastSession ? [fact.lastSession] : [];
  delete fact.lastSession;
  if (!seenLately(fact.recentSessions, session)) {
    fact.sessions += 1;
    fact.rightFirsts += right ? 1 : 0;
    fact.missedRun = right ? 0 : fact.missedRun + 1;
  }
  const gap = /^\d+$/.test(r[COLUMN.gap]) ? Number(r[COLUMN.gap]) : null;
  if (right && gap !== null && (fact.longestRightGap === null || gap > fact.longestRightGap)) fact.longestRightGap = gap;
  if (r[COLUMN.answeredAt] > fact.lastAsked) fact.lastAsked = r[COLUMN.answeredAt];
  return summary;
}

// The session (by its started_at) and level of an answer row, or null.
export function answerLevel(rowText) {
  const r = cellsOf(rowText);
  if (!r || !/^\d+$/.test(r[COLUMN.level])) return null;
  return { startedAt: r[COLUMN.startedAt], level: Number(r[COLUMN.level]) };
}

// A lasting change: the fact's first asking missed in the last three sessions that asked it.
export function missedInARow(fact) {
  return fact.missedRun >= MISSED_IN_A_ROW;
}

// The facts, the most recently asked first.
export function factList(summary) {
  return Object.values(summary.facts).sort((a, b) => (a.lastAsked < b.lastAsked ? 1 : a.lastAsked > b.lastAsked ? -1 : 0));
}

function dayText(stamp) {
  const m = /^(\d{4})-(\d{2})-(\d{2})/.exec(stamp);
  return m ? `${Number(m[1])}년 ${Number(m[2])}월 ${Number(m[3])}일` : stamp;
}

// The fact's figures in words, one part each.
export function factParts(fact) {
  return [
    `${fact.rightOf || 0}번 중 ${fact.right || 0}번 맞히셨어요`,
    `회차 첫 질문 ${fact.sessions}번 중 ${fact.rightFirsts}번 맞힘`,
    `마지막 ${dayText(fact.lastAsked)}`,
  ];
}

// ------------------------------------------------------------- weeks

const DAY_MS = 86_400_000;

// A written local date (YYYY-MM-DD…) as a day number; dates are read as
// written, never converted between time zones.
export function dayNumber(stamp) {
  const m = /^(\d{4})-(\d{2})-(\d{2})/.exec(stamp);
  if (!m) return null;
  const t = Date.UTC(Number(m[1]), Number(m[2]) - 1, Number(m[3]));
  return Number.isFinite(t) ? Math.floor(t / DAY_MS) : null;
}

// The local date of `now` as a day number.
export function today(now = new Date()) {
  return Math.floor(Date.UTC(now.getFullYear(), now.getMonth(), now.getDate()) / DAY_MS);
}

// Sessions in each of the `count` weeks that end with day `last` (weeks of
// seven days back from it), oldest first: {from, count} with `from` the
// week's first day as a day number. `days` maps day numbers to sessions.
export function weeklyCounts(days, last, count = 12) {
  const weeks = [];
  for (let w = count - 1; w >= 0; w--) {
    const from = last - w * 7 - 6;
    let n = 0;
    for (let d = from; d < from + 7; d++) n += days.get(d) || 0;
    weeks.push({ from, count: n });
  }
  return weeks;
}

export function weekText(from) {
  const d = new Date(from * DAY_MS);
  return `${d.getUTCMonth() + 1}월 ${d.getUTCDate()}일부터`;
}
