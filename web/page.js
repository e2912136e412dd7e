// The host page of 휘로담's browser build: wires the page's parts together and
// loads the game. The game draws on the canvas and describes, once per change,
// what the page draws over it (js/overlay.js); page buttons go back as actions.
import { installDialogs } from './js/dialogs.js';
import { startGame } from './js/loader.js';
import { installLogStore, mountPersistentLog, saveLog } from './js/log-store.js';
import { installOverlay, layout, onDraw } from './js/overlay.js';
import { installProgress } from './js/progress.js';
import { installSpeech, readAloudFor, stopSpeaking } from './js/speech.js';

// The order matters where parts share a payload: the progress view closes
// before the dialog is drawn, and the focus moves before anything is read out.
installOverlay();
installProgress();
installDialogs();
installSpeech();
onDraw({ after: (previous, next) => readAloudFor(next) });
installLogStore();

layout();
startGame({
  // The log directory is loaded from IndexedDB before the game's main runs.
  beforeMain: [mountPersistentLog],
  rowWritten: saveLog,
  failed: stopSpeaking,
});
