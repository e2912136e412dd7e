// The caregiver's summary inside 지난 기록: the sessions of each of the last
// twelve weeks as bars with their numbers in words, the family's facts as the
// game's data sheet, and each other fact's figures from the answers the page
// keeps (right of asked, the first asking of each session, when last asked), with one calm
// line where a fact's first asking was missed three sessions in a row. It
// prints as one A4 page. It reads summaries kept as rows arrive, never the rows.
import { answerSummary, downloadAnswers } from '../store/answer-store.js';
import { FACT_TEXTS, factList, factParts, missedInARow, today, weekText, weeklyCounts } from '../store/facts.js';
import { $, dialogArmed, focusOn, page, sessionBridge } from '../base/shell.js';

const DAY_MS = 86_400_000;

function part(tag, className, text) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined) node.textContent = text;
  return node;
}

function fullDate(day) {
  const d = new Date(day * DAY_MS);
  return `${d.getUTCFullYear()}년 ${d.getUTCMonth() + 1}월 ${d.getUTCDate()}일`;
}

export function periodText(weeks) {
  return `${fullDate(weeks[0].from)}부터 ${fullDate(weeks.at(-1).from + 6)}까지`;
}

function weekItem(week, most) {
  const item = part('li', 'week');
  const label = part('span', 'week-label', weekText(week.from));
  const track = part('span', 'week-track');
  track.setAttribute('aria-hidden', 'true');
  const bar = part('span', 'week-bar');
  bar.style.width = `${most ? (week.count / most) * 100 : 0}%`;
  bar.hidden = !week.count;
  track.append(bar);
  item.append(label, track, part('span', 'week-count', `${week.count}번`));
  return item;
}

const SKIPPED_TEXT = (n) => `읽을 수 없는 기록 ${n}개는 빼고 보여 드립니다.`;

function factItem(fact) {
  const item = part('li', 'fact');
  item.append(part('p', 'fact-question', fact.question));
  const parts = part('p', 'fact-parts');
  for (const text of factParts(fact)) parts.append(part('span', 'fact-part', text));
  item.append(parts);
  if (missedInARow(fact)) item.append(part('p', 'fact-change', FACT_TEXTS.change));
  return item;
}

// The family's facts as the game's data sheet: where each stands and a line
// a session, in the game's own words; none without the game.
function familySheet() {
  const bridge = sessionBridge();
  if (!bridge || typeof bridge.family !== 'function') return [];
  try {
    const sheet = JSON.parse(bridge.family({ op: 'sheet' }) || '[]');
    return Array.isArray(sheet) ? sheet : [];
  } catch (e) {
    return [];
  }
}

function sheetItem(fact) {
  const item = part('li', 'fact family-sheet');
  item.append(part('p', 'fact-question', fact.question));
  item.append(part('p', 'fact-state', fact.state));
  if (fact.sessions.length) {
    const lines = part('ol', 'fact-sessions');
    for (const line of fact.sessions) lines.append(part('li', 'fact-session', line));
    item.append(lines);
  }
  return item;
}

// days: sessions by day number, as the session history keeps them.
export async function renderSummary(days) {
  const weeks = weeklyCounts(days, today());
  $('summary-period').textContent = periodText(weeks);
  const most = Math.max(0, ...weeks.map((w) => w.count));
  $('summary-weeks').replaceChildren(...weeks.map((w) => weekItem(w, most)));
  const summary = await answerSummary();
  const sheet = familySheet();
  // A fact with sessions on the sheet is shown there, not by its figures again.
  const onSheet = new Set(sheet.filter((f) => f.sessions.length).map((f) => f.question));
  const facts = (summary ? factList(summary) : []).filter((f) => !(f.facts === 'family' && onSheet.has(f.question)));
  $('summary-none').hidden = facts.length + sheet.length > 0;
  $('summary-facts').replaceChildren(...sheet.map(sheetItem), ...facts.map(factItem));
  $('progress-status').textContent = summary && summary.skipped ? SKIPPED_TEXT(summary.skipped) : '';
}

export function showPane(name) {
  $('progress').dataset.pane = name;
}

// The summary is offered once there is something to sum up: a session, or
// an answer kept (the sessions' own file may have gone).
export function offerSummary(history) {
  const open = $('summary-open');
  open.hidden = history.sessions.length === 0;
  if (!open.hidden) return;
  answerSummary().then((summary) => {
    if (summary && summary.answers > 0 && page.progressOpen) open.hidden = false;
  });
}

// history(): the session history the progress view holds.
export function installSummary({ history }) {
  $('summary-open').addEventListener('click', async () => {
    if (!dialogArmed($('progress'))) return;
    await renderSummary(history().days);
    if (!page.progressOpen) return;
    showPane('summary');
    $('summary-scroll').scrollTop = 0;
    focusOn($('summary-back'));
  });
  $('summary-back').addEventListener('click', () => {
    showPane('sessions');
    focusOn($('summary-open'));
  });
  $('download-answers').addEventListener('click', async () => {
    if (!dialogArmed($('progress'))) return;
    const word = await downloadAnswers();
    if (page.progressOpen) $('progress-status').textContent = word;
  });
  // Only this pane prints as the one-page summary; the page prints as ever otherwise.
  $('summary-print').addEventListener('click', () => {
    if (!dialogArmed($('progress'))) return;
    document.documentElement.dataset.print = 'summary';
    window.print();
  });
  window.addEventListener('afterprint', () => {
    delete document.documentElement.dataset.print;
  });
}
