// Loading the game: the .wasm and .data downloads with their progress bar,
// the Emscripten Module object, the game's font for the page, and the failure cover.
import { scheduleLayout } from '../view/overlay.js';
import { $, focusOn, gameFs, page, updateInert } from '../base/shell.js';

const FONT_PATH = '/assets/fonts/malgun.ttf';

export const FAILURE = Object.freeze({ UNSUPPORTED: 'unsupported', LOAD: 'load', CRASH: 'crash' });

const FAILURE_TEXTS = {
  [FAILURE.UNSUPPORTED]:
    '이 브라우저에서는 게임이 돌아가지 않습니다. 크롬, 엣지, 사파리, 파이어폭스의 새 버전으로 다시 열어 주세요.',
  [FAILURE.LOAD]: '게임 파일을 받아 오지 못했습니다. 인터넷 연결을 확인한 뒤 다시 시도해 주세요.',
  [FAILURE.CRASH]: '게임이 멈추었습니다. 다시 시도를 누르면 처음부터 다시 엽니다.',
};

// The share downloaded so far, 0 to 100, or null while a size is unknown.
export function downloadPercent(entries) {
  let loaded = 0;
  let total = 0;
  let known = true;
  for (const d of entries) {
    loaded += d.loaded;
    total += d.total;
    if (!d.total) known = false;
  }
  if (!known || !total) return null;
  return Math.min(100, Math.floor((loaded / total) * 100));
}

const downloads = {};

function showProgress() {
  const percent = downloadPercent(Object.values(downloads));
  const bar = $('load-bar');
  if (percent === null) {
    bar.removeAttribute('value');
    $('load-percent').textContent = '';
    return;
  }
  bar.value = percent;
  $('load-percent').textContent = percent + '%';
}

// XMLHttpRequest reports its progress; a streamed fetch would too, but
// Chromium reports a fetch whose stream is read to its end as aborted.
function download(name) {
  const entry = { loaded: 0, total: 0 };
  downloads[name] = entry;
  return new Promise((resolve, reject) => {
    const request = new XMLHttpRequest();
    request.open('GET', name, true);
    request.responseType = 'arraybuffer';
    request.onprogress = (event) => {
      entry.loaded = event.loaded;
      entry.total = event.lengthComputable ? Math.max(event.total, event.loaded) : 0;
      showProgress();
    };
    request.onload = () => {
      if (request.status !== 200 || !(request.response instanceof ArrayBuffer)) {
        reject(new Error(name + ': HTTP ' + request.status));
        return;
      }
      entry.loaded = entry.total = request.response.byteLength;
      showProgress();
      resolve(request.response);
    };
    request.onerror = () => reject(new Error(name));
    request.onabort = () => reject(new Error(name));
    request.send();
  });
}

function loadScript(src) {
  return new Promise((resolve, reject) => {
    const script = document.createElement('script');
    script.src = src;
    script.async = true;
    script.onload = resolve;
    script.onerror = () => reject(new Error(src));
    document.body.append(script);
  });
}

function canRunWasm() {
  try {
    return (
      typeof WebAssembly === 'object' &&
      typeof WebAssembly.instantiate === 'function' &&
      WebAssembly.validate(new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0]))
    );
  } catch (e) {
    return false;
  }
}

// The game's own font, from its packaged data: one download for both.
function adoptGameFont() {
  const fs = gameFs();
  if (!fs || typeof FontFace !== 'function' || !document.fonts) return;
  let bytes;
  try {
    bytes = fs.readFile(FONT_PATH);
  } catch (e) {
    return;
  }
  try {
    const face = new FontFace('Hwirodam', bytes, { weight: '100 900', style: 'normal' });
    face.load().then(
      () => {
        document.fonts.add(face);
        document.documentElement.dataset.font = 'game';
        scheduleLayout();
      },
      () => {},
    );
  } catch (e) {
    // the system font stack stays
  }
}

let onFailure = () => {};

function fail(kind) {
  if (page.failed) return;
  page.failed = true;
  const root = document.documentElement;
  root.dataset.screen = 'failure';
  $('failure-text').textContent = FAILURE_TEXTS[kind] || FAILURE_TEXTS[FAILURE.CRASH];
  root.dataset.failure = kind;
  $('loading').hidden = true;
  $('failure').hidden = false;
  // Trying again helps after a failed download, not in a browser without WebAssembly.
  $('retry').hidden = kind === FAILURE.UNSUPPORTED;
  onFailure();
  updateInert();
  focusOn($('retry').hidden ? $('failure') : $('retry'));
}

function gameStarted() {
  $('loading').hidden = true;
  adoptGameFont();
  updateInert();
  scheduleLayout();
}

// Sets up the Module object hwirodam.js picks up, then fetches the game.
// beforeMain runs ahead of the game's runtime (and may hold it with run
// dependencies); runtimeReady once the runtime is up, just before the game's
// main; rowWritten with each finished session's id, row text and whether
// the game's log file has it; answerWritten with each answer's session id,
// its place in the session, its row text and the same; focusMoved with the
// option the game's focus ring moved to (-1 for none); failed when the game
// cannot start or stops.
export function startGame({
  beforeMain = [],
  runtimeReady = [],
  rowWritten = () => {},
  answerWritten = () => {},
  focusMoved = () => {},
  failed = () => {},
} = {}) {
  onFailure = failed;
  let preloadedData = null;
  const game = {
    canvas: $('canvas'),
    // Before main: keys go to the game only while the canvas has the focus.
    preRun: [
      function routeKeysToCanvas() {
        try {
          ENV.SDL_EMSCRIPTEN_KEYBOARD_ELEMENT = '#canvas';
        } catch (e) {
          // SDL then listens on the window, as by default
        }
      },
      ...beforeMain,
    ],
    onRuntimeInitialized() {
      for (const ready of runtimeReady) {
        try {
          ready();
        } catch (e) {
          // the game starts all the same
        }
      }
    },
    postRun: [gameStarted],
    getPreloadedPackage() {
      const data = preloadedData;
      preloadedData = null;
      return data;
    },
    onAbort() {
      fail(FAILURE.CRASH);
    },
    onSessionRow(session, row, inFile) {
      rowWritten(session, row, inFile);
    },
    onAnswerRow(session, number, row, inFile) {
      answerWritten(session, number, row, inFile);
    },
    onGameFocus(option) {
      focusMoved(option);
    },
  };
  window.Module = game;
  $('retry').addEventListener('click', () => window.location.reload());

  if (!canRunWasm()) {
    fail(FAILURE.UNSUPPORTED);
    return;
  }
  Promise.all([download('hwirodam.wasm'), download('hwirodam.data')])
    .then(([wasm, data]) => {
      game.wasmBinary = wasm;
      preloadedData = data;
      $('load-text').textContent = '거의 다 되었습니다.';
      return loadScript('hwirodam.js');
    })
    .catch(() => fail(FAILURE.LOAD));
}
