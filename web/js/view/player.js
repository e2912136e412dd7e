// The player's own choices on the page: the settings dialog from the start
// screen (and the caregiver's rows of the same table, which the caregiver's
// area shows), "이어서 하기" for a stopped run, and during play the toast's
// "다음" and the right option marked where the page draws the options itself.
// The choices live in the page's store (store/player-store.js); the game gets
// them through its handle, Module.hwirodamSession.
import { ACTION, SCREEN } from '../base/payload.js';
import {
  $,
  armDialog,
  currentScreen,
  dialogArmed,
  focusOn,
  gameFacts,
  localStore,
  page,
  plainKey,
  sessionBridge,
  settleFocus,
  trapTab,
  updateInert,
} from '../base/shell.js';
import {
  RESUME_KEY,
  SETTINGS_KEY,
  loadResume,
  loadSettings,
  resumeLevel,
  saveResume,
  saveSettings,
  settingsSchema,
  settingsText,
} from '../store/player-store.js';
import { onDraw, queueAction } from './overlay.js';

export const CONTINUE_ACTION = 'continue';

const HINT_KEYS = '키보드로는 엔터 키로 시작하고, I 키로 안내를 엽니다.';
const START_LABEL = '시작하기';
const START_OVER_LABEL = '처음부터 다시 하기';
const QUIT_BODY = '지금까지 푸신 기록은 저장됩니다. 다음에는 1단계부터 다시 시작합니다.';
const HINT_KEYS_CONTINUE = '키보드로는 엔터 키로 처음부터 시작하고, C 키로 이어서 하며, I 키로 안내를 엽니다.';

const NO_STORAGE = { getItem: () => null, setItem: () => {}, removeItem: () => {} };
const store = () => localStore() || NO_STORAGE;

// The game has our settings and resume point once it drew its first frame.
let handedOver = false;
let resumeText = '';
// The game's settings table, and the settings read by it; null until the
// game's code is there to give the table.
let schema = null;
let settings = null;

// True once the table is known, the stored settings are read and the
// dialog is made from it.
function readSettings() {
  if (schema) return true;
  schema = settingsSchema(gameFacts());
  if (!schema) return false;
  settings = loadSettings(store(), schema).settings;
  buildDialog();
  return true;
}

// True once the game took them: until then its handle may be there before
// the game is, and what it reports of the resume point is not the store's.
function handOver() {
  const bridge = sessionBridge();
  if (!bridge || typeof bridge.settings !== 'function' || !readSettings()) return false;
  if (!bridge.settings(settingsText(settings, schema))) return false;
  bridge.setResumePoint(resumeText);
  return true;
}

function showResume() {
  const level = resumeLevel(resumeText);
  const button = $('continue');
  button.hidden = level === null;
  if (level !== null) button.textContent = `${level + 1}단계부터 이어서 하기`;
  // Beside a saved level, starting over is the quieter choice and says so.
  const start = $('start');
  start.classList.toggle('primary', level === null);
  start.classList.toggle('start-over', level !== null);
  start.textContent = level === null ? START_LABEL : START_OVER_LABEL;
  const hint = document.querySelector('#menu .hint-keys');
  if (hint) hint.textContent = level === null ? HINT_KEYS : HINT_KEYS_CONTINUE;
  // The question to stop says where the next visit begins.
  $('quit-body').textContent =
    level === null ? QUIT_BODY : `지금까지 푸신 기록은 저장됩니다. 다음에는 ${level + 1}단계부터 이어서 할 수 있습니다.`;
}

// ------------------------------------------------------------ the dialog

// Whose each row of the game's table is: the player's own in 설정, the
// caregiver's (how the method trains) in the caregiver's area.
const PLAYER = 'player';
const CAREGIVER = 'caregiver';
const rowsOf = (whose) => schema.rows.filter((row) => (row.whose === CAREGIVER ? CAREGIVER : PLAYER) === whose);

// The boxes of `whose` rows, made from the game's table before `before`: a
// choice's values as radio buttons, a flag as a check box, and the rows of
// one group in one box under the group's name.
function buildBoxes(before, whose) {
  let box = null;
  let group = null;
  for (const row of rowsOf(whose)) {
    if (!box || row.group !== group) {
      group = row.group;
      box = document.createElement('fieldset');
      box.className = 'setting';
      const legend = document.createElement('legend');
      legend.textContent = group;
      box.append(legend);
      before.before(box);
    }
    const flag = row.kind === 'flag';
    for (const entry of flag ? [{ label: row.label }] : row.values) {
      const input = document.createElement('input');
      input.type = flag ? 'checkbox' : 'radio';
      input.name = row.name;
      if (!flag) input.value = entry.value;
      const label = document.createElement('label');
      label.append(input, ' ' + entry.label);
      box.append(label);
    }
  }
}

