// "그만하기" during play: a way out for those without an Escape key. It asks
// first, with "계속하기" as the default, and then leaves as Escape leaves
// (the page presses Escape where the game listens), so the game ends the
// session exactly as it does for the key.
import { ACTION, SCREEN, screenOf } from '../base/payload.js';
import { onDraw } from './overlay.js';
import {
  $,
  armDialog,
  currentScreen,
  dialogArmed,
  focusOn,
  moveFocus,
  page,
  plainKey,
  playFocusTarget,
  say,
  sendKeyToGame,
  trapTab,
  updateInert,
} from '../base/shell.js';

export const KEPT_LINE = '지금까지 하신 기록은 저장해 두었습니다.';

// A level being played, or its level-complete dialog (its "메인으로" stops the run).
function leftUnfinished(view) {
  const screen = screenOf(view, false);
  return screen === SCREEN.PLAY || (screen === SCREEN.DIALOG && view.primaryAction === ACTION.NEXT);
}

function openQuit() {
  if (page.quitOpen || currentScreen() !== SCREEN.PLAY) return;
  page.quitOpen = true;
  page.wantCanvasFocus = false;
  $('quit-veil').hidden = false;
  updateInert();
  armDialog($('quit'));
  focusOn($('quit-continue'));
}

function closeQuit({ returnFocus }) {
  if (!page.quitOpen) return;
  page.quitOpen = false;
  $('quit-veil').hidden = true;
  updateInert();
  if (returnFocus && currentScreen() === SCREEN.PLAY) focusOn(playFocusTarget());
}

function stopPlaying() {
  closeQuit({ returnFocus: false });
  sendKeyToGame('Escape', 'Escape', 27);
}

export function installQuit() {
  const dialog = $('quit');
  $('quit-open').addEventListener('click', openQuit);
  $('quit-continue').addEventListener('click', () => {
    if (dialogArmed(dialog)) closeQuit({ returnFocus: true });
  });
  $('quit-stop').addEventListener('click', () => {
    if (dialogArmed(dialog)) stopPlaying();
  });
  $('quit-veil').addEventListener('keydown', (event) => {
    if (event.key === 'Tab') {
      trapTab(event, dialog);
    } else if (!plainKey(event)) {
      // a shortcut of the browser's own
    } else if (event.key === 'Escape') {
      event.preventDefault();
      closeQuit({ returnFocus: true });
    } else if (event.key === 'ArrowRight' || event.key === 'ArrowDown') {
      event.preventDefault();
      moveFocus(dialog, 1);
    } else if (event.key === 'ArrowLeft' || event.key === 'ArrowUp') {
      event.preventDefault();
      moveFocus(dialog, -1);
    }
  });
  // Escape leaves play wherever the focus is (a page button, the column);
  // on the canvas the game hears it itself.
  document.addEventListener('keydown', (event) => {
    if (event.key !== 'Escape' || event.defaultPrevented || !plainKey(event) || event.repeat) return;
    if (currentScreen() !== SCREEN.PLAY || page.quitOpen || page.progressOpen || page.failed) return;
    if (event.target === $('canvas')) return;
    event.preventDefault();
    sendKeyToGame('Escape', 'Escape', 27);
  });
  // The level may end under the question (the feedback runs on): the game's
  // own dialog then takes over, and the question is moot.
  onDraw({
    before: () => {
      if (page.quitOpen && currentScreen() !== SCREEN.PLAY) closeQuit({ returnFocus: false });
    },
    // Back on the start screen from a level left unfinished: one line that
    // what was played is kept (a word of the log's own, that it could not
    // keep it, comes after this and stands instead).
    after: (previous, next) => {
      if (previous && next.menuVisible && leftUnfinished(previous)) say(KEPT_LINE);
    },
  });
}
