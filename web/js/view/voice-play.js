// The caregiver's recordings as the family game plays them: one sound at a
// time through the page's audio element. Small, so a first visit carries it;
// the recordings themselves and her form (voices.js) come with the
// caregiver's area, which tells this module where to find them.
import { $ } from '../base/shell.js';

let playing = null;

function player() {
  return $('voice-player');
}

export function stopVoice() {
  const audio = player();
  if (playing) {
    audio.onended = null;
    audio.pause();
    URL.revokeObjectURL(playing);
    playing = null;
    audio.removeAttribute('src');
    audio.load();
  }
}

// Plays `sound` from its start; `then` once it has played to its end.
export function playVoice(sound, then = null) {
  stopVoice();
  const audio = player();
  playing = URL.createObjectURL(sound);
  audio.src = playing;
  audio.onended = () => {
    audio.onended = null;
    if (then) then();
  };
  try {
    const started = audio.play();
    // A browser that will not play without a press plays nothing; the game goes on.
    if (started && typeof started.catch === 'function') started.catch(() => {});
  } catch (e) {
    // nothing to hear
  }
}

// Set by voices.js once it is loaded; before then no screen has a recording.
let finder = null;

export function setRecordingFinder(find) {
  finder = find;
}

// The recording that goes with what the family game shows, if any.
export function recordingForView(view) {
  return finder ? finder(view) : null;
}
