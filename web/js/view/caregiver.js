// The caregiver's area on the page, "보호자 설정": behind a four-digit number
// (a guard against slips, not a lock), the family's own facts entered from
// the game's templates or freely, checked with the game's checks and the
// page's measure, previewed as the player will see them, kept in this
// browser only, moved to another device by a file the caregiver exports,
// and played as "우리 가족 이야기로 하기". Also, behind the same number, what
// is the caregiver's rather than the player's: the records (지난 기록 with its
// summary, both downloads) and the method settings. The store, the number,
// the templates and the checks are the game's own, reached through its handle.
import { SCREEN, blockOf } from '../base/payload.js';
import {
  $,
  armDialog,
  currentScreen,
  dialogArmed,
  focusOn,
  gameFacts,
  gameStartFacts,
  localStore,
  offerDownload,
  page,
  plainKey,
  sessionBridge,
  settleFocus,
  touchOnly,
  trapTab,
  updateInert,
} from '../base/shell.js';
import {
  FAMILY_KEY,
  keepDamagedText,
  loadFamilyText,
  saveFamilyText,
} from '../store/family-store.js';
import { ASIDE, PHOTOS_KEPT_KEY, keepPhotos, loadPhotos } from '../store/photo-store.js';
import { columnPlan, optionParts } from './column.js';
import { photoFromFile } from './photo.js';
import { fitProblems, pageMeasure, undrawable } from './fact-fit.js';
import { onDraw } from './overlay.js';
import { keepMethodSettings, showMethodSettings } from './player.js';
import { downloadForSpreadsheet, installProgress, openProgress } from './progress.js';
import { downloadLog } from '../log/log-store.js';
import { keepTraining } from '../store/training-store.js';
import {
  beginDraft,
  cancelRecording,
  finishRecording,
  forgetAllVoices,
  forgetVoices,
  importVoices,
  installVoiceForm,
  keepDraft,
  loadVoices,
  setVoiceFacts,
  stopVoice,
  VOICE_TEXTS,
  withVoices,
  withoutVoices,
} from './voices.js';
import { touchText } from './wording.js';

const FREE = 'free';
const TAB_STOPS = 'button, input:not([type="file"]):not([type="radio"]), input[type="radio"]:checked, [tabindex="0"]';

const TEXTS = {
  free: '직접 적기',
  saved: '저장했습니다.',
  removed: '지웠습니다.',
  erased: '가족 이야기를 모두 지웠습니다.',
  exported: '파일을 내보냈습니다. 다른 기기의 보호자 설정에서 ‘파일에서 가져오기’로 넣으세요.',
  tooLarge: '파일이 너무 커서 가져오지 않았습니다. 휘로담이 내보낸 가족 이야기 파일을 골라 주세요.',
  imported: (n) => `가족 이야기 ${n}개를 가져왔습니다.`,
  whichFact: (n, message) => `${n}번째 이야기: ${message}`,
  unreadable: '파일을 읽지 못했습니다. 다시 해 보세요.',
  storeRefused: '이 브라우저가 저장을 거절했습니다. 저장 공간을 확인해 주세요.',
  edit: '고치기',
  remove: '지우기',
  noGame: '게임이 아직 준비되지 않았습니다. 잠시 뒤에 다시 해 보세요.',
  choosePhoto: '사진 고르기',
  changePhoto: '사진 바꾸기',
};

let state = null;
let templates = [];
let fit = null;
let editing = -1;
let pending = null;
// The wrong answers last suggested, and the sentence and question the
// template last wrote, to tell them from the caregiver's own words.
let suggested = [];
let written = null;
// What the ask pane's yes does.
let onYes = null;
// The photos kept on this device, {name: base64}, read once before the
// store opens; and the draft's photo (base64, '' for none).
let photos = null;
let draftPhoto = '';

function call(op, args = {}) {
  const bridge = sessionBridge();
  if (!bridge || typeof bridge.family !== 'function') return '';
  try {
    return bridge.family({ op, ...args });
  } catch (e) {
    return '';
  }
}

function callJson(op, args) {
  const text = call(op, args);
  if (!text) return null;
  try {
    return JSON.parse(text);
  } catch (e) {
    return null;
  }
}

const messageOf = (key) => callJson('text', { key }) || key;

