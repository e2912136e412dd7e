// Read-aloud: what a screen says (pure, testable without a browser) and the
// speaking itself, in a Korean voice when the browser has one, switched in the menu.
import { isOptionBlock, screenOf } from '../base/payload.js';
import { sessionBridge } from '../base/shell.js';
import { playVoice, recordingForView, stopVoice } from './voice-play.js';

export const READ_ALOUD_KEY = 'hwirodam.readAloud';
export const SPEECH_RATE = 0.9;

// ------------------------------------------------------------ the words

export function sentence(line) {
  const trimmed = line.trim();
  return !trimmed || /[.?!。]$/.test(trimmed) ? trimmed : trimmed + '.';
}

// "5 / 6" reads better as "6개 중 5개".
export function spokenScore(line) {
  return line.replace(/(\d+)\s*\/\s*(\d+)/g, '$2개 중 $1개');
}

// The game says the numbers (두 시, 삼월, an option's 일 번); until its code
// has loaded the digits stay for the voice to read.
export const DIGITS_READER = { numbers: (text) => text, option: (n) => `${n}번` };

function gameReader() {
  const api = sessionBridge();
  return api && typeof api.readNumbers === 'function' && typeof api.optionWords === 'function'
    ? { numbers: (text) => api.readNumbers(text), option: (n) => api.optionWords(n) }
    : DIGITS_READER;
}

// The question and hints first, then the options by number.
export function blocksSpeech(blocks, reader = DIGITS_READER) {
  const options = blocks.filter(isOptionBlock);
  const others = blocks.filter((b) => !isOptionBlock(b)).map((b) => sentence(reader.numbers(b.text)));
  const numbered = options.map((b, i) => `${reader.option(i + 1)}, ${sentence(reader.numbers(b.text))}`);
  return others.concat(numbered).filter(Boolean).join(' ');
}

// What each part of a view would say.
export function viewSpeech(view, reader = DIGITS_READER) {
  return {
    toast: view.toastText ? reader.numbers(view.toastText) : '',
    dialog: view.modalVisible
      ? [view.modalTitle, ...view.modalLines]
          .map((l) => sentence(reader.numbers(spokenScore(l.replace(/^\s*-\s+/, '')))))
          .filter(Boolean)
          .join(' ')
      : '',
    blocks: view.hudVisible ? blocksSpeech(view.contentBlocks, reader) : '',
  };
}

// Only what changed is read, one thing per view: the toast before a dialog,
// a dialog before the play screen's texts. '' when nothing new is on screen.
export function wordsToSay(said, now) {
  if (now.toast && now.toast !== said.toast) return now.toast;
  if (now.dialog && now.dialog !== said.dialog) return now.dialog;
  if (now.blocks && now.blocks !== said.blocks) return now.blocks;
  return '';
}

// Whether the player brought this view about. Only the end of the feedback
// comes by itself (the game's timer): what follows it waits until the
// feedback has been heard to its end. Anything the player did (an answer,
// a button, Escape) makes what was being said moot, and it stops.
export function playerCaused(previous, next) {
  if (!previous) return true;
  const feedbackEnded = previous.toastText !== '' && next.toastText !== previous.toastText && !next.menuVisible;
  return !feedbackEnded;
}

// What to say for a new view, and whether what is being said stops first:
// when the player brought about something new to hear, or another screen.
export function speechStep(said, previous, next, reader = DIGITS_READER) {
  const now = viewSpeech(next, reader);
  const words = wordsToSay(said, now);
  const newScreen = !previous || screenOf(previous, false) !== screenOf(next, false);
  return { now, words, interrupt: playerCaused(previous, next) && (Boolean(words) || newScreen) };
}

// ------------------------------------------------------------- speaking

// voice: the Korean voice, null when there is none; known: whether the
// browser has said which voices it has (they come late in some browsers).
// recording: the caregiver's recording for the screen in view, if any.
const speech = { on: false, voice: null, known: false, said: { blocks: '', toast: '', dialog: '' }, view: null, recording: null };

// A browser that never tells about its voices has none worth waiting for.
const VOICES_PATIENCE_MS = 2000;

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

function inPlay() {
  return Boolean(speech.view && speech.view.hudVisible && !speech.view.modalVisible);
}

