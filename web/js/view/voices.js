// The caregiver's own voice: in her form, a recording of the fact's sentence
// and one of its question (record, stop, listen, record again; at most 15 s,
// stopping by itself), the microphone asked for only when she presses
// record; in the family game, the recording played on the study screen and
// with the question. Recordings play whether or not the browser has a
// Korean voice: the caregiver made them to be heard.
import { $, gameStartFacts, sessionBridge } from '../base/shell.js';
import { VOICE_PARTS, inTurn, openVoices, savedChange } from '../store/voice-store.js';
import { playVoice, setRecordingFinder, stopVoice } from './voice-play.js';

export { playVoice, stopVoice };

export const VOICE_TEXTS = {
  none: '녹음이 없습니다.',
  recording: '녹음하는 중입니다. 15초가 되면 저절로 멈춥니다.',
  kept: '녹음이 있습니다.',
  record: '녹음하기',
  again: '다시 녹음하기',
  stop: '멈추기',
  listen: '들어 보기',
  remove: '녹음 지우기',
  refused: '마이크를 쓰도록 허락되지 않았습니다. 브라우저의 사이트 설정에서 마이크를 허락하면 녹음할 수 있습니다. 녹음 없이도 이야기는 저장됩니다.',
  noMicrophone: '이 기기에서 마이크를 찾지 못했습니다. 녹음 없이도 이야기는 저장됩니다.',
  failed: '녹음하지 못했습니다. 다시 해 보세요. 녹음 없이도 이야기는 저장됩니다.',
  notKept: '이 브라우저가 녹음 저장을 거절했습니다. 이야기는 저장했습니다.',
};

// How long a recording may last and how large it may be: the game's rule.
function voiceLimits() {
  return gameStartFacts().voice;
}

// Speech needs little: a small file travels well in the family's export.
const VOICE_BITS_PER_SECOND = 32_000;

// The stored recordings, by part and question, read once and kept in step.
const cache = new Map();
const cacheKey = (question, part) => `${part}\n${question}`;
let loaded = null;

export function loadVoices() {
  if (!loaded) {
    loaded = openVoices().then(async (store) => {
      if (!store) return null;
      try {
        for (const r of await store.all()) cache.set(cacheKey(r.question, r.part), r.sound);
      } catch (e) {
        // unreadable: the facts play without their recordings
      }
      return store;
    });
  }
  return loaded;
}

export function recordingOf(question, part) {
  return cache.get(cacheKey(question, part)) || null;
}

function applyChange(change) {
  return inTurn(() => storeChange(change));
}

async function storeChange(change) {
  const store = await loadVoices();
  if (!store) return !change.put.length;
  try {
    await store.change(change);
  } catch (e) {
    return false;
  }
  for (const { question, part } of change.remove) cache.delete(cacheKey(question, part));
  for (const { question, part, sound } of change.put) cache.set(cacheKey(question, part), sound);
  return true;
}

// A fact deleted takes its recordings with it.
export function forgetVoices(question) {
  return applyChange(savedChange(question, question, { fact: null, question: null }));
}

export function forgetAllVoices() {
  return inTurn(async () => {
    const store = await loadVoices();
    cache.clear();
    if (!store) return true;
    try {
      await store.clear();
      return true;
    } catch (e) {
      return false;
    }
  });
}

// --------------------------------------------------- moving to a device

function toBase64(bytes) {
  let text = '';
  for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(text);
}

// The game's export with each fact's recordings inside, as the facts file
// carries them: {"voices": {"fact": {"type", "data"}, "question": …}}.
export async function withVoices(exported) {
  let file;
  try {
    file = JSON.parse(exported);
  } catch (e) {
    return exported;
  }
  await loadVoices();
  for (const fact of file.facts || []) {
    const voices = {};
    for (const part of VOICE_PARTS) {
      const sound = recordingOf(fact.question, part);
      if (sound) voices[part] = { type: sound.type, data: toBase64(new Uint8Array(await sound.arrayBuffer())) };
    }
    if (Object.keys(voices).length) fact.voices = voices;
  }
  return JSON.stringify(file, null, 2) + '\n';
}

// The same text without its recordings, which the page keeps itself.
export function withoutVoices(text) {
  const file = JSON.parse(text);
  for (const fact of file.facts || []) delete fact.voices;
  return JSON.stringify(file, null, 2) + '\n';
}

// Whether this browser plays it, and it lasts no longer than the game allows.
async function playable(sound) {
  const Context = window.OfflineAudioContext || window.webkitOfflineAudioContext;
  if (typeof Context !== 'function') return true;
  try {
    const audio = await new Context(1, 1, 48_000).decodeAudioData(await sound.arrayBuffer());
    return audio.duration <= voiceLimits().seconds + 0.5;
  } catch (e) {
    return false;
  }
}