// The store's file as it is now goes to the page's storage, and its photos
// to the page's photo store: the new ones kept, the ones it no longer names let go.
function persist() {
  const store = localStore();
  if (!store) return false;
  const saved = saveFamilyText(store, call('file'));
  const held = callJson('photos', { known: JSON.stringify(Object.keys(photos || {})) });
  if (held && photos) {
    const next = {};
    for (const name of held.names) next[name] = held.photos[name] || photos[name];
    photos = next;
    keepPhotos(held.photos, held.names).then((kept) => {
      if (!kept && Object.keys(held.photos).length) say(TEXTS.storeRefused);
      // Another tab read the text before these were kept: it reads them now.
      if (kept) {
        try {
          store.setItem(PHOTOS_KEPT_KEY, JSON.stringify(held.names));
        } catch (e) {
          // the photos are kept all the same; that tab finds them on its next opening
        }
      }
    });
  }
  return saved;
}

function showMenu() {
  const facts = state ? state.facts : [];
  setVoiceFacts(facts);
  $('family-start').hidden = facts.length === 0;
  // The caregiver chose the family's game: it is the start screen's start.
  $('start').hidden = Boolean(state && state.familyFirst && facts.length);
}

// The stored text opens as the game's store reads its file; a text it could
// not read is kept aside, and one from a newer game is left as it is.
function openStore() {
  // The photos are read from the device first: a fact without its photo would be told as lost.
  if (!photos) return false;
  const store = localStore();
  const stored = store ? loadFamilyText(store) : '';
  const seed = Array.from(crypto.getRandomValues(new Uint32Array(8)));
  const usable = Object.fromEntries(Object.entries(photos).filter(([name]) => !name.endsWith(ASIDE)));
  const opened = callJson('open', { stored, seed, photos: JSON.stringify(usable) });
  if (!opened) return false;
  state = opened;
  // A photo the game could not read stays on the device under another name.
  const aside = {};
  for (const name of state.photosSetAside || []) if (photos[name]) aside[name + ASIDE] = photos[name];
  if (Object.keys(aside).length) {
    photos = { ...photos, ...aside };
    keepPhotos(aside, Object.keys(photos));
  }
  // The page's copy changes at opening only when the store set it aside.
  if (state.damaged && store && keepDamagedText(store, state.damaged)) persist();
  if (!templates.length) templates = callJson('templates') || [];
  showMenu();
  // The family game draws its texts in the page's fonts: a syllable the
  // shipped subset lacks needs the fuller font before it is shown.
  const all = state.facts.map((f) => [f.fact, f.question, f.answer, ...f.wrong].join(' ')).join(' ');
  const missing = all ? callJson('missing', { text: all }) || [] : [];
  if (missing.length) undrawable(missing);
  return true;
}

function setState(result) {
  if (!result) return '';
  state = result.state;
  showMenu();
  return result.message;
}

// A fact learned makes room for the next: said as the area opens, in the game's words.
function learnedLine() {
  if (!state || state.step !== 'open') return '';
  const sheet = callJson('sheet') || [];
  return sheet.some((f) => f.learned) ? callJson('text', { key: 'sheet_learned_offer' }) || '' : '';
}

function say(message) {
  const line = $('caregiver-status');
  line.textContent = message || '';
  // On a small screen the dialog may be scrolled away from its top.
  if (message && page.caregiverOpen) line.scrollIntoView({ block: 'nearest' });
}

// ---------------------------------------------------------------- panes

function showPane(name) {
  for (const pane of $('caregiver').querySelectorAll('.family-pane')) pane.hidden = pane.dataset.pane !== name;
  $('caregiver').dataset.pane = name;
  armDialog($('caregiver'));
}

function gatePane() {
  const step = state ? state.step : 'choose';
  if (step === 'open') {
    listPane();
    return;
  }
  if (step === 'forgot') {
    $('family-forgot-text').textContent = state.prompt;
    showPane('forgot');
    focusOn($('family-forgot-back'));
    return;
  }
  $('family-pin-prompt').textContent = state.prompt;
  $('family-pin').value = '';
  $('family-forgot').hidden = step !== 'ask';
  showPane('gate');
  focusOn($('family-pin'));
}

