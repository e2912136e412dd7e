// The host page of 휘로담's browser build: wires the page's parts together and
// loads the game. The game draws on the canvas and describes, once per change,
// what the page draws over it (js/view/overlay.js); page buttons go back as actions.
import { focusMoved, installChoices } from './js/view/choices.js';
import { installColumn } from './js/view/column.js';
import { installDialogs } from './js/view/dialogs.js';
import { startGame } from './js/app/loader.js';
import { answerWritten, installAnswerStore } from './js/store/answer-store.js';
import { installTrainingStore, keepTraining } from './js/store/training-store.js';
import { buildLogFile, installLogStore, loadLog } from './js/log/log-store.js';
import { installOffline } from './js/app/offline.js';
import { installOverlay, layout, onDraw } from './js/view/overlay.js';
import { installPlayer } from './js/view/player.js';
import { claimPlay, installPlayLock, playLockReady } from './js/app/play-lock.js';
import { installQuit } from './js/view/quit.js';
import { installSessionKeeper, rowWritten } from './js/log/session-keeper.js';
import { installSpeech, readAloudFor, stopSpeaking } from './js/view/speech.js';
import { GAME_FACTS } from './js/base/game-facts.js';
import { localStore, useStartFacts } from './js/base/shell.js';
import { FAMILY_KEY, loadFamilyText } from './js/store/family-store.js';

useStartFacts(GAME_FACTS);

// The order matters where parts share a payload: the question to stop closes
// before the dialog is drawn, the column is built before the page is laid
// out, and the focus moves before anything is read out.
installOverlay();
installQuit();
installColumn();
installDialogs();
installPlayer();
installChoices();
installSpeech();
onDraw({ after: (previous, next) => readAloudFor(previous, next) });
installLogStore({ onDraw });
installAnswerStore();
installTrainingStore({ onDraw });
installSessionKeeper({ onDraw });
installPlayLock();
installOffline();

// The caregiver's area (its module, the records' view behind it and the checks
// they draw on) is fetched
// when it is first wanted, not on every visit: when the door on the start
// screen is pressed, or when this device keeps facts (their game is then
// offered at once), here or from another tab.
let caregiver = null;
function wantCaregiver() {
  caregiver ||= import('./js/view/caregiver.js').then(
    (area) => {
      area.installCaregiver();
      return area;
    },
    () => {
      caregiver = null;
      return null;
    },
  );
  return caregiver;
}
document.getElementById('caregiver-open').addEventListener('click', () => {
  if (!caregiver) wantCaregiver().then((area) => area && area.caregiverDoor());
});
window.addEventListener('storage', (event) => {
  if (event.key === FAMILY_KEY && event.newValue) wantCaregiver();
});
onDraw({
  after: () => {
    const store = localStore();
    if (!caregiver && store && loadFamilyText(store)) wantCaregiver();
  },
});

layout();
startGame({
  // The stored rows and whether this tab plays are known before the game runs;
  // then the game's file is rebuilt from the rows and, in the tab that plays,
  // sessions a closed or crashed tab left are logged, all before its main.
  beforeMain: [loadLog, claimPlay],
  runtimeReady: [buildLogFile, playLockReady],
  rowWritten,
  // The facts' training changes with an answer, before its row is handed over.
  answerWritten: (...row) => {
    answerWritten(...row);
    keepTraining();
  },
  focusMoved,
  failed: stopSpeaking,
});
