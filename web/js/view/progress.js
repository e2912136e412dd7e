// The progress view, opened from the caregiver's area: the sessions in one
// scrolling list, newest first, each with its date, its outcome in plain
// words and a bar of its right and wrong answers out of the whole run.
// A long history is drawn a page at a time, older pages on request.
// Also the log's download for spreadsheet programs; the caregiver's summary
// (summary.js) is its other pane.
import { onDraw } from './overlay.js';
import { installSummary, offerSummary, showPane } from './summary.js';
import { sessionLevels } from '../store/answer-store.js';
import { sessionHistory } from '../log/history.js';
import { logFileReader, readLog, refreshLog, storageLine } from '../log/log-store.js';
import {
  $,
  armDialog,
  currentScreen,
  dialogArmed,
  focusOn,
  offerDownload,
  page,
  plainKey,
  settleFocus,
  trapTab,
  updateInert,
} from '../base/shell.js';
import { SCREEN } from '../base/payload.js';
import {
  STATUS,
  barShares,
  countsText,
  dateText,
  durationText,
  reachText,
  statusText,
  totalsText,
} from '../log/sessions.js';
import { SPREADSHEET_NAME, spreadsheetCsv } from '../log/spreadsheet.js';

// Sessions drawn at a time: what a few screens of scrolling hold.
export const PAGE_SESSIONS = 50;

let history = { sessions: [], completed: 0, days: new Map() };
// Where closing the view goes back to: told whether the focus goes with it.
let back = () => {};
// How many of the newest sessions the list shows.
let shown = 0;

function loadSessions() {
  return sessionHistory(logFileReader());
}

function part(tag, className, text) {
  const node = document.createElement(tag);
  node.className = className;
  if (text !== undefined) node.textContent = text;
  return node;
}

// A 1-question session draws a sliver, never a full bar: the bar is the whole
// run of 240 questions. The numbers beside it say the same in words.
function sessionItem(s, number) {
  const item = part('li', 'session');
  const head = part('p', 'session-head');
  head.append(part('span', 'session-number', `${number}회`), part('span', 'session-date', dateText(s.startedAt)));
  const status = part('span', s.status === STATUS.COMPLETED ? 'session-status done' : 'session-status', statusText(s));
  head.append(status);

  const { right, wrong } = barShares(s);
  const bar = part('div', 'session-bar');
  bar.setAttribute('role', 'img');
  bar.setAttribute('aria-label', `${reachText(s)}, ${countsText(s)}`);
  const rightPart = part('span', 'bar-right');
  rightPart.style.width = `${right * 100}%`;
  const wrongPart = part('span', 'bar-wrong');
  wrongPart.style.width = `${wrong * 100}%`;
  rightPart.hidden = !s.correct;
  wrongPart.hidden = !s.wrong;
  bar.append(rightPart, wrongPart);

  const counts = part('p', 'session-counts');
  counts.append(
    part('span', 'count-right', `맞힌 답 ${s.correct}개`),
    part('span', 'count-wrong', `틀린 답 ${s.wrong}개`),
    part('span', 'count-reach', reachText(s)),
    part('span', 'count-time', `걸린 시간 ${durationText(s.duration)}`),
  );
  item.append(head, bar, counts);
  return item;
}

// The next page of older sessions, below those shown.
function showOlder() {
  const { sessions } = history;
  const from = Math.max(0, sessions.length - shown - PAGE_SESSIONS);
  const items = [];
  for (let i = sessions.length - shown - 1; i >= from; i--) items.push(sessionItem(sessions[i], i + 1));
  $('progress-list').append(...items);
  shown = sessions.length - from;
  const more = $('progress-more');
  const hadFocus = document.activeElement === more;
  more.hidden = from === 0;
  // The last page took the button away: the focus stays on the list.
  if (more.hidden && hadFocus) focusOn($('progress-scroll'));
}

function renderSessions() {
  const { sessions, completed } = history;
  $('progress-summary').textContent = totalsText(sessions.length, completed);
  $('progress-summary').hidden = !sessions.length;
  $('progress-empty').hidden = sessions.length > 0;
  // One line on whether this browser keeps the records.
  const line = storageLine();
  const storage = $('progress-unkept');
  storage.textContent = line.text;
  storage.dataset.kept = line.kept ? 'yes' : 'no';
  storage.hidden = false;
  $('progress-legend').hidden = !sessions.length;
  $('progress-scroll').hidden = !sessions.length;
  $('progress-list').replaceChildren();
  shown = 0;
  showOlder();
  offerSummary(history);
  $('progress-scroll').scrollTop = 0;
}

// onClose(returnFocus): the caregiver's area, which the view covers while open.
export function openProgress(onClose) {
  if (page.progressOpen) return;
  back = onClose;
  $('progress-status').textContent = '';
  showPane('sessions');
  history = loadSessions();
  renderSessions();
  page.progressOpen = true;
  $('progress-veil').hidden = false;
  updateInert();
  armDialog($('progress'));
  focusOn($('progress-close'));
  // Rows other tabs stored since this one last looked join the view.
  refreshLog().then(({ added, lost }) => {
    if (!page.progressOpen || (!added.length && !lost.length)) return;
    history = loadSessions();
    renderSessions();
  });
}

function closeProgress(returnFocus) {
  if (!page.progressOpen) return;
  page.progressOpen = false;
  $('progress-veil').hidden = true;
  updateInert();
  back(returnFocus && currentScreen() === SCREEN.MENU);
  settleFocus();
}

// The same rows for Excel and its kind: UTF-8 with a byte-order mark, Korean
// headings and status words. The plain download stays the game's file as it is.
// What came of it, in words for whoever asked.
export async function downloadForSpreadsheet() {
  const bytes = readLog();
  if (!bytes) return '아직 저장된 기록이 없습니다.';
  const text = spreadsheetCsv(new TextDecoder('utf-8').decode(bytes), await sessionLevels());
  offerDownload(new Blob([text], { type: 'text/csv;charset=utf-8' }), SPREADSHEET_NAME);
  return '엑셀용 기록을 내려받았습니다.';
}

export function installProgress() {
  installSummary({ history: () => history });
  $('progress-more').addEventListener('click', () => {
    if (dialogArmed($('progress'))) showOlder();
  });
  $('progress-close').addEventListener('click', () => {
    if (dialogArmed($('progress'))) closeProgress(true);
  });
  $('progress-veil').addEventListener('keydown', (event) => {
    if (event.key === 'Tab') {
      trapTab(event, $('progress'));
    } else if (event.key === 'Escape' && plainKey(event)) {
      event.preventDefault();
      closeProgress(true);
    }
  });
  // The view belongs to the menu's caregiver area: leaving the menu closes it.
  onDraw({
    before: (previous, next) => {
      if (!next.menuVisible && page.progressOpen) closeProgress(false);
    },
  });
}