function listPane() {
  cancelRecording();
  stopVoice();
  const list = $('family-facts');
  list.replaceChildren(
    ...state.facts.map((fact, i) => {
      const item = document.createElement('li');
      const text = document.createElement('p');
      text.className = 'family-fact-text';
      text.textContent = fact.fact;
      const edit = document.createElement('button');
      edit.type = 'button';
      edit.textContent = TEXTS.edit;
      edit.setAttribute('aria-label', `${TEXTS.edit}: ${fact.fact}`);
      edit.addEventListener('click', () => {
        if (dialogArmed($('caregiver'))) entryPane(i);
      });
      const remove = document.createElement('button');
      remove.type = 'button';
      remove.textContent = TEXTS.remove;
      remove.setAttribute('aria-label', `${TEXTS.remove}: ${fact.fact}`);
      remove.addEventListener('click', () => {
        if (!dialogArmed($('caregiver'))) return;
        ask(`${messageOf('caregiver_delete_ask')} ${fact.fact}`, messageOf('caregiver_delete'), () => {
          const message = setState(callJson('remove', { index: i }));
          persist();
          // Its recordings go with it, unless the store kept the fact.
          if (!message) forgetVoices(fact.question);
          listPane();
          say(message || TEXTS.removed);
        });
      });
      const buttons = document.createElement('div');
      buttons.className = 'family-fact-buttons';
      buttons.append(edit, remove);
      item.append(text, buttons);
      return item;
    }),
  );
  $('family-none').hidden = state.facts.length > 0;
  // Full: said beside the button that would add one more.
  const full = state.facts.length >= 8;
  $('family-full').hidden = !full;
  $('family-full').textContent = full ? messageOf('family_too_many') : '';
  for (const input of $('family-first').querySelectorAll('input')) {
    input.checked = (input.value === 'family') === Boolean(state.familyFirst);
  }
  $('family-training-open').textContent = messageOf('caregiver_training');
  $('family-method-open').textContent = messageOf('caregiver_method');
  $('family-training-open').disabled = state.facts.length === 0;
  $('family-export').disabled = state.facts.length === 0;
  $('family-erase').disabled = state.facts.length === 0;
  showPane('list');
  focusOn($('family-new'));
}

// The facts in training and a session's length, as the game's own area
// words and decides them; each choice is kept beside the facts at once.
function trainingPane(focusIndex = -1, minutesFocus = false) {
  const choices = callJson('trainingChoices');
  if (!choices) {
    say(TEXTS.noGame);
    return;
  }
  $('family-training-title').textContent = choices.title;
  $('family-training-notice').textContent = choices.notice;
  $('family-training-notice').hidden = !choices.notice;
  const buttons = choices.facts.map((fact, i) => {
    const button = document.createElement('button');
    button.type = 'button';
    button.className = 'family-training-fact';
    button.textContent = `${fact.state} · ${fact.question}`;
    button.setAttribute('aria-pressed', String(fact.inTraining));
    button.addEventListener('click', () => {
      if (!armed()) return;
      chosen(callJson('toggleTraining', { index: i }));
      trainingPane(i);
    });
    const item = document.createElement('li');
    item.append(button);
    return item;
  });
  $('family-training-facts').replaceChildren(...buttons);
  const lengths = choices.lengths.map(({ minutes, text }) => {
    const input = document.createElement('input');
    input.type = 'radio';
    input.name = 'family-length';
    input.value = String(minutes);
    input.checked = minutes === choices.minutes;
    input.addEventListener('change', () => {
      if (!input.checked || !armed()) return;
      chosen(callJson('sessionLength', { minutes }));
      trainingPane(-1, true);
    });
    const label = document.createElement('label');
    label.append(input, ` ${text}`);
    return label;
  });
  $('family-length-list').replaceChildren(...lengths);
  // Drawn again after a choice: the pane stays armed for the next one.
  if ($('caregiver').dataset.pane !== 'training') showPane('training');
  // The focus stays where the caregiver chose, never on what moved away.
  const rows = $('family-training-facts').querySelectorAll('button');
  if (minutesFocus) focusOn($('family-length-list').querySelector('input:checked'));
  else focusOn(rows[focusIndex] || rows[0] || $('family-training-back'));
}

// The caregiver's rows of the game's settings, each change kept at once.
function methodPane() {
  if (!showMethodSettings()) {
    say(TEXTS.noGame);
    return;
  }
  $('family-method-title').textContent = messageOf('caregiver_method_title');
  showPane('method');
  // From wherever the list was scrolled to: the pane's title first.
  $('caregiver-veil').scrollTop = 0;
  const pane = $('family-method-pane');
  focusOn(pane.querySelector('input:checked') || pane.querySelector('input') || $('family-method-back'));
}

// ---------------------------------------------------------------- records

// The progress view covers the area and goes back to it when closed.
function openRecords() {
  say('');
  $('caregiver-veil').hidden = true;
  openProgress((returnFocus) => {
    if (!page.caregiverOpen) return;
    $('caregiver-veil').hidden = false;
    updateInert();
    armDialog($('caregiver'));
    if (returnFocus) focusOn($('progress-open'));
  });
}

async function download(make) {
  say('');
  const word = await make();
  if (page.caregiverOpen) say(word);
}

function chosen(result) {
  if (!result) return;
  const kept = keepTraining();
  say(result.message || (kept ? TEXTS.saved : result.notice || TEXTS.storeRefused));
}

