// The session log read back: CSV rows into sessions, and the words the
// progress view shows for them. Pure, no DOM.

// RFC 4180: quoted fields may hold commas, doubled quotes and line breaks.
export function parseCsv(source) {
  const rows = [];
  let row = [];
  let field = '';
  let quoted = false;
  let i = 0;
  while (i < source.length) {
    const c = source[i];
    if (quoted) {
      if (c === '"') {
        if (source[i + 1] === '"') {
          field += '"';
          i += 2;
          continue;
        }
        quoted = false;
      } else {
        field += c;
      }
      i += 1;
      continue;
    }
    if (c === '"' && field === '') {
      quoted = true;
    } else if (c === ',') {
      row.push(field);
      field = '';
    } else if (c === '\r' || c === '\n') {
      row.push(field);
      rows.push(row);
      row = [];
      field = '';
      if (c === '\r' && source[i + 1] === '\n') i += 1;
    } else {
      field += c;
    }
    i += 1;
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
// time has no sessions to show, and a short (cut off) row is left out.
export function parseSessions(source) {
  const rows = parseCsv(source);
  if (!rows.length) return [];
  const header = rows[0];
  const column = (name) => header.indexOf(name);
  const at = {
    status: column('status'),
    started: column('started_at'),
    duration: column('duration_seconds'),
    correct: column('correct_actions'),
    wrong: column('wrong_actions'),
    score: column('score'),
  };
  if (at.status < 0 || at.started < 0) return [];
  return rows
    .slice(1)
    .filter((r) => r.length >= header.length)
    .map((r) => {
      const correct = count(r[at.correct]);
      const wrong = count(r[at.wrong]);
      return {
        status: r[at.status],
        startedAt: r[at.started],
        duration: at.duration >= 0 ? count(r[at.duration]) : 0,
        score: at.score >= 0 ? count(r[at.score]) : correct,
        answered: correct + wrong,
      };
    });
}

// The log's local time as written, without a time zone: read, not converted.
// The year is left out for this year's sessions.
export function dateText(stamp, thisYear = new Date().getFullYear()) {
  const m = /^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2})/.exec(stamp);
  if (!m) return stamp;
  const year = Number(m[1]) === thisYear ? '' : `${m[1]}년 `;
  return `${year}${Number(m[2])}월 ${Number(m[3])}일 ${m[4]}:${m[5]}`;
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

export function statusText(status) {
  if (status === 'completed') return '끝까지 마침';
  if (status === 'stopped') return '중간에 멈춤';
  return status;
}

export function summaryText(sessions) {
  if (!sessions.length) return '';
  const completed = sessions.filter((s) => s.status === 'completed').length;
  return `모두 ${sessions.length}번 하셨고, 끝까지 마치신 것은 ${completed}번입니다.`;
}
