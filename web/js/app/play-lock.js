// One tab plays at a time (a Web Lock held while the game is open here). A
// tab that opens while another holds it says so and offers to play here;
// the other tab then finishes its session as "stopped", stores the row and
// lets go. A browser without Web Locks lets every tab play: each still keeps
// its rows apart from the others'.
import { holdStart, refreshLog } from '../log/log-store.js';
import { QUIET_MS, recoverCheckpoints, stopSession } from '../log/session-keeper.js';
import { $, currentScreen, focusOn, page, trapTab, updateInert, withPatience } from '../base/shell.js';
import { SCREEN } from '../base/payload.js';
import { onTabMessage, tellOtherTabs } from '../base/tabs.js';

const LOCK_NAME = 'hwirodam-play';
// How long a tab asking to play waits for the other to store its row and let
// go before it takes the lock anyway.
const TAKEOVER_PATIENCE_MS = 4000;
// How long the tab letting go waits for its row to be stored.
const STOP_PATIENCE_MS = 3000;
// The game's start waits this long at most for the lock's first answer.
const CLAIM_PATIENCE_MS = 2000;

const BUSY_LABEL = '잠시만 기다려 주세요';

const play = {
  supported: false,
  holding: false,
  release: null,
  ready: false,
  claiming: false,
};

let firstClaim = Promise.resolve(true);

export function holdsPlay() {
  return !play.supported || play.holding;
}

// Asks for the lock; resolves true once this tab holds it, false when it was
// not given (not free, or the wait was called off).
function requestPlay(options) {
  return new Promise((answer) => {
    let granted = false;
    let result;
    try {
      result = navigator.locks.request(LOCK_NAME, options, (lock) => {
        if (!lock) {
          answer(false);
          return false;
        }
        granted = true;
        play.holding = true;
        answer(true);
        return new Promise((release) => {
          play.release = release;
        });
      });
    } catch (e) {
      answer(false);
      return;
    }
    result.then(
      () => {},
      () => {
        if (!granted) {
          answer(false);
        } else if (play.holding) {
          // Taken by a tab that could not wait for this one.
          play.holding = false;
          play.release = null;
          stopSession();
          showCover();
        }
      },
    );
  });
}

function letGo() {
  const release = play.release;
  play.release = null;
  play.holding = false;
  if (release) release();
}

function showCover() {
  page.elsewhere = true;
  document.documentElement.dataset.elsewhere = 'yes';
  const button = $('play-here');
  button.disabled = false;
  button.removeAttribute('aria-busy');
  button.textContent = button.dataset.label;
  $('elsewhere').hidden = false;
  updateInert();
  focusOn(button);
}

function hideCover() {
  if (!page.elsewhere) return;
  page.elsewhere = false;
  delete document.documentElement.dataset.elsewhere;
  $('elsewhere').hidden = true;
  updateInert();
  if (currentScreen() === SCREEN.MENU) focusOn([...$('menu').querySelectorAll('.menu-start button')].find((b) => !b.hidden) || $('start'));
}

// This tab has the lock now: the log as the other tabs left it, the rows of
// sessions a dead tab left, then the game is the player's.
async function beginHere() {
  await withPatience(refreshLog(), STOP_PATIENCE_MS, null);
  recoverCheckpoints();
  hideCover();
}

async function playHere() {
  if (play.claiming || play.holding) return;
  play.claiming = true;
  const button = $('play-here');
  button.disabled = true;
  button.setAttribute('aria-busy', 'true');
  button.textContent = BUSY_LABEL;
  tellOtherTabs({ type: 'takeover' });
  const waiting = new AbortController();
  const timer = setTimeout(() => waiting.abort(), TAKEOVER_PATIENCE_MS);
  let got = await requestPlay({ signal: waiting.signal });
  clearTimeout(timer);
  if (!got) got = await requestPlay({ steal: true });
  play.claiming = false;
  if (got) {
    await beginHere();
  } else {
    showCover();
  }
}

// Another tab asks to play: finish the session here, store its row, let go.
async function otherTabAsks() {
  if (!play.holding) return;
  showCover();
  await withPatience(stopSession(), STOP_PATIENCE_MS, false);
  letGo();
}

// Before the game's main: whether this tab plays (answered at once).
export function claimPlay() {
  if (play.supported) holdStart('hwirodam-play', firstClaim, CLAIM_PATIENCE_MS);
}

// With the runtime up and the log file built, before the game's main.
export function playLockReady() {
  play.ready = true;
  if (!play.supported) {
    // Every tab plays: a session quiet now is looked at again once it could be.
    recoverCheckpoints({ onlyQuiet: true });
    setTimeout(() => recoverCheckpoints({ onlyQuiet: true }), QUIET_MS + 1000);
    return;
  }
  if (holdsPlay()) {
    recoverCheckpoints();
    return;
  }
  showCover();
  // A first answer that came late still counts.
  firstClaim.then((got) => {
    if (got && page.elsewhere) beginHere();
  });
}

export function installPlayLock() {
  try {
    play.supported = typeof navigator.locks === 'object' && navigator.locks !== null;
  } catch (e) {
    play.supported = false;
  }
  const button = $('play-here');
  button.dataset.label = button.textContent;
  button.addEventListener('click', playHere);
  if (play.supported) firstClaim = requestPlay({ ifAvailable: true });
  onTabMessage('takeover', otherTabAsks);

  // Under the cover nothing reaches the page or the game; Tab stays in it.
  window.addEventListener(
    'keydown',
    (event) => {
      if (!page.elsewhere) return;
      const cover = $('elsewhere');
      if (event.key === 'Tab') {
        trapTab(event, cover);
      } else if (!cover.contains(event.target)) {
        event.preventDefault();
        event.stopImmediatePropagation();
      }
    },
    true,
  );
}