// A question before what cannot be undone; the safe answer has the focus.
function ask(question, yes, then) {
  $('family-ask-text').textContent = question;
  $('family-ask-yes').textContent = yes;
  onYes = then;
  say('');
  showPane('ask');
  focusOn($('family-ask-no'));
}

// ---------------------------------------------------------------- entry

const field = (id) => $(id);
const wrongInputs = () => [0, 1, 2].map((i) => $(`family-wrong-${i}`));

function chosenKind() {
  const checked = $('family-kinds').querySelector('input:checked');
  return checked ? checked.value : FREE;
}

function readForm() {
  const fact = {
    kind: chosenKind(),
    fact: field('family-fact').value,
    question: field('family-question').value,
    answer: field('family-answer').value,
    wrong: wrongInputs().map((input) => input.value),
  };
  if (draftPhoto) fact.photo = { png: draftPhoto };
  return fact;
}

// The draft's photo as the player will see it, small, and what can be done with it.
function showPhoto() {
  const shown = $('family-photo-shown');
  shown.hidden = !draftPhoto;
  if (draftPhoto) shown.src = `data:image/png;base64,${draftPhoto}`;
  else shown.removeAttribute('src');
  $('family-photo-none').hidden = Boolean(draftPhoto);
  $('family-photo-remove').hidden = !draftPhoto;
  $('family-photo').textContent = draftPhoto ? TEXTS.changePhoto : TEXTS.choosePhoto;
}

async function photoChosen(file) {
  const message = $('family-photo-message');
  message.textContent = '';
  const read = await photoFromFile(file);
  if (read.problem) {
    message.textContent = messageOf(read.problem);
    focusOn($('family-photo'));
    return;
  }
  draftPhoto = read.png;
  showPhoto();
  say(messageOf('caregiver_photo_taken'));
}

function writeForm(fact) {
  // A draft back from the preview carries its photo; a stored fact names it.
  if (fact.photo && typeof fact.photo === 'object') draftPhoto = fact.photo.png || '';
  else if (typeof fact.photo === 'string') draftPhoto = (photos && photos[fact.photo]) || '';
  showPhoto();
  field('family-fact').value = fact.fact;
  field('family-question').value = fact.question;
  field('family-answer').value = fact.answer;
  wrongInputs().forEach((input, i) => {
    input.value = fact.wrong[i] || '';
  });
}

function clearMessages() {
  for (const node of $('family-entry').querySelectorAll('.family-message')) node.textContent = '';
  for (const input of $('family-entry').querySelectorAll('input[type="text"]')) input.removeAttribute('aria-invalid');
}

function buildKinds() {
  const holder = $('family-kinds');
  const kinds = [...templates.map((t) => ({ kind: t.kind, name: t.name })), { kind: FREE, name: TEXTS.free }];
  holder.replaceChildren(
    ...kinds.map((k) => {
      const label = document.createElement('label');
      const input = document.createElement('input');
      input.type = 'radio';
      input.name = 'family-kind';
      input.value = k.kind;
      input.addEventListener('change', () => kindChosen(true));
      label.append(input, ` ${k.name}`);
      return label;
    }),
  );
}

// The template's sentence and question around what the caregiver typed, and
// its suggestions while the wrong answers are still the suggested ones.
function refill(freshSuggestions) {
  const kind = chosenKind();
  if (kind === FREE) return;
  const filled = callJson('fill', { kind, subject: field('family-subject').value, answer: field('family-answer').value });
  if (!filled) return;
  // What the caregiver wrote over the template's words stays.
  for (const name of ['fact', 'question']) {
    const input = field(`family-${name}`);
    if (!written || input.value === written[name] || input.value === '') input.value = filled[name];
  }
  written = { fact: filled.fact, question: filled.question };
  const now = wrongInputs().map((i) => i.value);
  const untouched = now.every((v, i) => v === (suggested[i] || ''));
  const answer = filled.answer;
  if (freshSuggestions || (untouched && suggested.includes(answer))) {
    suggested = filled.wrong.slice();
    wrongInputs().forEach((input, i) => {
      input.value = suggested[i] || '';
    });
  }
}

function kindChosen(fresh) {
  const kind = chosenKind();
  const template = templates.find((t) => t.kind === kind);
  $('family-entry').toggleAttribute('data-free', !template);
  $('family-template-fields').hidden = !template;
  if (template && fresh) {
    field('family-subject').value = template.subject;
    written = null;
    refill(true);
  } else if (!template && fresh) {
    // A free fact starts from nothing: no template's words to type into.
    writeForm({ fact: '', question: '', answer: '', wrong: [] });
    suggested = [];
    written = null;
  }
  clearMessages();
}