function buildDialog() {
  buildBoxes($('read-aloud-box'), PLAYER);
  buildBoxes($('family-method-pane').querySelector('.dialog-buttons'), CAREGIVER);
  // With none of the table's rows the player's, 설정 holds only the page's
  // read-aloud switch, which acts at once: nothing is left to save.
  const nothingToSave = rowsOf(PLAYER).length === 0;
  $('settings-save').hidden = nothingToSave;
  $('settings-close').classList.toggle('primary', nothingToSave);
}

const tableInputs = (holder) => holder.querySelectorAll('.setting input');

function fillBoxes(holder, chosen) {
  for (const input of tableInputs(holder)) {
    input.checked =
      input.type === 'radio' ? chosen[input.name] === input.value : Boolean(chosen[input.name]);
  }
}

// What `holder`'s boxes say, over the settings they do not show.
function readBoxes(holder) {
  const chosen = { ...settings };
  for (const input of tableInputs(holder)) {
    if (input.type === 'radio' && input.checked) chosen[input.name] = input.value;
    if (input.type === 'checkbox') chosen[input.name] = input.checked;
  }
  return chosen;
}

// Kept in the page's store and handed to the game: the one way settings
// change, from 설정 and from the caregiver's area alike. False when the
// store refused (the game has them for this visit).
function keepSettings(chosen) {
  settings = chosen;
  const kept = saveSettings(store(), settings, schema);
  const bridge = sessionBridge();
  if (bridge && typeof bridge.settings === 'function') bridge.settings(settingsText(settings, schema));
  return kept;
}

// The caregiver's rows, for the caregiver's area: false until the game's table is there.
export function showMethodSettings() {
  if (!readSettings()) return false;
  fillBoxes($('family-method-pane'), settings);
  return true;
}

// A box of the caregiver's rows changed: kept at once, as the area keeps its other choices.
export function keepMethodSettings() {
  return keepSettings(readBoxes($('family-method-pane')));
}

function openSettings() {
  if (page.settingsOpen || !readSettings()) return;
  page.settingsOpen = true;
  fillBoxes($('settings'), settings);
  $('settings-veil').hidden = false;
  updateInert();
  armDialog($('settings'));
  const save = $('settings-save');
  focusOn($('settings').querySelector('input:checked') || (!$('read-aloud').hidden && $('read-aloud')) || (save.hidden ? $('settings-close') : save));
}

function closeSettings(returnFocus) {
  if (!page.settingsOpen) return;
  page.settingsOpen = false;
  $('settings-veil').hidden = true;
  updateInert();
  if (returnFocus && currentScreen() === SCREEN.MENU) focusOn($('settings-open'));
  settleFocus();
}

function saveAndClose() {
  keepSettings(readBoxes($('settings')));
  closeSettings(true);
}

// ---------------------------------------------------------- during play

// The options' boxes on screen: the canvas's texts, or the page's own buttons.
function optionBoxes() {
  const nodes = Array.from(document.querySelectorAll(page.column ? '#column-options button' : '#choices .block'));
  return nodes.map((n) => n.getBoundingClientRect());
}

const overlaps = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;