// The recordings of an imported file, for the facts now stored in its
// place (`questions`, in the file's order); `leftOut` what the game's check
// refused. Resolves to the places (from 1) of facts whose recording stayed out.
export async function importVoices(text, questions, leftOut) {
  const refused = new Set(leftOut.map((v) => `${v.fact}:${v.part}`));
  const put = [];
  const out = new Set();
  let facts = [];
  try {
    facts = JSON.parse(text).facts || [];
  } catch (e) {
    facts = [];
  }
  for (let i = 0; i < facts.length && i < questions.length; i++) {
    const voices = facts[i] && typeof facts[i].voices === 'object' && facts[i].voices ? facts[i].voices : {};
    for (const part of VOICE_PARTS) {
      const voice = voices[part];
      if (!voice) continue;
      if (refused.has(`${i}:${part}`)) {
        out.add(i + 1);
        continue;
      }
      let sound = null;
      try {
        const bytes = Uint8Array.from(atob(voice.data), (c) => c.charCodeAt(0));
        if (bytes.length <= voiceLimits().maxBytes) sound = new Blob([bytes], { type: voice.type });
      } catch (e) {
        sound = null;
      }
      if (sound && (await playable(sound))) put.push({ question: questions[i], part, sound });
      else out.add(i + 1);
    }
  }
  await forgetAllVoices();
  const kept = await applyChange({ put, remove: [] });
  return { leftOut: [...out], kept };
}

// ------------------------------------------------------------- playing

// The recording that goes with what the family game shows: the sentence's
// on its study screen, the question's with the question. Only the family
// game's screens have one, so the built-in game is never touched.
function recordingForView(view) {
  if (!view || !view.hudVisible || view.modalVisible || !cache.size || !familyPlaying()) return null;
  for (const block of view.contentBlocks) {
    if (block.option) continue;
    for (const part of VOICE_PARTS) {
      const found = findByText(block.text, part);
      if (found) return found;
    }
  }
  return null;
}

// The facts as the caregiver's area last read them.
let facts = [];

export function setVoiceFacts(list) {
  facts = Array.isArray(list) ? list : [];
}

function findByText(text, part) {
  for (const f of facts) {
    if ((part === 'fact' ? f.fact : f.question) !== text) continue;
    const sound = recordingOf(f.question, part);
    if (sound) return sound;
  }
  return null;
}

function familyPlaying() {
  const bridge = sessionBridge();
  if (!bridge || typeof bridge.family !== 'function') return false;
  try {
    return bridge.family({ op: 'playing' }) === 'true';
  } catch (e) {
    return false;
  }
}

// ----------------------------------------------------------- recording

// The form's draft: each part's recording as it now stands (a Blob or null).
const draft = { question: null, sounds: { fact: null, question: null } };
let recorder = null;
let recordingPart = null;
let stopTimer = 0;

const partRow = (part) => $(`family-voice-${part}`);

function showPart(part, message = '') {
  const row = partRow(part);
  const sound = draft.sounds[part];
  const busy = recordingPart === part;
  const other = recordingPart !== null && !busy;
  row.querySelector('.voice-record').textContent = sound ? VOICE_TEXTS.again : VOICE_TEXTS.record;
  row.querySelector('.voice-record').hidden = busy;
  row.querySelector('.voice-record').disabled = other;
  row.querySelector('.voice-stop').hidden = !busy;
  row.querySelector('.voice-listen').hidden = busy || !sound;
  row.querySelector('.voice-remove').hidden = busy || !sound;
  row.querySelector('.voice-state').textContent =
    message || (busy ? VOICE_TEXTS.recording : sound ? VOICE_TEXTS.kept : VOICE_TEXTS.none);
  row.dataset.state = busy ? 'recording' : sound ? 'kept' : 'none';
}

function showParts(messages = {}) {
  for (const part of VOICE_PARTS) showPart(part, messages[part] || '');
}

// The form opens on a fact (its question) or on a new one (null).
export function beginDraft(question) {
  cancelRecording();
  stopVoice();
  draft.question = question;
  for (const part of VOICE_PARTS) draft.sounds[part] = question === null ? null : recordingOf(question, part);
  showParts();
}

// Saving the fact keeps the draft's recordings under its question now.
export async function keepDraft(question) {
  cancelRecording();
  const kept = await applyChange(savedChange(draft.question, question, draft.sounds));
  draft.question = question;
  return kept;
}