function entryPane(index) {
  editing = index;
  draftPhoto = '';
  say('');
  if (!templates.length) templates = callJson('templates') || [];
  buildKinds();
  clearMessages();
  const fact = index >= 0 ? state.facts[index] : null;
  beginDraft(fact ? fact.question : null);
  const kind = fact ? fact.kind : templates.length ? templates[0].kind : FREE;
  const radio = $('family-kinds').querySelector(`input[value="${kind}"]`);
  if (radio) radio.checked = true;
  if (fact) {
    const template = templates.find((t) => t.kind === kind);
    field('family-subject').value = template ? template.subject : '';
    writeForm(fact);
    suggested = [];
    // The template's words follow the answer only where they are still its own.
    const again = template ? callJson('fill', { kind, subject: template.subject, answer: fact.answer }) : null;
    written = again && again.fact === fact.fact ? { fact: again.fact, question: again.question } : { fact: null, question: null };
    if (again && again.question === fact.question) written.question = again.question;
    kindChosen(false);
  } else {
    writeForm({ fact: '', question: '', answer: '', wrong: [] });
    suggested = [];
    kindChosen(true);
  }
  showPane('entry');
  focusOn($('family-kinds').querySelector('input:checked') || field('family-fact'));
}

function showProblems(problems) {
  clearMessages();
  let first = null;
  for (const p of problems) {
    const node = $('family-entry').querySelector(`.family-message[data-field="${p.field}"][data-index="${p.index}"]`);
    if (!node || node.textContent) continue;
    node.textContent = p.message;
    const input = p.field === 'wrong' ? $(`family-wrong-${p.index}`) : p.field === 'list' ? null : $(`family-${p.field}`);
    if (input) {
      input.setAttribute('aria-invalid', 'true');
      first = first || input;
    }
  }
  if (first) {
    focusOn(first);
    first.scrollIntoView({ block: 'center' });
  } else if (problems.length) {
    $('family-list-message').scrollIntoView({ block: 'nearest' });
  }
}

// Every check the fact must pass, with the game's words: the game's own
// checks first, then what only the page can tell (glyphs and lengths).
// `replacing` is the fact it takes the place of (-1: a new one, so the room is checked too);
// `imported`: a file's fact, which replaces the stored ones instead of joining them.
async function problemsOf(fact, replacing = editing, imported = false) {
  const own = callJson('check', { fact, index: replacing, imported });
  if (own === null) return [{ field: 'list', index: 0, message: TEXTS.noGame }];
  if (own.length) return own;
  const fields = [
    ['fact', 0, fact.fact],
    ['question', 0, fact.question],
    ['answer', 0, fact.answer],
    ...fact.wrong.map((t, i) => ['wrong', i, t]),
  ];
  const problems = [];
  for (const [name, index, text] of fields) {
    const missing = callJson('missing', { text }) || [];
    if (missing.length && (await undrawable(missing)).length) {
      problems.push({ field: name, index, message: messageOf('family_missing_glyph') });
    }
  }
  if (problems.length) return problems;
  fit = fit || callJson('fit');
  if (!fit) return [{ field: 'list', index: 0, message: TEXTS.noGame }];
  if (document.fonts && document.fonts.ready) await document.fonts.ready;
  return fitProblems(fact, fit, pageMeasure()).map((p) => ({ ...p, message: messageOf(p.key) }));
}

async function preview() {
  finishRecording();
  const fact = readForm();
  const problems = await problemsOf(fact);
  if (problems.length) {
    showProblems(problems);
    return;
  }
  const screens = callJson('screens', { fact });
  if (!screens) {
    say(TEXTS.noGame);
    return;
  }
  pending = fact;
  showPane('preview');
  drawPreview(screens);
  focusOn($('family-save'));
}

// ---------------------------------------------------------------- preview

// The texts as the page lays the play screen out on this device: its own
// column on a phone held upright, else over the game's board.
function drawPreview(shown) {
  // In the words this device shows them (no keys named on a touch screen).
  const words = (blocks) => blocks.map((b) => ({ ...b, text: touchOnly() ? touchText(b.text) : b.text }));
  const screens = { ...shown, study: words(shown.study), trial: words(shown.trial) };
  const study = $('family-preview-study');
  const trial = $('family-preview-trial');
  if (page.column) {
    study.replaceChildren(columnPreview(screens.study));
    trial.replaceChildren(columnPreview(screens.trial));
  } else {
    study.replaceChildren(boardPreview(screens.study, [screens.studyBoard], screens.screen));
    trial.replaceChildren(boardPreview(screens.trial, [screens.board, ...screens.options], screens.screen));
  }
  study.dataset.layout = trial.dataset.layout = page.column ? 'column' : 'canvas';
  fitBoards();
}

