// The host page of 휘로담's browser build. The game runs on the canvas and
// describes, once per change, what the page is to draw over it (the start
// screen, the heads-up lines, the toast, the dialogs and the texts of the play
// screen); the page hands the game its button presses back as actions.
//
// Keyboard: the game hears keys only while the canvas has the focus (SDL is
// told to listen there). Page controls handle their own keys, so one press
// never acts twice.
'use strict';

// hwirodam.js picks this object up when it loads.
var Module;

(function () {
  const CANVAS_W = 1440;
  // Page text never shrinks below this scale (28 canvas px stay about 17 CSS px).
  const READABLE_SCALE = 0.6;
  const HUD_HEIGHT = 112;
  const TOAST_HEIGHT = 96;
  const LOG_DIR = '/session_logs';
  const LOG_NAME = 'velnor_33_spaced_retrieval_sessions.csv';
  const LOG_PATH = LOG_DIR + '/' + LOG_NAME;
  const FONT_PATH = '/assets/fonts/malgun.ttf';
  const READ_ALOUD_KEY = 'hwirodam.readAloud';
  const LOG_LOAD_PATIENCE_MS = 5000;
  const CHART_MAX_SESSIONS = 20;
  const LIST_MAX_SESSIONS = 50;

  const root = document.documentElement;
  const $ = (id) => document.getElementById(id);
  const frame = $('frame');
  const canvas = $('canvas');
  const blocksLayer = $('blocks');
  const hud = $('hud');
  const hudLeft = hud.querySelector('.hud-left');
  const hudCenter = hud.querySelector('.hud-center');
  const hudRight = hud.querySelector('.hud-right');
  const toast = $('toast');
  const rotateHint = $('rotate-hint');
  const menu = $('menu');
  const menuTitle = $('menu-title');
  const menuStatus = $('menu-status');
  const startButton = $('start');
  const readToggle = $('read-aloud');
  const shield = $('shield');
  const modalVeil = $('modal-veil');
  const modal = $('modal');
  const modalPrimary = $('modal-primary');
  const modalSecondary = $('modal-secondary');
  const progressVeil = $('progress-veil');
  const progressClose = $('progress-close');
  const loading = $('loading');
  const failure = $('failure');

  // ---------------------------------------------------------------- helpers

  function text(value) {
    if (typeof value === 'string') return value;
    return value === undefined || value === null ? '' : String(value);
  }

  function textList(value) {
    return Array.isArray(value) ? value.map(text) : [];
  }

  function finite(value, fallback) {
    return typeof value === 'number' && Number.isFinite(value) ? value : fallback;
  }

  function focusOn(element) {
    if (!element || element.hidden) return;
    try {
      element.focus({ preventScroll: true });
    } catch (e) {
      // an element that cannot take the focus keeps the old one
    }
  }

  function setInert(element, on) {
    element.inert = on;
    element.toggleAttribute('inert', on);
  }

  function visibleButtons(container, selector = 'button') {
    return Array.from(container.querySelectorAll(selector)).filter(
      (b) => !b.hidden && b.getClientRects().length > 0 && !b.disabled,
    );
  }

  // Arrow keys move between the buttons of a menu or dialog, as Tab does.
  function moveFocus(container, step) {
    const buttons = visibleButtons(container);
    if (!buttons.length) return;
    const at = buttons.indexOf(document.activeElement);
    const next = at < 0 ? 0 : (at + step + buttons.length) % buttons.length;
    focusOn(buttons[next]);
  }

  // Tab and Shift+Tab stay inside an open dialog.
  function trapTab(event, container) {
    const buttons = visibleButtons(container, 'button, [tabindex="0"]');
    if (!buttons.length) {
      event.preventDefault();
      return;
    }
    const first = buttons[0];
    const last = buttons[buttons.length - 1];
    const inside = container.contains(document.activeElement);
    if (event.shiftKey && (!inside || document.activeElement === first)) {
      event.preventDefault();
      focusOn(last);
    } else if (!event.shiftKey && (!inside || document.activeElement === last)) {
      event.preventDefault();
      focusOn(first);
    }
  }

  function gameFs() {
    return typeof FS === 'object' && FS ? FS : null;
  }

  // ------------------------------------------------- the game's view of us

  const actions = [];
  let wantCanvasFocus = false;
  let view = null;
  let failed = false;
  let progressOpen = false;
  let sessions = [];

  const controller = {
    consumeAction() {
      return actions.length ? actions.shift() : undefined;
    },
    setState(json) {
      receive(json);
    },
    focusCanvas() {
      wantCanvasFocus = true;
      settleFocus();
    },
  };
  try {
    window.__pavoxGameUi = controller;
  } catch (e) {
    // a page that has locked the name keeps the game without its overlay
  }

  function queueAction(name) {
    if (name) actions.push(name);
  }

  // ------------------------------------------------------ canvas metrics

  let lastPointer = null;

  function publishMetrics() {
    const r = canvas.getBoundingClientRect();
    const metrics = {
      left: r.left,
      top: r.top,
      width: r.width,
      height: r.height,
      viewportWidth: window.innerWidth,
      viewportHeight: window.innerHeight,
    };
    if (lastPointer) {
      metrics.clientX = lastPointer.x;
      metrics.clientY = lastPointer.y;
    }
    try {
      window.__pavoxCanvasMetrics = metrics;
    } catch (e) {
      // read-only on this page: the game falls back to the event's own position
    }
  }

  function notePointer(x, y) {
    if (Number.isFinite(x) && Number.isFinite(y)) lastPointer = { x, y };
    publishMetrics();
  }

  // Capture phase: the metrics are current before the game's own listeners run.
  const quietCapture = { capture: true, passive: true };
  window.addEventListener('pointerdown', (e) => notePointer(e.clientX, e.clientY), quietCapture);
  window.addEventListener('pointermove', (e) => notePointer(e.clientX, e.clientY), quietCapture);
  window.addEventListener(
    'touchstart',
    (e) => {
      const touch = e.changedTouches && e.changedTouches[0];
      if (touch) notePointer(touch.clientX, touch.clientY);
    },
    quietCapture,
  );

  // ---------------------------------------------------------------- layout

  function currentScreen() {
    if (failed) return 'failure';
    if (!view) return 'none';
    if (view.modalVisible) return 'dialog';
    if (view.menuVisible) return 'menu';
    if (view.hudVisible) return 'play';
    return 'none';
  }

  function layout() {
    const r = frame.getBoundingClientRect();
    if (!r.width || !r.height) return;
    const vw = window.innerWidth;
    const vh = window.innerHeight;
    const s = r.width / CANVAS_W;
    const u = Math.max(s, READABLE_SCALE);
    // A small canvas (a phone held upright) leaves bands above and below it:
    // the heads-up bar and the toast move there at a readable size.
    const bands =
      u > s * 1.05 && r.top >= (HUD_HEIGHT + 24) * u && vh - r.bottom >= (TOAST_HEIGHT + 24) * u;
    const hs = bands ? u : s;
    root.style.setProperty('--s', String(s));
    root.style.setProperty('--u', String(u));
    root.style.setProperty('--hs', String(hs));

    if (bands) {
      const width = Math.min(vw - 16, 1400 * u);
      hud.style.left = (vw - width) / 2 + 'px';
      hud.style.width = width + 'px';
      hud.style.top = r.top - (HUD_HEIGHT + 12) * u + 'px';
      toast.style.top = r.bottom + 12 * u + 'px';
      toast.style.bottom = 'auto';
    } else {
      hud.style.left = r.left + 20 * s + 'px';
      hud.style.width = 1400 * s + 'px';
      hud.style.top = r.top + 16 * s + 'px';
      toast.style.top = 'auto';
      toast.style.bottom = vh - r.bottom + 12 * s + 'px';
    }
    toast.style.left = r.left + r.width / 2 + 'px';
    toast.style.transform = 'translateX(-50%)';

    const upright = vh > vw && s < 0.5;
    rotateHint.hidden = !(upright && bands && currentScreen() === 'play');

    publishMetrics();
    if (progressOpen) drawChart();
  }

  let layoutQueued = false;
  function scheduleLayout() {
    if (layoutQueued) return;
    layoutQueued = true;
    requestAnimationFrame(() => {
      layoutQueued = false;
      layout();
    });
  }

  window.addEventListener('resize', scheduleLayout);
  window.addEventListener('orientationchange', scheduleLayout);
  window.addEventListener('scroll', publishMetrics, { passive: true });
  if (window.visualViewport) {
    window.visualViewport.addEventListener('resize', scheduleLayout);
    window.visualViewport.addEventListener('scroll', publishMetrics);
  }
  if (typeof ResizeObserver === 'function') {
    new ResizeObserver(scheduleLayout).observe(frame);
  }

  // ------------------------------------------------------------- payloads

  function blockOf(raw) {
    return {
      x: finite(raw.x, 0),
      y: finite(raw.y, 0),
      w: Math.max(0, finite(raw.w, 0)),
      h: Math.max(0, finite(raw.h, 0)),
      text: text(raw.text),
      fontSize: Math.max(1, finite(raw.fontSize, 38)),
      fontWeight: finite(raw.fontWeight, 800),
      color: /^#[0-9a-f]{3,8}$/i.test(raw.color) ? raw.color : '#32343e',
      paddingX: Math.max(0, finite(raw.paddingX, 0)),
      paddingY: Math.max(0, finite(raw.paddingY, 0)),
      lineHeight: Math.max(0.5, finite(raw.lineHeight, 1.25)),
    };
  }

  function viewOf(raw) {
    const blocks = Array.isArray(raw.contentBlocks) ? raw.contentBlocks : [];
    return {
      menuVisible: raw.menuVisible === true,
      hudVisible: raw.hudVisible === true,
      modalVisible: raw.modalVisible === true,
      blockPointer: raw.blockPointer === true,
      leftLines: textList(raw.leftLines),
      rightLines: textList(raw.rightLines),
      centerLine: text(raw.centerLine),
      contentBlocks: blocks.filter((b) => b && typeof b === 'object').map(blockOf),
      toastText: text(raw.toastText),
      modalKicker: text(raw.modalKicker),
      modalTitle: text(raw.modalTitle),
      modalBody: text(raw.modalBody),
      modalLines: textList(raw.modalLines),
      primaryAction: text(raw.primaryAction),
      primaryLabel: text(raw.primaryLabel),
      secondaryAction: text(raw.secondaryAction),
      secondaryLabel: text(raw.secondaryLabel),
    };
  }

  function receive(json) {
    let raw;
    try {
      raw = JSON.parse(String(json));
    } catch (e) {
      return;
    }
    if (!raw || typeof raw !== 'object') return;
    render(viewOf(raw));
  }

  // --------------------------------------------------------------- drawing

  function fillList(list, lines) {
    list.replaceChildren(
      ...lines.map((line) => {
        const item = document.createElement('li');
        item.textContent = line;
        return item;
      }),
    );
  }

  let drawnBlocks = '';

  function renderBlocks(blocks) {
    const key = JSON.stringify(blocks);
    if (key === drawnBlocks) return;
    drawnBlocks = key;
    blocksLayer.replaceChildren(
      ...blocks.map((b) => {
        const node = document.createElement('div');
        node.className = 'block';
        node.textContent = b.text;
        const st = node.style;
        st.left = b.x + 'px';
        st.top = b.y + 'px';
        st.width = b.w + 'px';
        st.height = b.h + 'px';
        st.padding = b.paddingY + 'px ' + b.paddingX + 'px';
        st.fontSize = b.fontSize + 'px';
        st.fontWeight = String(b.fontWeight);
        st.color = b.color;
        st.lineHeight = String(b.lineHeight);
        return node;
      }),
    );
  }

  function renderModal(v) {
    modalVeil.hidden = !v.modalVisible;
    if (!v.modalVisible) return;
    $('modal-kicker').textContent = v.modalKicker;
    $('modal-kicker').hidden = !v.modalKicker;
    $('modal-title').textContent = v.modalTitle;
    $('modal-body').textContent = v.modalBody;
    fillList($('modal-lines'), v.modalLines);
    for (const [button, action, label] of [
      [modalPrimary, v.primaryAction, v.primaryLabel],
      [modalSecondary, v.secondaryAction, v.secondaryLabel],
    ]) {
      button.dataset.action = action;
      button.textContent = label;
      button.hidden = !action || !label;
    }
  }

  let lastScreenKey = '';

  function render(next) {
    const previous = view;
    view = next;
    const screen = currentScreen();
    root.dataset.screen = screen;

    menu.toggleAttribute('data-off', !next.menuVisible);
    if (!next.menuVisible) {
      menuStatus.textContent = '';
      if (progressOpen) closeProgress(false);
    }

    hud.hidden = !next.hudVisible;
    fillList(hudLeft, next.leftLines);
    fillList(hudRight, next.rightLines);
    hudCenter.textContent = next.centerLine;

    renderBlocks(next.contentBlocks);
    if (toast.textContent !== next.toastText) toast.textContent = next.toastText;
    renderModal(next);
    shield.hidden = !next.blockPointer;
    updateInert();
    layout();

    // A new screen decides where the keyboard is: the dialog's first button,
    // the start button, or the canvas while a level is played.
    const key =
      screen === 'dialog' ? 'dialog:' + next.modalKicker + next.modalTitle + next.primaryAction : screen;
    if (key !== lastScreenKey) {
      lastScreenKey = key;
      if (screen === 'dialog') {
        wantCanvasFocus = false;
        focusOn(!modalPrimary.hidden ? modalPrimary : modalSecondary);
      } else if (screen === 'menu') {
        wantCanvasFocus = false;
        if (!progressOpen && !menu.contains(document.activeElement)) focusOn(startButton);
      } else if (screen === 'play') {
        wantCanvasFocus = false;
        focusOn(canvas);
      }
    }
    settleFocus();
    readAloudFor(previous, next);
  }

  function updateInert() {
    const screen = currentScreen();
    const covered = screen === 'dialog' || progressOpen || failed;
    setInert(frame, screen !== 'play' || covered);
    setInert(hud, covered);
    for (const child of menu.children) {
      if (child !== menuTitle) setInert(child, covered || screen !== 'menu');
    }
    setInert(modalVeil, progressOpen || failed);
  }

  function settleFocus() {
    if (!wantCanvasFocus || currentScreen() !== 'play' || progressOpen) return;
    wantCanvasFocus = false;
    focusOn(canvas);
  }

  // ------------------------------------------------------ page controls

  startButton.addEventListener('click', () => queueAction('start'));
  $('guide').addEventListener('click', openGuide);
  $('download').addEventListener('click', downloadLog);
  $('progress-open').addEventListener('click', openProgress);
  progressClose.addEventListener('click', () => closeProgress(true));
  $('retry').addEventListener('click', () => window.location.reload());
  for (const button of [modalPrimary, modalSecondary]) {
    button.addEventListener('click', () => queueAction(button.dataset.action));
  }

  // The guide opens as the I key opens it: the game has no page action for
  // it, so the page presses the key where the game listens.
  function openGuide() {
    sendKeyToGame('i', 'KeyI', 73);
  }

  function sendKeyToGame(key, code, keyCode) {
    for (const type of ['keydown', 'keyup']) canvas.dispatchEvent(keyEvent(type, { key, code, keyCode }));
  }

  // The game must see each key go down and up on the canvas. A key that
  // moves the focus away (Escape to the start screen) is released elsewhere:
  // the canvas gets that release when it loses the focus, or the game would
  // take the next press of the key for a held one. A key held down while the
  // focus arrives (Enter on the start button) repeats into the canvas: those
  // repeats are not new presses, and the game must not see them as such.
  const heldOnCanvas = new Map();

  function keyEvent(type, { key, code, keyCode }) {
    const event = new KeyboardEvent(type, { key, code, keyCode, which: keyCode, bubbles: true, cancelable: true });
    // Older engines ignore keyCode in the initialiser; SDL reads it.
    if (event.keyCode !== keyCode) {
      Object.defineProperty(event, 'keyCode', { get: () => keyCode });
      Object.defineProperty(event, 'which', { get: () => keyCode });
    }
    return event;
  }

  canvas.addEventListener('keydown', (event) => {
    if (event.repeat && !heldOnCanvas.has(event.code)) {
      event.stopImmediatePropagation();
      event.preventDefault();
      return;
    }
    heldOnCanvas.set(event.code, { key: event.key, code: event.code, keyCode: event.keyCode });
  });
  canvas.addEventListener('keyup', (event) => {
    heldOnCanvas.delete(event.code);
  });
  canvas.addEventListener('blur', () => {
    for (const key of Array.from(heldOnCanvas.values())) canvas.dispatchEvent(keyEvent('keyup', key));
    heldOnCanvas.clear();
  });

  function plainKey(event) {
    return !event.ctrlKey && !event.altKey && !event.metaKey;
  }

  function isGuideKey(event) {
    return event.code === 'KeyI' || event.key === 'i' || event.key === 'I';
  }

  // The start screen keeps the game's keys: I opens the guide, and with
  // nothing focused Enter and Space start, as on the canvas.
  document.addEventListener('keydown', (event) => {
    if (currentScreen() !== 'menu' || progressOpen || !plainKey(event)) return;
    const onPage = event.target === document.body || event.target === document.documentElement;
    if (!onPage && !menu.contains(event.target)) return;
    if (isGuideKey(event)) {
      event.preventDefault();
      if (!event.repeat) openGuide();
    } else if (event.key === 'ArrowDown' || event.key === 'ArrowRight') {
      event.preventDefault();
      moveFocus(menu, 1);
    } else if (event.key === 'ArrowUp' || event.key === 'ArrowLeft') {
      event.preventDefault();
      moveFocus(menu, -1);
    } else if (onPage && (event.key === 'Enter' || event.key === ' ')) {
      event.preventDefault();
      if (!event.repeat) queueAction('start');
    }
  });

  // During play a key pressed with the focus astray brings it back to the game.
  document.addEventListener('keydown', (event) => {
    if (currentScreen() !== 'play' || progressOpen) return;
    if (event.target === document.body || event.target === document.documentElement) focusOn(canvas);
  });

  modalVeil.addEventListener('keydown', (event) => {
    if (!view || !view.modalVisible) return;
    if (event.key === 'Tab') {
      trapTab(event, modal);
    } else if (event.key === 'Escape' && plainKey(event)) {
      event.preventDefault();
      // A dialog whose only way on is its one button closes with Escape.
      if (modalSecondary.hidden && !modalPrimary.hidden) queueAction(modalPrimary.dataset.action);
    } else if (plainKey(event) && (event.key === 'ArrowRight' || event.key === 'ArrowDown')) {
      event.preventDefault();
      moveFocus(modal, 1);
    } else if (plainKey(event) && (event.key === 'ArrowLeft' || event.key === 'ArrowUp')) {
      event.preventDefault();
      moveFocus(modal, -1);
    }
  });

  // A press beside the canvas during play gives the keyboard back to the game.
  document.addEventListener('pointerdown', (event) => {
    if (currentScreen() !== 'play' || progressOpen) return;
    if (event.target instanceof Element && event.target.closest('button')) return;
    focusOn(canvas);
  });

  function say(message) {
    menuStatus.textContent = message;
  }

  // ----------------------------------------------------- persistent log

  const logState = { persistent: false, running: false, again: false };
  root.dataset.logSaved = '0';

  // Runs before the game starts: the log directory lives in IndexedDB, so
  // every finished session survives a reload.
  function mountPersistentLog() {
    const fs = gameFs();
    if (!fs || typeof IDBFS !== 'object' || !IDBFS) return;
    try {
      if (!window.indexedDB) return;
    } catch (e) {
      return;
    }
    try {
      try {
        fs.mkdir(LOG_DIR);
      } catch (e) {
        // already there
      }
      fs.mount(IDBFS, {}, LOG_DIR);
    } catch (e) {
      return;
    }
    logState.persistent = true;
    const dependency = 'hwirodam-session-log';
    let released = false;
    const release = () => {
      if (released) return;
      released = true;
      Module.removeRunDependency(dependency);
    };
    Module.addRunDependency(dependency);
    // A blocked database must not keep the game from starting.
    setTimeout(release, LOG_LOAD_PATIENCE_MS);
    try {
      fs.syncfs(true, (err) => {
        // The log still works for this visit; it is just not kept.
        if (err) logState.persistent = false;
        release();
      });
    } catch (e) {
      logState.persistent = false;
      release();
    }
  }

  // One sync at a time; rows that arrive meanwhile are taken by one more.
  function saveLog() {
    const fs = gameFs();
    if (!logState.persistent || !fs) return;
    if (logState.running) {
      logState.again = true;
      return;
    }
    logState.running = true;
    root.dataset.logSaving = 'yes';
    const done = (err) => {
      logState.running = false;
      delete root.dataset.logSaving;
      if (!err) root.dataset.logSaved = String(Number(root.dataset.logSaved) + 1);
      if (logState.again) {
        logState.again = false;
        saveLog();
      }
    };
    try {
      fs.syncfs(false, done);
    } catch (e) {
      done(e);
    }
  }

  function readLog() {
    const fs = gameFs();
    if (!fs) return null;
    try {
      const bytes = fs.readFile(LOG_PATH);
      return bytes && bytes.length ? bytes : null;
    } catch (e) {
      return null;
    }
  }

  function downloadLog() {
    const bytes = readLog();
    if (!bytes) {
      say('아직 저장된 기록이 없습니다.');
      return;
    }
    const url = URL.createObjectURL(new Blob([bytes], { type: 'text/csv' }));
    const link = document.createElement('a');
    link.href = url;
    link.download = LOG_NAME;
    link.hidden = true;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 60000);
    say('기록을 내려받았습니다.');
  }

  // ------------------------------------------------------ progress view

  // RFC 4180: quoted fields may hold commas, doubled quotes and line breaks.
  function parseCsv(source) {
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

  function parseSessions(source) {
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
  function dateText(stamp) {
    const m = /^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2})/.exec(stamp);
    if (!m) return stamp;
    const year = Number(m[1]) === new Date().getFullYear() ? '' : `${m[1]}년 `;
    return `${year}${Number(m[2])}월 ${Number(m[3])}일 ${m[4]}:${m[5]}`;
  }

  function durationText(seconds) {
    const s = Math.max(0, seconds);
    const h = Math.floor(s / 3600);
    const min = Math.floor((s % 3600) / 60);
    const sec = s % 60;
    if (h) return `${h}시간 ${min}분`;
    if (min) return `${min}분 ${sec}초`;
    return `${sec}초`;
  }

  function statusText(status) {
    if (status === 'completed') return '끝까지 마침';
    if (status === 'stopped') return '중간에 멈춤';
    return status;
  }

  function openProgress() {
    const bytes = readLog();
    sessions = bytes ? parseSessions(new TextDecoder('utf-8').decode(bytes)) : [];
    const completed = sessions.filter((s) => s.status === 'completed').length;
    $('progress-summary').textContent = sessions.length
      ? `모두 ${sessions.length}번 하셨고, 끝까지 마치신 것은 ${completed}번입니다.`
      : '';
    $('progress-summary').hidden = !sessions.length;
    $('progress-empty').hidden = sessions.length > 0;
    $('progress-unkept').hidden = logState.persistent;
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

    progressOpen = true;
    progressVeil.hidden = false;
    updateInert();
    drawChart();
    focusOn(progressClose);
  }

  function closeProgress(returnFocus) {
    if (!progressOpen) return;
    progressOpen = false;
    progressVeil.hidden = true;
    updateInert();
    if (returnFocus && currentScreen() === 'menu') focusOn($('progress-open'));
    settleFocus();
  }

  progressVeil.addEventListener('keydown', (event) => {
    if (event.key === 'Tab') {
      trapTab(event, $('progress'));
    } else if (event.key === 'Escape' && plainKey(event)) {
      event.preventDefault();
      closeProgress(true);
    }
  });

  const SVG_NS = 'http://www.w3.org/2000/svg';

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
    const u = Number(root.style.getPropertyValue('--u')) || 1;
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
        svg('text', { x: cx, y: pad.top + plotH - barH - 12, 'text-anchor': 'middle', 'font-size': 28, class: 'chart-text' }, `${s.score}/${s.answered}`),
      );
      chart.append(
        svg('text', { x: cx, y: height - 12, 'text-anchor': 'middle', 'font-size': 28, class: 'chart-text' }, `${first + i + 1}회`),
      );
    });
    $('progress-caption').textContent =
      `최근 ${shown}번의 맞힌 비율입니다. 진한 막대는 끝까지 마친 날, 옅은 막대는 중간에 멈춘 날입니다.`;
  }

  // ---------------------------------------------------------- read-aloud

  const speech = { on: false, voice: null, blocks: '', toast: '', dialog: '' };

  function synth() {
    try {
      return window.speechSynthesis || null;
    } catch (e) {
      return null;
    }
  }

  function koreanVoice() {
    const ss = synth();
    if (!ss || typeof ss.getVoices !== 'function' || typeof SpeechSynthesisUtterance !== 'function') return null;
    let voices;
    try {
      voices = Array.from(ss.getVoices() || []);
    } catch (e) {
      return null;
    }
    return voices.find((v) => v && /^ko(?:$|[-_])/i.test(String(v.lang))) || null;
  }

  function showReadToggle() {
    readToggle.setAttribute('aria-pressed', String(speech.on));
    readToggle.querySelector('.state').textContent = speech.on ? '켜짐' : '꺼짐';
    readToggle.hidden = !speech.voice;
  }

  function refreshVoices() {
    speech.voice = koreanVoice();
    if (!speech.voice) stopSpeaking();
    showReadToggle();
  }

  function stopSpeaking() {
    const ss = synth();
    try {
      if (ss) ss.cancel();
    } catch (e) {
      // nothing to stop
    }
  }

  function speak(words) {
    if (!speech.on || !speech.voice || !words) return;
    const ss = synth();
    if (!ss) return;
    try {
      ss.cancel();
      const utterance = new SpeechSynthesisUtterance(words);
      utterance.lang = 'ko-KR';
      try {
        utterance.voice = speech.voice;
      } catch (e) {
        // the language alone picks a Korean voice
      }
      utterance.rate = 0.9;
      ss.speak(utterance);
    } catch (e) {
      // speech is a help, never a condition
    }
  }

  function sentence(line) {
    const trimmed = line.trim();
    return !trimmed || /[.?!。]$/.test(trimmed) ? trimmed : trimmed + '.';
  }

  // "5 / 6" reads better as "6개 중 5개".
  function spokenScore(line) {
    return line.replace(/(\d+)\s*\/\s*(\d+)/g, '$2개 중 $1개');
  }

  // Option labels carry the button's own style: tighter padding and lines.
  function isOptionBlock(b) {
    return b.paddingX === 14 && b.lineHeight === 1.15;
  }

  function blocksSpeech(blocks) {
    const options = blocks.filter(isOptionBlock);
    const others = blocks.filter((b) => !isOptionBlock(b)).map((b) => sentence(b.text));
    const numbered = options.map((b, i) => `${i + 1}번, ${sentence(b.text)}`);
    return others.concat(numbered).filter(Boolean).join(' ');
  }

  function readAloudFor(previous, next) {
    const blocks = next.hudVisible ? blocksSpeech(next.contentBlocks) : '';
    const dialog = next.modalVisible
      ? [next.modalTitle, ...next.modalLines].map((l) => sentence(spokenScore(l))).join(' ')
      : '';
    const toastWords = next.toastText;
    if (toastWords && toastWords !== speech.toast) {
      speak(toastWords);
    } else if (dialog && dialog !== speech.dialog) {
      speak(dialog);
    } else if (blocks && blocks !== speech.blocks) {
      speak(blocks);
    }
    speech.toast = toastWords;
    speech.dialog = dialog;
    speech.blocks = blocks;
  }

  try {
    speech.on = window.localStorage.getItem(READ_ALOUD_KEY) === 'on';
  } catch (e) {
    speech.on = false;
  }

  readToggle.addEventListener('click', () => {
    speech.on = !speech.on;
    try {
      window.localStorage.setItem(READ_ALOUD_KEY, speech.on ? 'on' : 'off');
    } catch (e) {
      // remembered for this visit only
    }
    showReadToggle();
    if (speech.on) {
      speak('소리 내어 읽기를 켰습니다.');
    } else {
      stopSpeaking();
    }
  });

  (function watchVoices() {
    const ss = synth();
    if (ss) {
      try {
        if (typeof ss.addEventListener === 'function') ss.addEventListener('voiceschanged', refreshVoices);
        else ss.onvoiceschanged = refreshVoices;
      } catch (e) {
        // voices stay as first found
      }
    }
    refreshVoices();
  })();

  // ------------------------------------------------------------- the font

  // The game's own font, from its packaged data: one download for both.
  function adoptGameFont() {
    const fs = gameFs();
    if (!fs || typeof FontFace !== 'function' || !document.fonts) return;
    let bytes;
    try {
      bytes = fs.readFile(FONT_PATH);
    } catch (e) {
      return;
    }
    try {
      const face = new FontFace('Hwirodam', bytes, { weight: '100 900', style: 'normal' });
      face.load().then(
        () => {
          document.fonts.add(face);
          root.dataset.font = 'game';
          scheduleLayout();
        },
        () => {},
      );
    } catch (e) {
      // the system font stack stays
    }
  }

  // ---------------------------------------------------- loading the game

  let preloadedData = null;

  const FAILURE_TEXTS = {
    unsupported:
      '이 브라우저에서는 게임이 돌아가지 않습니다. 크롬, 엣지, 사파리, 파이어폭스의 새 버전으로 다시 열어 주세요.',
    load: '게임 파일을 받아 오지 못했습니다. 인터넷 연결을 확인한 뒤 다시 시도해 주세요.',
    crash: '게임이 멈추었습니다. 다시 시도를 누르면 처음부터 다시 엽니다.',
  };

  function fail(kind) {
    if (failed) return;
    failed = true;
    root.dataset.screen = 'failure';
    $('failure-text').textContent = FAILURE_TEXTS[kind] || FAILURE_TEXTS.crash;
    root.dataset.failure = kind;
    loading.hidden = true;
    failure.hidden = false;
    // Trying again helps after a failed download, not in a browser without WebAssembly.
    $('retry').hidden = kind === 'unsupported';
    stopSpeaking();
    updateInert();
    focusOn($('retry').hidden ? failure : $('retry'));
  }

  function canRunWasm() {
    try {
      return (
        typeof WebAssembly === 'object' &&
        typeof WebAssembly.instantiate === 'function' &&
        WebAssembly.validate(new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0]))
      );
    } catch (e) {
      return false;
    }
  }

  const downloads = {};

  function showProgress() {
    let loaded = 0;
    let total = 0;
    let known = true;
    for (const d of Object.values(downloads)) {
      loaded += d.loaded;
      total += d.total;
      if (!d.total) known = false;
    }
    const bar = $('load-bar');
    if (!known || !total) {
      bar.removeAttribute('value');
      $('load-percent').textContent = '';
      return;
    }
    const percent = Math.min(100, Math.floor((loaded / total) * 100));
    bar.value = percent;
    $('load-percent').textContent = percent + '%';
  }

  // XMLHttpRequest reports its progress; a streamed fetch would too, but
  // Chromium reports a fetch whose stream is read to its end as aborted.
  function download(name) {
    const entry = { loaded: 0, total: 0 };
    downloads[name] = entry;
    return new Promise((resolve, reject) => {
      const request = new XMLHttpRequest();
      request.open('GET', name, true);
      request.responseType = 'arraybuffer';
      request.onprogress = (event) => {
        entry.loaded = event.loaded;
        entry.total = event.lengthComputable ? Math.max(event.total, event.loaded) : 0;
        showProgress();
      };
      request.onload = () => {
        if (request.status !== 200 || !(request.response instanceof ArrayBuffer)) {
          reject(new Error(name + ': HTTP ' + request.status));
          return;
        }
        entry.loaded = entry.total = request.response.byteLength;
        showProgress();
        resolve(request.response);
      };
      request.onerror = () => reject(new Error(name));
      request.onabort = () => reject(new Error(name));
      request.send();
    });
  }

  function loadScript(src) {
    return new Promise((resolve, reject) => {
      const script = document.createElement('script');
      script.src = src;
      script.async = true;
      script.onload = resolve;
      script.onerror = () => reject(new Error(src));
      document.body.append(script);
    });
  }

  function gameStarted() {
    loading.hidden = true;
    adoptGameFont();
    updateInert();
    scheduleLayout();
  }

  Module = {
    canvas,
    // Before main: keys go to the game only while the canvas has the focus,
    // and the session log directory is loaded from IndexedDB.
    preRun: [
      function routeKeysToCanvas() {
        try {
          ENV.SDL_EMSCRIPTEN_KEYBOARD_ELEMENT = '#canvas';
        } catch (e) {
          // SDL then listens on the window, as by default
        }
      },
      mountPersistentLog,
    ],
    postRun: [gameStarted],
    getPreloadedPackage() {
      const data = preloadedData;
      preloadedData = null;
      return data;
    },
    onAbort() {
      fail('crash');
    },
    // The game appended a session row to its log.
    onSessionRowWritten() {
      saveLog();
    },
  };

  function boot() {
    layout();
    if (!canRunWasm()) {
      fail('unsupported');
      return;
    }
    Promise.all([download('hwirodam.wasm'), download('hwirodam.data')])
      .then(([wasm, data]) => {
        Module.wasmBinary = wasm;
        preloadedData = data;
        $('load-text').textContent = '거의 다 되었습니다.';
        return loadScript('hwirodam.js');
      })
      .catch(() => fail('load'));
  }

  boot();
})();
