// The progress view over the menu: the log's sessions as a bar chart of right
// answers and a table by date, opened from the menu, closed with Escape.
import { onDraw, onLayout } from './overlay.js';
import { readLog, refreshLog, storageLine } from './log-store.js';
import { $, currentScreen, focusOn, page, plainKey, settleFocus, trapTab, updateInert } from './shell.js';
import { SCREEN } from './payload.js';
import { dateText, durationText, parseSessions, statusText, summaryText } from './sessions.js';

const CHART_MAX_SESSIONS = 20;
const LIST_MAX_SESSIONS = 50;
const SVG_NS = 'http://www.w3.org/2000/svg';

let sessions = [];

function fillProgress() {
  const bytes = readLog();
  sessions = bytes ? parseSessions(new TextDecoder('utf-8').decode(bytes)) : [];
  $('progress-summary').textContent = summaryText(sessions);
  $('progress-summary').hidden = !sessions.length;
  $('progress-empty').hidden = sessions.length > 0;
  // One line on whether this browser keeps the records.
  const line = storageLine();
  const storage = $('progress-unkept');
  storage.textContent = line.text;
  storage.dataset.kept = line.kept ? 'yes' : 'no';
  storage.hidden = false;
  $('progress-figure').hidden = !sessions.length;
  $('progress-scroll').hidden = !sessions.length;

  const body = $('progress-list').tBodies[0];
  body.replaceChildren(
    ...sessions
      .slice(-LIST_MAX_SESSIONS)
      .reverse()
      .map((s) => {
        const tr = document.createElement('tr');
        const cells = [
          [dateText(s.startedAt), ''],
          [statusText(s.status), ''],
          [`${s.score} / ${s.answered}`, 'num'],
          [durationText(s.duration), 'num'],
        ];
        for (const [value, cls] of cells) {
          const td = document.createElement('td');
          td.textContent = value;
          if (cls) td.className = cls;
          tr.append(td);
        }
        return tr;
      }),
  );
}

function openProgress() {
  fillProgress();
  page.progressOpen = true;
  $('progress-veil').hidden = false;
  updateInert();
  drawChart();
  focusOn($('progress-close'));
  // Rows other tabs stored since this one last looked join the view.
  refreshLog().then(({ added, lost }) => {
    if (!page.progressOpen || (!added.length && !lost.length)) return;
    fillProgress();
    drawChart();
  });
}

function closeProgress(returnFocus) {
  if (!page.progressOpen) return;
  page.progressOpen = false;
  $('progress-veil').hidden = true;
  updateInert();
  if (returnFocus && currentScreen() === SCREEN.MENU) focusOn($('progress-open'));
  settleFocus();
}

function svg(name, attributes, content) {
  const node = document.createElementNS(SVG_NS, name);
  for (const [k, v] of Object.entries(attributes)) node.setAttribute(k, String(v));
  if (content !== undefined) node.textContent = content;
  return node;
}

// Bars of the share of right answers per session, newest at the right.
// Drawn in canvas pixels, so its text is as large as the rest of the page.
function drawChart() {
  const chart = $('progress-chart');
  const figure = $('progress-figure');
  if (!sessions.length || figure.hidden) return;
  const u = Number(document.documentElement.style.getPropertyValue('--u')) || 1;
  const width = Math.max(360, Math.round(figure.clientWidth / u));
  const height = 280;
  const pad = { left: 104, right: 12, top: 48, bottom: 48 };
  const plotW = width - pad.left - pad.right;
  const plotH = height - pad.top - pad.bottom;
  const shown = Math.min(sessions.length, CHART_MAX_SESSIONS, Math.max(1, Math.floor(plotW / 96)));
  const first = sessions.length - shown;
  const slot = Math.min(plotW / shown, 160);
  const barW = Math.min(64, slot * 0.6);

  const title = chart.querySelector('title');
  chart.replaceChildren(title);
  chart.setAttribute('viewBox', `0 0 ${width} ${height}`);
  for (const share of [0, 50, 100]) {
    const y = pad.top + plotH * (1 - share / 100);
    chart.append(svg('line', { x1: pad.left, x2: width - pad.right, y1: y, y2: y, class: share ? 'chart-grid' : 'chart-axis' }));
    chart.append(
      svg('text', { x: pad.left - 14, y: y + 10, 'text-anchor': 'end', 'font-size': 28, class: 'chart-text' }, `${share}%`),
    );
  }
  sessions.slice(first).forEach((s, i) => {
    const share = s.answered ? s.score / s.answered : 0;
    const cx = pad.left + slot * (i + 0.5);
    const barH = Math.max(share ? 4 : 0, plotH * share);
    chart.append(
      svg('rect', {
        x: cx - barW / 2,
        y: pad.top + plotH - barH,
        width: barW,
        height: barH,
        rx: 6,
        class: s.status === 'completed' ? 'chart-bar' : 'chart-bar stopped',
      }),
    );
    chart.append(
      svg(
        'text',
        { x: cx, y: pad.top + plotH - barH - 12, 'text-anchor': 'middle', 'font-size': 28, class: 'chart-text' },
        `${s.score}/${s.answered}`,
      ),
    );
    chart.append(
      svg('text', { x: cx, y: height - 12, 'text-anchor': 'middle', 'font-size': 28, class: 'chart-text' }, `${first + i + 1}회`),
    );
  });
  $('progress-caption').textContent =
    `최근 ${shown}번의 맞힌 비율입니다. 진한 막대는 끝까지 마친 날, 옅은 막대는 중간에 멈춘 날입니다.`;
}

export function installProgress() {
  $('progress-open').addEventListener('click', openProgress);
  $('progress-close').addEventListener('click', () => closeProgress(true));
  $('progress-veil').addEventListener('keydown', (event) => {
    if (event.key === 'Tab') {
      trapTab(event, $('progress'));
    } else if (event.key === 'Escape' && plainKey(event)) {
      event.preventDefault();
      closeProgress(true);
    }
  });
  // The view belongs to the menu: leaving the menu closes it.
  onDraw({
    before: (previous, next) => {
      if (!next.menuVisible && page.progressOpen) closeProgress(false);
    },
  });
  onLayout(() => {
    if (page.progressOpen) drawChart();
  });
}