// The menu offers the toggle with a Korean voice, and says in one line why
// not without one; play offers "다시 듣기" while reading aloud is on, and on
// a screen with the caregiver's recording whatever the voice.
function showControls() {
  const toggle = document.getElementById('read-aloud');
  toggle.setAttribute('aria-pressed', String(speech.on));
  toggle.querySelector('.state').textContent = speech.on ? '켜짐' : '꺼짐';
  toggle.hidden = !speech.voice;
  document.getElementById('read-aloud-none').hidden = Boolean(speech.voice) || !speech.known;
  document.getElementById('repeat').hidden = !(inPlay() && ((speech.on && speech.voice) || speech.recording));
}

function refreshVoices() {
  speech.voice = koreanVoice();
  if (speech.voice) speech.known = true;
  if (!speech.voice) stopSpeaking();
  showControls();
}

export function stopSpeaking() {
  const ss = synth();
  try {
    if (ss) ss.cancel();
  } catch (e) {
    // nothing to stop
  }
}

// Queued behind what is being said unless `interrupt`: the browser speaks
// its utterances one after the other.
function speak(words, interrupt) {
  if (!speech.on || !speech.voice || !words) return;
  const ss = synth();
  if (!ss) return;
  try {
    if (interrupt) ss.cancel();
    const utterance = new SpeechSynthesisUtterance(words);
    utterance.lang = 'ko-KR';
    try {
      utterance.voice = speech.voice;
    } catch (e) {
      // the language alone picks a Korean voice
    }
    utterance.rate = SPEECH_RATE;
    ss.speak(utterance);
  } catch (e) {
    // speech is a help, never a condition
  }
}

// The caregiver's recording in place of the screen's texts; with the
// question, the options follow in the voice when reading aloud is on.
function playRecording(view) {
  const options = view.contentBlocks.filter(isOptionBlock);
  const rest = options.length ? blocksSpeech(options, gameReader()) : '';
  playVoice(speech.recording, () => speak(rest, false));
}

// Called for every view the page draws.
export function readAloudFor(previous, next) {
  const step = speechStep(speech.said, previous, next, gameReader());
  speech.view = next;
  speech.recording = recordingForView(next);
  if (step.interrupt) {
    if (speech.on) stopSpeaking();
    stopVoice();
  }
  if (speech.recording && step.words && step.words === step.now.blocks) playRecording(next);
  else speak(step.words, false);
  speech.said = step.now;
  showControls();
}

// "다시 듣기": during the feedback the feedback itself (with the right
// answer when it is shown), else the question and its options once more.
export function repeatWords(view, reader = DIGITS_READER) {
  const now = viewSpeech(view, reader);
  return now.toast ? sentence(now.toast) : now.blocks;
}

function repeatCurrent() {
  if (!speech.view) return;
  const feedbackSaid = speech.on && speech.voice && viewSpeech(speech.view).toast;
  if (speech.recording && !feedbackSaid) {
    stopSpeaking();
    playRecording(speech.view);
    return;
  }
  stopVoice();
  speak(repeatWords(speech.view, gameReader()), true);
}

export function installSpeech() {
  try {
    speech.on = window.localStorage.getItem(READ_ALOUD_KEY) === 'on';
  } catch (e) {
    speech.on = false;
  }

  document.getElementById('read-aloud').addEventListener('click', () => {
    speech.on = !speech.on;
    try {
      window.localStorage.setItem(READ_ALOUD_KEY, speech.on ? 'on' : 'off');
    } catch (e) {
      // remembered for this visit only
    }
    showControls();
    if (speech.on) {
      speak('소리 내어 읽기를 켰습니다.', true);
    } else {
      stopSpeaking();
    }
  });
  document.getElementById('repeat').addEventListener('click', repeatCurrent);

  const ss = synth();
  if (ss) {
    const heard = () => {
      speech.known = true;
      refreshVoices();
    };
    try {
      if (typeof ss.addEventListener === 'function') ss.addEventListener('voiceschanged', heard);
      else ss.onvoiceschanged = heard;
    } catch (e) {
      // voices stay as first found
    }
    setTimeout(() => {
      speech.known = true;
      showControls();
    }, VOICES_PATIENCE_MS);
  } else {
    speech.known = true;
  }
  refreshVoices();
}
