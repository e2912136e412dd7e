// Playing without a network, and moving to a new build calmly: the service
// worker (sw.js) keeps this build's files; a newer build waits until the player
// takes it from the start screen, and a tab that finds itself under a new
// build reloads when it is back on the start screen, never during a level.
// <html data-offline="ready" data-build="…"> says that this build is kept.
import { SCREEN } from '../base/payload.js';
import { onDraw } from '../view/overlay.js';
import { $, currentScreen, page } from '../base/shell.js';

const state = { registration: null, reloadPending: false, started: false };

function container() {
  try {
    return 'serviceWorker' in navigator && window.isSecureContext ? navigator.serviceWorker : null;
  } catch (e) {
    return null;
  }
}

// Asks the active worker which build it keeps, and whether its files are all in.
function askBuild(worker) {
  return new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = (event) => resolve(event.data || {});
    worker.postMessage({ type: 'build' }, [channel.port2]);
  });
}

function calm() {
  const root = document.documentElement;
  return currentScreen() === SCREEN.MENU && !page.progressOpen && !root.dataset.logSaving;
}

function reloadWhenCalm() {
  if (!state.reloadPending) return;
  if (calm()) {
    state.reloadPending = false;
    window.location.reload();
  } else if (currentScreen() === SCREEN.MENU) {
    // a row still being saved: a moment later
    setTimeout(reloadWhenCalm, 300);
  }
}

function showUpdate() {
  const waiting = state.registration && state.registration.waiting;
  $('update').hidden = !(waiting && navigator.serviceWorker.controller);
}

function watch(registration) {
  state.registration = registration;
  const root = document.documentElement;
  const sw = container();
  sw.ready.then((ready) => {
    if (!ready.active) return;
    askBuild(ready.active).then(({ id, kept }) => {
      if (!kept) return;
      root.dataset.offline = 'ready';
      root.dataset.build = String(id);
    });
  });
  // A newer build may be on its way already (the browser looks for one as
  // the page loads), or may come later.
  const follow = (worker) => {
    if (!worker) return;
    worker.addEventListener('statechange', () => {
      if (worker.state === 'installed') showUpdate();
    });
  };
  registration.addEventListener('updatefound', () => follow(registration.installing));
  follow(registration.installing);
  showUpdate();
  // The browser itself looks again only now and then: look on every start.
  if (registration.active) registration.update().catch(() => {});
}

function register() {
  const sw = container();
  if (!sw || state.started) return;
  state.started = true;
  // A page that was already kept by a worker reloads when another takes over.
  let controlled = Boolean(sw.controller);
  sw.addEventListener('controllerchange', () => {
    if (!controlled) {
      controlled = true;
      return;
    }
    state.reloadPending = true;
    reloadWhenCalm();
  });
  sw.register('sw.js', { updateViaCache: 'none' }).then(watch, () => {
    // no worker (no build id, a private window): the game plays online only
  });
}

export function installOffline() {
  $('update-now').addEventListener('click', () => {
    const waiting = state.registration && state.registration.waiting;
    if (!waiting) return;
    $('update').hidden = true;
    state.reloadPending = true;
    waiting.postMessage({ type: 'take-over' });
  });
  // The worker is set up once the game has started: its copy of the files
  // must not slow the first download.
  onDraw({
    after: () => {
      if (currentScreen() === SCREEN.MENU) {
        register();
        reloadWhenCalm();
      }
    },
  });
}