function columnPreview(blocks) {
  const plan = columnPlan(blocks.map((b) => blockOf(b, gameFacts()?.optionBlock)));
  const holder = document.createElement('div');
  holder.className = 'preview-column';
  const texts = document.createElement('div');
  texts.className = 'preview-texts';
  for (const b of plan.texts) {
    const p = document.createElement('p');
    p.className = 'col-text';
    p.textContent = b.text;
    p.style.setProperty('--fs', String(b.fontSize));
    texts.append(p);
  }
  holder.append(texts);
  if (plan.options.length) {
    const options = document.createElement('div');
    options.className = 'preview-options';
    plan.options.forEach((b, i) => {
      const option = document.createElement('div');
      option.className = 'col-option';
      option.append(...optionParts(i, b.text));
      options.append(option);
    });
    holder.append(options);
  }
  if (plan.proceed) {
    const proceed = document.createElement('div');
    proceed.className = 'preview-proceed';
    proceed.textContent = plan.proceed.text;
    proceed.style.setProperty('--fs', String(plan.proceed.fontSize));
    holder.append(proceed);
  }
  return holder;
}

function boardPreview(blocks, panels, screen) {
  const frame = document.createElement('div');
  frame.className = 'preview-frame';
  const board = document.createElement('div');
  board.className = 'preview-board';
  board.style.width = `${screen.w}px`;
  board.style.height = `${screen.h}px`;
  for (const r of panels) {
    const panel = document.createElement('div');
    panel.className = 'preview-panel';
    Object.assign(panel.style, { left: `${r.x}px`, top: `${r.y}px`, width: `${r.w}px`, height: `${r.h}px` });
    board.append(panel);
  }
  for (const b of blocks) {
    const node = document.createElement('div');
    node.className = 'block';
    node.textContent = b.text;
    Object.assign(node.style, {
      left: `${b.x}px`,
      top: `${b.y}px`,
      width: `${b.w}px`,
      height: `${b.h}px`,
      padding: `${b.paddingY}px ${b.paddingX}px`,
      fontSize: `${b.fontSize}px`,
      fontWeight: String(b.fontWeight),
      color: b.color,
      lineHeight: String(b.lineHeight),
    });
    board.append(node);
  }
  frame.append(board);
  return frame;
}

// The game's screen scaled to the dialog's width, as the canvas is to the window.
function fitBoards() {
  for (const frame of $('caregiver').querySelectorAll('.preview-frame')) {
    const board = frame.firstElementChild;
    const k = frame.clientWidth / gameStartFacts().canvas.width;
    board.style.transform = `scale(${k})`;
    frame.style.height = `${parseFloat(board.style.height) * k}px`;
  }
}

async function save() {
  if (!pending) return;
  const result = editing >= 0 ? callJson('replace', { index: editing, fact: pending }) : callJson('add', { fact: pending });
  const message = setState(result);
  if (message || !result) {
    entryPane(editing);
    writeForm(pending);
    say(message || TEXTS.noGame);
    return;
  }
  pending = null;
  const kept = persist();
  const stored = state.facts[editing >= 0 ? editing : state.facts.length - 1];
  const voiceKept = stored ? await keepDraft(stored.question) : true;
  listPane();
  say(!kept ? TEXTS.storeRefused : voiceKept ? TEXTS.saved : VOICE_TEXTS.notKept);
}

// -------------------------------------------------------- moving and erasing

async function exportFacts() {
  const exported = call('export');
  if (!exported) return;
  // Her recordings travel inside, as the facts file carries them.
  const text = await withVoices(exported);
  // The name the native game offers its export under too, for today.
  const now = new Date();
  const name = callJson('exportName', { year: now.getFullYear(), month: now.getMonth() + 1, day: now.getDate() });
  if (!name) return;
  offerDownload(new Blob([text], { type: 'application/json' }), name);
  say(TEXTS.exported);
}

async function importFile(file) {
  if (state && typeof state.maxImportBytes === 'number' && file.size > state.maxImportBytes) {
    say(TEXTS.tooLarge);
    return;
  }
  let text;
  try {
    text = await file.text();
  } catch (e) {
    say(TEXTS.unreadable);
    return;
  }
  const read = callJson('read', { text });
  if (!read) {
    say(TEXTS.noGame);
    return;
  }
  if (read.status !== 'ok') {
    const detail = read.status === 'invalid' && read.problems.length ? TEXTS.whichFact(read.factIndex + 1, read.problems[0].message) : '';
    say(detail ? `${read.message} ${detail}` : read.message);
    return;
  }
  // Checked as entry checks, what the page draws included; the facts
  // replace these, so there is room for each.
  for (let i = 0; i < read.facts.length; i++) {
    const problems = await problemsOf({ ...read.facts[i] }, i, true);
    if (problems.length) {
      say(`${messageOf('family_import_invalid')} ${TEXTS.whichFact(i + 1, problems[0].message)}`);
      return;
    }
  }
  if (state.facts.length) {
    const question = messageOf('caregiver_import_ask').replace('{count}', String(state.facts.length));
    ask(question, messageOf('caregiver_import_yes'), () => storeImport(text, read));
    return;
  }
  storeImport(text, read);
}

