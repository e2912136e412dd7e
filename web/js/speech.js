// Read-aloud: what a screen says (pure, testable without a browser) and the
// speaking itself, in a Korean voice when the browser has one, switched in the menu.
import { isOptionBlock } from './payload.js';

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

// The question and hints first, then the options by number.
export function blocksSpeech(blocks) {
  const options = blocks.filter(isOptionBlock);
  const others = blocks.filter((b) => !isOptionBlock(b)).map((b) => sentence(b.text));
  const numbered = options.map((b, i) => `${i + 1}번, ${sentence(b.text)}`);
  return others.concat(numbered).filter(Boolean).join(' ');
}

// What each part of a view would say.
export function viewSpeech(view) {
  return {
    toast: view.toastText,
    dialog: view.modalVisible ? [view.modalTitle, ...view.modalLines].map((l) => sentence(spokenScore(l))).join(' ') : '',
    blocks: view.hudVisible ? blocksSpeech(view.contentBlocks) : '',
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

// ------------------------------------------------------------- speaking

const speech = { on: false, voice: null, said: { blocks: '', toast: '', dialog: '' } };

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
  const toggle = document.getElementById('read-aloud');
  toggle.setAttribute('aria-pressed', String(speech.on));
  toggle.querySelector('.state').textContent = speech.on ? '켜짐' : '꺼짐';
  toggle.hidden = !speech.voice;
}

function refreshVoices() {
  speech.voice = koreanVoice();
  if (!speech.voice) stopSpeaking();
  showReadToggle();
}

export function stopSpeaking() {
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
    utterance.rate = SPEECH_RATE;
    ss.speak(utterance);
  } catch (e) {
    // speech is a help, never a condition
  }
}

// Called for every view the page draws.
export function readAloudFor(next) {
  const now = viewSpeech(next);
  speak(wordsToSay(speech.said, now));
  speech.said = now;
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
    showReadToggle();
    if (speech.on) {
      speak('소리 내어 읽기를 켰습니다.');
    } else {
      stopSpeaking();
    }
  });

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
}
