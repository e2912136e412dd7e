// The host page of 휘로담's browser build: wires the page's parts together and
// loads the game. The game draws on the canvas and describes, once per change,
// what the page draws over it (js/overlay.js); page buttons go back as actions.
import { installColumn } from './js/column.js';
import { installDialogs } from './js/dialogs.js';
import { startGame } from './js/loader.js';
import { installLogStore, mountPersistentLog, saveLog } from './js/log-store.js';
import { installOffline } from './js/offline.js';
import { installOverlay, layout, onDraw } from './js/overlay.js';
import { installProgress } from './js/progress.js';
import { installQuit } from './js/quit.js';
import { installSpeech, readAloudFor, stopSpeaking } from './js/speech.js';

// The order matters where parts share a payload: the progress view and the
// question to stop close before the dialog is drawn, the column is built
// before the page is laid out, and the focus moves before anything is read out.
installOverlay();
installProgress();
installQuit();
installColumn();
installDialogs();
installSpeech();
onDraw({ after: (previous, next) => readAloudFor(previous, next) });
installLogStore();
installOffline();

layout();
startGame({
  // The log directory is loaded from IndexedDB before the game's main runs.
  beforeMain: [mountPersistentLog],
  rowWritten: saveLog,
  failed: stopSpeaking,
});