// The facts go to the game's store; their recordings stay in the page's own.
function storeImport(text, read) {
  const message = setState(callJson('import', { text: withoutVoices(text) }));
  if (message) {
    listPane();
    say(message);
    return;
  }
  const kept = persist();
  listPane();
  const said = kept ? TEXTS.imported(state.facts.length) : TEXTS.storeRefused;
  say(said);
  // The facts replaced take their recordings with them; the file's come in.
  importVoices(
    text,
    state.facts.map((f) => f.question),
    read.voicesLeftOut || [],
  ).then(({ leftOut, kept: voicesKept }) => {
    const more = leftOut.map((n) => messageOf('family_voice_left_out').replace('{count}', String(n)));
    if (!voicesKept) more.push(VOICE_TEXTS.notKept);
    if (more.length) say([said, ...more].join(' '));
  });
}

// ---------------------------------------------------------------- the dialog

function openCaregiver() {
  if (page.caregiverOpen) return;
  if (!state && !openStore()) {
    $('menu-status').textContent = TEXTS.noGame;
    return;
  }
  page.caregiverOpen = true;
  $('caregiver-veil').hidden = false;
  updateInert();
  // The training's text damaged or newer: said as the area opens, as the facts' file is.
  say(state.notice || trainingNotice());
  gatePane();
}

function trainingNotice() {
  const choices = callJson('trainingChoices');
  return choices ? choices.notice : '';
}

function closeCaregiver(returnFocus) {
  if (!page.caregiverOpen) return;
  page.caregiverOpen = false;
  cancelRecording();
  stopVoice();
  setState(callJson('close'));
  pending = null;
  $('caregiver-veil').hidden = true;
  updateInert();
  if (returnFocus && currentScreen() === SCREEN.MENU) focusOn($('caregiver-open'));
  settleFocus();
}

function armed() {
  return dialogArmed($('caregiver'));
}

// Resolves once the photos are read from the device (installCaregiver).
let photosRead = Promise.resolve();

// The door on the start screen was pressed: the area opens unless the press
// came too soon after the screen did; installed just now, once the photos
// are read.
export function caregiverDoor() {
  if (!dialogArmed($('menu'))) return;
  if (photos) openCaregiver();
  else photosRead.then(openCaregiver);
}