export function cancelRecording() {
  clearTimeout(stopTimer);
  if (recorder && recorder.state !== 'inactive') {
    recorder.ondataavailable = null;
    recorder.onstop = null;
    try {
      recorder.stop();
    } catch (e) {
      // already stopped
    }
    for (const track of recorder.stream.getTracks()) track.stop();
  }
  recorder = null;
  recordingPart = null;
}

function microphoneProblem(error) {
  const name = error && error.name;
  if (name === 'NotAllowedError' || name === 'SecurityError') return VOICE_TEXTS.refused;
  if (name === 'NotFoundError' || name === 'OverconstrainedError' || name === 'NoMicrophone') return VOICE_TEXTS.noMicrophone;
  return VOICE_TEXTS.failed;
}

// The first type the browser records in that the page can play back.
function recordingType() {
  const types = ['audio/webm;codecs=opus', 'audio/ogg;codecs=opus', 'audio/mp4', 'audio/webm'];
  try {
    return types.find((t) => MediaRecorder.isTypeSupported(t)) || '';
  } catch (e) {
    return '';
  }
}

async function record(part) {
  if (recordingPart !== null) return;
  stopVoice();
  const media = navigator.mediaDevices;
  if (!media || typeof media.getUserMedia !== 'function' || typeof MediaRecorder !== 'function') {
    showPart(part, VOICE_TEXTS.noMicrophone);
    return;
  }
  recordingPart = part;
  showParts();
  let stream;
  try {
    stream = await media.getUserMedia({ audio: true });
  } catch (error) {
    recordingPart = null;
    showParts({ [part]: microphoneProblem(error) });
    return;
  }
  if (recordingPart !== part) {
    // the form was left while the browser asked
    for (const track of stream.getTracks()) track.stop();
    return;
  }
  const type = recordingType();
  let made;
  try {
    made = new MediaRecorder(stream, { ...(type ? { mimeType: type } : {}), audioBitsPerSecond: VOICE_BITS_PER_SECOND });
  } catch (error) {
    for (const track of stream.getTracks()) track.stop();
    recordingPart = null;
    showParts({ [part]: VOICE_TEXTS.failed });
    return;
  }
  const pieces = [];
  made.ondataavailable = (event) => {
    if (event.data && event.data.size) pieces.push(event.data);
  };
  made.onstop = () => {
    clearTimeout(stopTimer);
    for (const track of stream.getTracks()) track.stop();
    recorder = null;
    recordingPart = null;
    const row = partRow(part);
    const hadFocus = row.contains(document.activeElement);
    const sound = new Blob(pieces, { type: made.mimeType || type || 'audio/webm' });
    if (sound.size) draft.sounds[part] = sound;
    showParts(sound.size ? {} : { [part]: VOICE_TEXTS.failed });
    // The stop button goes away: the focus goes on to listening.
    const next = row.querySelector(sound.size ? '.voice-listen' : '.voice-record');
    if (hadFocus || document.activeElement === document.body) next.focus({ preventScroll: true });
  };
  made.onerror = () => cancelRecording();
  recorder = made;
  try {
    made.start();
  } catch (error) {
    cancelRecording();
    showParts({ [part]: VOICE_TEXTS.failed });
    return;
  }
  stopTimer = setTimeout(() => finishRecording(), voiceLimits().seconds * 1000);
  showParts();
  partRow(part).querySelector('.voice-stop').focus({ preventScroll: true });
}

// A recording under way ends as if stopped (the form goes on to its preview).
export function finishRecording() {
  clearTimeout(stopTimer);
  if (recorder && recorder.state !== 'inactive') recorder.stop();
}

// The form's buttons; `armed` says whether the dialog takes presses yet.
export function installVoiceForm(armed) {
  for (const part of VOICE_PARTS) {
    const row = partRow(part);
    row.querySelector('.voice-record').addEventListener('click', () => {
      if (armed()) record(part);
    });
    row.querySelector('.voice-stop').addEventListener('click', () => {
      if (armed()) finishRecording();
    });
    row.querySelector('.voice-listen').addEventListener('click', () => {
      if (armed() && draft.sounds[part]) playVoice(draft.sounds[part]);
    });
    row.querySelector('.voice-remove').addEventListener('click', () => {
      if (!armed()) return;
      stopVoice();
      draft.sounds[part] = null;
      showParts();
      row.querySelector('.voice-record').focus({ preventScroll: true });
    });
  }
  showParts();
}

// Loaded with the caregiver's area: from now on the family game's screens
// find their recordings here.
setRecordingFinder(recordingForView);