// Under the toast, or inside its lower part when that would cover an
// option, or above it: the first place that covers no option.
function placeToastButton(button) {
  const toast = $('toast').getBoundingClientRect();
  const range = document.createRange();
  range.selectNodeContents($('toast'));
  const text = range.getBoundingClientRect();
  const w = button.offsetWidth;
  const h = button.offsetHeight;
  const gap = 8;
  const centre = toast.left + toast.width / 2;
  const tops = [toast.bottom + gap, Math.max(text.bottom + gap, toast.bottom - h - gap), toast.top - h - gap];
  const options = optionBoxes();
  const fits = (top) => {
    const box = { left: centre - w / 2, right: centre + w / 2, top, bottom: top + h };
    return top >= 0 && box.bottom <= window.innerHeight && !options.some((o) => overlaps(box, o));
  };
  // Above the board the toast leaves the question its room: 다음 goes beside it.
  if ($('toast').dataset.place === 'top') {
    const top = Math.max(0, toast.top + (toast.height - h) / 2);
    const tools = document.querySelector('#hud .hud-tools');
    // The heads-up's lines bound it, but for those the toast lies over or stands for.
    const shown = (sel) =>
      Array.from(document.querySelectorAll(sel))
        .filter((li) => getComputedStyle(li).visibility !== 'hidden')
        .map((li) => li.getBoundingClientRect())
        .filter((b) => !overlaps(b, toast));
    const scores = shown('#hud .hud-right li').map((b) => b.left);
    const right = Math.min(tools && tools.offsetParent ? tools.getBoundingClientRect().left : window.innerWidth, ...scores);
    const lines = shown('#hud .hud-left li').map((b) => b.right);
    const left = Math.max(0, ...lines);
    // Right of the toast, else left of it, clear of the heads-up's lines and buttons.
    const beside = [toast.right + gap + w / 2, toast.left - gap - w / 2].find((x) => x - w / 2 >= left + gap && x + w / 2 <= right - gap);
    if (beside !== undefined) {
      button.style.left = `${beside}px`;
      button.style.top = `${top}px`;
      return;
    }
  }
  const top = tops.find(fits) ?? tops[0];
  button.style.left = `${centre}px`;
  button.style.top = `${top}px`;
}

function showToastButton(next) {
  const bridge = sessionBridge();
  const waits = Boolean(next.hudVisible && next.toastText && bridge && bridge.toastWaits && bridge.toastWaits());
  const button = $('toast-next');
  button.hidden = !waits;
  if (waits) placeToastButton(button);
}

function markRightOption() {
  const bridge = sessionBridge();
  const marked = bridge && bridge.markedOption ? bridge.markedOption() : -1;
  const buttons = document.querySelectorAll('#column-options button');
  buttons.forEach((button, i) => button.classList.toggle('right-answer', i === marked));
}

export function installPlayer() {
  resumeText = loadResume(store());
  showResume();

  $('continue').addEventListener('click', () => {
    if (dialogArmed($('menu'))) queueAction(CONTINUE_ACTION);
  });
  $('settings-open').addEventListener('click', () => {
    if (dialogArmed($('menu'))) openSettings();
  });
  $('settings-save').addEventListener('click', () => {
    if (dialogArmed($('settings'))) saveAndClose();
  });
  $('settings-close').addEventListener('click', () => {
    if (dialogArmed($('settings'))) closeSettings(true);
  });
  $('settings-veil').addEventListener('keydown', (event) => {
    if (event.key === 'Tab') {
      trapTab(event, $('settings'));
    } else if (event.key === 'Escape' && plainKey(event)) {
      event.preventDefault();
      closeSettings(true);
    }
  });
  $('toast-next').addEventListener('click', () => queueAction(ACTION.NEXT));

  // The start screen's keys: C goes on with a stopped run, S opens the settings.
  document.addEventListener('keydown', (event) => {
    if (currentScreen() !== SCREEN.MENU || page.progressOpen || page.settingsOpen || page.caregiverOpen || !plainKey(event)) return;
    if (event.repeat || !dialogArmed($('menu'))) return;
    const key = event.key.toLowerCase();
    if (key === 'c' && !$('continue').hidden) {
      event.preventDefault();
      queueAction(CONTINUE_ACTION);
    } else if (key === 's') {
      event.preventDefault();
      openSettings();
    }
  });

  // Another tab finished a level or saved its settings: the same here.
  window.addEventListener('storage', (event) => {
    if (event.key === RESUME_KEY) {
      resumeText = loadResume(store());
      showResume();
      if (handedOver && currentScreen() === SCREEN.MENU) sessionBridge()?.setResumePoint(resumeText);
    } else if (event.key === SETTINGS_KEY && schema) {
      settings = loadSettings(store(), schema).settings;
      if (handedOver) sessionBridge()?.settings(settingsText(settings, schema));
      if (page.caregiverOpen) fillBoxes($('family-method-pane'), settings);
    }
  });

  onDraw({
    before: (previous, next) => {
      if (!next.menuVisible && page.settingsOpen) closeSettings(false);
    },
    after: (previous, next) => {
      if (!handedOver) {
        handedOver = handOver();
      } else {
        // The game moved its resume point (a level finished, a new run): keep it.
        const now = sessionBridge()?.resumePoint() ?? resumeText;
        if (now !== resumeText) {
          resumeText = now;
          saveResume(store(), now);
          showResume();
        }
      }
      showToastButton(next);
      markRightOption();
    },
  });
}