// Installed when the area is first wanted (page.js): the door pressed, or
// facts kept on this device, whose game the start screen then offers.
export function installCaregiver() {
  installVoiceForm(armed);
  loadVoices();
  // The records' view stands behind the area's number, and comes with it.
  installProgress();
  $('caregiver-open').addEventListener('click', caregiverDoor);
  $('family-start').addEventListener('click', () => {
    if (!dialogArmed($('menu')) || !state || !state.facts.length) return;
    call('start');
  });
  for (const button of $('caregiver').querySelectorAll('.family-close')) {
    button.addEventListener('click', () => {
      if (armed()) closeCaregiver(true);
    });
  }
  $('family-gate').addEventListener('submit', (event) => {
    event.preventDefault();
    if (!armed()) return;
    const digits = $('family-pin').value.trim();
    const message = setState(callJson('enter', { digits }));
    persist();
    say(message || learnedLine() || trainingNotice());
    gatePane();
  });
  $('family-forgot').addEventListener('click', () => {
    if (!armed()) return;
    say(setState(callJson('forgot')));
    gatePane();
  });
  $('family-forgot-back').addEventListener('click', () => {
    if (!armed()) return;
    say(setState(callJson('close')));
    gatePane();
  });
  $('family-choose-again').addEventListener('click', () => {
    if (!armed()) return;
    say(setState(callJson('chooseAgain')));
    gatePane();
  });
  $('family-new').addEventListener('click', () => {
    if (!armed()) return;
    if (state.facts.length >= 8) {
      say(messageOf('family_too_many'));
      return;
    }
    entryPane(-1);
  });
  $('family-entry').addEventListener('submit', (event) => {
    event.preventDefault();
    if (armed()) preview();
  });
  $('family-entry-cancel').addEventListener('click', () => {
    if (armed()) listPane();
  });
  field('family-subject').addEventListener('input', () => refill(false));
  field('family-answer').addEventListener('input', () => refill(false));
  $('family-photo').addEventListener('click', () => {
    if (armed()) $('family-photo-file').click();
  });
  $('family-photo-file').addEventListener('change', (event) => {
    const file = event.target.files && event.target.files[0];
    event.target.value = '';
    if (file) photoChosen(file);
  });
  $('family-photo-remove').addEventListener('click', () => {
    if (!armed()) return;
    draftPhoto = '';
    $('family-photo-message').textContent = '';
    showPhoto();
    focusOn($('family-photo'));
  });
  $('family-preview-back').addEventListener('click', () => {
    if (!armed()) return;
    const fact = pending;
    showPane('entry');
    if (fact) writeForm(fact);
    focusOn(field('family-fact'));
  });
  $('family-save').addEventListener('click', () => {
    if (armed()) save();
  });
  $('family-training-open').addEventListener('click', () => {
    if (armed()) trainingPane();
  });
  $('family-training-back').addEventListener('click', () => {
    if (!armed()) return;
    say('');
    listPane();
    focusOn($('family-training-open'));
  });
  $('family-method-open').addEventListener('click', () => {
    if (armed()) methodPane();
  });
  $('family-method-pane').addEventListener('change', (event) => {
    if (!event.target.matches('.setting input')) return;
    // A press before the pane took presses changes nothing.
    if (!armed()) {
      showMethodSettings();
      return;
    }
    say(keepMethodSettings() ? TEXTS.saved : TEXTS.storeRefused);
  });
  $('family-method-back').addEventListener('click', () => {
    if (!armed()) return;
    say('');
    listPane();
    focusOn($('family-method-open'));
  });
  $('progress-open').addEventListener('click', () => {
    if (armed()) openRecords();
  });
  $('download').addEventListener('click', () => {
    if (armed()) download(downloadLog);
  });
  $('download-excel').addEventListener('click', () => {
    if (armed()) download(downloadForSpreadsheet);
  });
  $('family-export').addEventListener('click', () => {
    if (armed()) exportFacts();
  });
  $('family-import').addEventListener('click', () => {
    if (armed()) $('family-import-file').click();
  });
  $('family-import-file').addEventListener('change', (event) => {
    const file = event.target.files && event.target.files[0];
    event.target.value = '';
    if (file) importFile(file);
  });
  for (const input of $('family-first').querySelectorAll('input')) {
    input.addEventListener('change', () => {
      if (!input.checked) return;
      const message = setState(callJson('familyFirst', { value: input.value === 'family' }));
      const kept = persist();
      say(message || (kept ? TEXTS.saved : TEXTS.storeRefused));
    });
  }
  $('family-erase').addEventListener('click', () => {
    if (!armed()) return;
    showPane('erase');
    focusOn($('family-erase-no'));
  });
  $('family-erase-no').addEventListener('click', () => {
    if (armed()) listPane();
  });
  $('family-ask-no').addEventListener('click', () => {
    if (!armed()) return;
    onYes = null;
    listPane();
  });
  $('family-ask-yes').addEventListener('click', () => {
    if (!armed() || !onYes) return;
    const then = onYes;
    onYes = null;
    then();
  });
  $('family-erase-yes').addEventListener('click', () => {
    if (!armed()) return;
    const message = setState(callJson('erase'));
    persist();
    if (!message) forgetAllVoices();
    listPane();
    say(message || TEXTS.erased);
  });
  $('caregiver-veil').addEventListener('keydown', (event) => {
    if (event.key === 'Tab') {
      // Through its fields as well as its buttons: a radio group is one stop.
      trapTab(event, $('caregiver'), TAB_STOPS);
    } else if (event.key === 'Escape' && plainKey(event)) {
      event.preventDefault();
      closeCaregiver(true);
    }
  });
  window.addEventListener('resize', () => {
    if (page.caregiverOpen) fitBoards();
  });

  // Another tab changed the facts: the same here, unless this tab's area is open.
  window.addEventListener('storage', (event) => {
    if ((event.key !== FAMILY_KEY && event.key !== PHOTOS_KEPT_KEY) || page.caregiverOpen || !state) return;
    // With its photos, which that tab keeps just after the text.
    loadPhotos().then((kept) => {
      photos = kept;
      if (!page.caregiverOpen) openStore();
    });
  });

  photosRead = loadPhotos().then((kept) => {
    photos = kept;
    if (!state) openStore();
  });

  onDraw({
    before: (previous, next) => {
      if (!next.menuVisible && page.caregiverOpen) closeCaregiver(false);
    },
    after: () => {
      if (!state) openStore();
    },
  });
}
