// The session log read back: CSV rows into sessions, and the words the
// progress view shows for them. Pure, no DOM.

// RFC 4180: quoted fields may hold commas, doubled quotes and line breaks.
// A cell a spreadsheet would run as a formula (=, +, -, @, tab or CR first,
// apostrophes before them included) is written with one more apostrophe;
// inertCellValue takes it off again. The game's answer rows are written so.
const FORMULA_LIKE = /^'*[=+\-@\t\r]/;
export function inertCell(text) {
  return FORMULA_LIKE.test(text) ? "'" + text : text;
}
export function inertCellValue(cell) {
  return cell[0] === "'" && FORMULA_LIKE.test(cell) ? cell.slice(1) : cell;
}

export function parseCsv(source) {
  const rows = [];
  let row = [];
  let field = '';
  let quoted = false;
  let i = 0;
  const n = source.length;
  while (i < n) {
    if (quoted) {
      // A run of quoted text at once, up to the next quote.
      const q = source.indexOf('"', i);
      if (q < 0) {
        field += source.slice(i);
        break;
      }
      field += source.slice(i, q);
      if (source[q + 1] === '"') {
        field += '"';
        i = q + 2;
      } else {
        quoted = false;
        i = q + 1;
      }
      continue;
    }
    const c = source[i];
    if (c === '"' && field === '') {
      quoted = true;
      i += 1;
    } else if (c === ',') {
      row.push(field);
      field = '';
      i += 1;
    } else if (c === '\r' || c === '\n') {
      row.push(field);
      rows.push(row);
      row = [];
      field = '';
      i += c === '\r' && source[i + 1] === '\n' ? 2 : 1;
    } else {
      // A run of plain text at once, up to the next comma or line end.
      let j = i + 1;
      while (j < n) {
        const d = source.charCodeAt(j);
        if (d === 44 || d === 13 || d === 10) break;
        j += 1;
      }
      field += source.slice(i, j);
      i = j;
    }
  }
  if (field !== '' || row.length) {
    row.push(field);
    rows.push(row);
  }
  return rows;
}

function count(value) {
  return /^-?\d+$/.test(value) ? Number(value) : 0;
}

// Columns are found by their header names; a log without status or start
// time has no sessions to show (null), and a short (cut off) row is left out
// (the reader gives null).
export function sessionReader(header) {
  const column = (name) => header.indexOf(name);
  const at = {
    status: column('status'),
    started: column('started_at'),
    duration: column('duration_seconds'),
    correct: column('correct_actions'),
    wrong: column('wrong_actions'),
    score: column('score'),
  };
  if (at.status < 0 || at.started < 0) return null;
  return (r) => {
    if (r.length < header.length) return null;
    const correct = count(r[at.correct]);
    const wrong = count(r[at.wrong]);
    return {
      status: r[at.status],
      startedAt: r[at.started],
      duration: at.duration >= 0 ? count(r[at.duration]) : 0,
      score: at.score >= 0 ? count(r[at.score]) : correct,
      correct,
      wrong,
      answered: correct + wrong,
    };
  };
}

export function parseSessions(source) {
  const rows = parseCsv(source);
  if (!rows.length) return [];
  const read = sessionReader(rows[0]);
  if (!read) return [];
  return rows
    .slice(1)
    .map(read)
    .filter((s) => s !== null);
}

// The questions of a whole run: how far a session got is counted against it.
export const RUN_QUESTIONS = 240;

// The log's local time as written, without a time zone: read, not converted,
// and written as Korean readers write a date: 2026년 12월 18일 오후 3시 5분.
export function dateText(stamp) {
  const m = /^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2})/.exec(stamp);
  if (!m) return stamp;
  const [year, month, day, hour, minute] = m.slice(1).map(Number);
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59) return stamp;
  const half = hour < 12 ? '오전' : '오후';
  const clock = hour % 12 === 0 ? 12 : hour % 12;
  return `${year}년 ${month}월 ${day}일 ${half} ${clock}시` + (minute ? ` ${minute}분` : '');
}

export function durationText(seconds) {
  const s = Math.max(0, seconds);
  const h = Math.floor(s / 3600);
  const min = Math.floor((s % 3600) / 60);
  const sec = s % 60;
  if (h) return `${h}시간 ${min}분`;
  if (min) return `${min}분 ${sec}초`;
  return `${sec}초`;
}

// The game's session statuses as its status column writes them
// (Module.hwirodamSession.statuses() names the same).
export const STATUS = Object.freeze({ COMPLETED: 'completed', STOPPED: 'stopped' });

const STATUS_WORDS = new Map([
  [STATUS.COMPLETED, '끝까지 마침'],
  [STATUS.STOPPED, '중간에 그만둠'],
]);

// The log's status words in plain Korean; another version's word stays as written.
export function statusWord(status) {
  return STATUS_WORDS.get(status) ?? status;
}

// A session's outcome as the progress view says it.
export function statusText(session) {
  if (session.status === STATUS.STOPPED && session.answered === 0) return '문제를 풀기 전에 그만둠';
  return statusWord(session.status);
}

export function countsText(session) {
  return `맞힌 답 ${session.correct}개 · 틀린 답 ${session.wrong}개`;
}

export function reachText(session) {
  return `${RUN_QUESTIONS}문항 중 ${session.answered}문항`;
}

// The bar's two parts as shares of the whole run, each at most what is left.
export function barShares(session) {
  const right = Math.min(1, Math.max(0, session.correct) / RUN_QUESTIONS);
  const wrong = Math.min(1 - right, Math.max(0, session.wrong) / RUN_QUESTIONS);
  return { right, wrong };
}

export function totalsText(total, completed) {
  if (!total) return '';
  return `모두 ${total}번 하셨고, 끝까지 마치신 것은 ${completed}번입니다.`;
}

export function summaryText(sessions) {
  return totalsText(sessions.length, sessions.filter((s) => s.status === STATUS.COMPLETED).length);
}
