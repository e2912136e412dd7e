// Read-aloud, in 설정: off by default, offered only with a Korean voice (and said so
// without one), remembered, reading the study fact, each prompt with its
// options and the feedback, each to its end unless the player moves on.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { animationFrames, axeViolations } from './support.mjs';
import {
  DESKTOP,
  PHONE,
  PHONE_LANDSCAPE,
  answer,
  isStudy,
  leaveStudy,
  openGame,
  rightIndex,
  screenshot,
  sharedRig,
  waitForScreen,
  waitForView,
} from './game.mjs';

const rig = sharedRig();

// The browser's speech synthesis replaced by one that records what it is
// asked to say. Voices arrive late, as in real browsers, when the test says.
function speechStub(voices) {
  return `(() => {
    const voices = ${JSON.stringify(voices)};
    let ready = false;
    const listeners = [];
    window.__spoken = [];
    window.__cancelled = 0;
    // Every call in order: what was said and where it was cut off.
    window.__speech = [];
    const stub = {
      speaking: false,
      pending: false,
      paused: false,
      onvoiceschanged: null,
      getVoices: () => (ready ? voices.slice() : []),
      speak: (u) => {
        window.__spoken.push({ text: u.text, lang: u.lang });
        window.__speech.push('say ' + u.text);
      },
      cancel: () => {
        window.__cancelled += 1;
        window.__speech.push('cancel');
      },
      pause() {},
      resume() {},
      addEventListener: (type, f) => type === 'voiceschanged' && listeners.push(f),
      removeEventListener() {},
    };
    window.__voicesArrive = () => {
      ready = true;
      for (const f of listeners) f(new Event('voiceschanged'));
      if (typeof stub.onvoiceschanged === 'function') stub.onvoiceschanged(new Event('voiceschanged'));
    };
    Object.defineProperty(window, 'speechSynthesis', { configurable: true, get: () => stub });
  })();`;
}

const KOREAN = [
  { lang: 'en-US', name: 'English', voiceURI: 'en', localService: true, default: true },
  { lang: 'ko-KR', name: '한국어', voiceURI: 'ko', localService: true, default: false },
];

// An option's number is said as its name, never as a count (한 번).
const OPTION_NAMES = ['일 번', '이 번', '삼 번', '사 번'];

const spoken = (page) => page.evaluate(() => window.__spoken.map((s) => s.text));

// The player's 설정, where the page's read-aloud switch is.
async function openSettings(page) {
  await page.click('#settings-open');
  await page.waitForSelector('#settings[data-armed="yes"]', { state: 'visible' });
}

async function closeSettings(page) {
  await page.click('#settings-close');
  await page.waitForSelector('#settings-veil', { state: 'hidden' });
}

test('read-aloud reads the fact, the prompt with its options, and the feedback, in Korean', async () => {
  const { page, context, problems } = await openGame(rig, { initScript: speechStub(KOREAN) });
  try {
    const toggle = page.locator('#read-aloud');
    await openSettings(page);
    assert.equal(await toggle.isVisible(), false, 'no voice yet, no toggle');
    await page.evaluate(() => window.__voicesArrive());
    assert.equal(await toggle.isVisible(), true);
    assert.equal(await toggle.getAttribute('aria-pressed'), 'false', 'off by default');
    await screenshot(page, 'settings-read-aloud');
    await closeSettings(page);

    // Nothing is read while it is off.
    await page.click('#start');
    await waitForView(page, isStudy, 'the study screen');
    await page.keyboard.press('Escape');
    await waitForScreen(page, 'menu');
    assert.deepEqual(await spoken(page), []);

    // Space on the toggle in 설정 turns it on, once.
    await openSettings(page);
    await toggle.focus();
    await page.keyboard.press('Space');
    assert.equal(await toggle.getAttribute('aria-pressed'), 'true');
    assert.equal(await toggle.locator('.state').textContent(), '켜짐');
    assert.deepEqual(await spoken(page), ['소리 내어 읽기를 켰습니다.']);
    await closeSettings(page);

    await page.click('#start');
    const study = await waitForView(page, isStudy, 'the study screen');
    const fact = study.blocks[1].text;
    await page.waitForFunction((f) => window.__spoken.some((s) => s.text.includes(f)), fact);

    const trial = await leaveStudy(page, 'keyboard');
    const prompt = trial.blocks[0].text;
    const options = trial.blocks.slice(1).map((b) => b.text);
    await page.waitForFunction((p) => window.__spoken.some((s) => s.text.startsWith(p)), prompt);
    const reading = (await spoken(page)).find((t) => t.startsWith(prompt));
    // The prompt, then each option with its number as a name, in order.
    let at = prompt.length;
    options.forEach((option, i) => {
      const next = reading.indexOf(`${OPTION_NAMES[i]}, ${option}`, at);
      assert.ok(next >= at, `option ${i + 1} "${option}" read in order in: ${reading}`);
      at = next;
    });

    await answer(page, 'keyboard', trial, rightIndex(trial));
    assert.ok((await spoken(page)).includes('맞았습니다.'), 'the feedback is read');
    const all = await page.evaluate(() => window.__spoken);
    assert.ok(all.every((s) => s.lang === 'ko-KR'), 'in Korean');

    // Remembered across a reload.
    await page.keyboard.press('Escape');
    await page.reload();
    await page.waitForFunction(() => document.documentElement.dataset.screen === 'menu', null, { timeout: 60_000 });
    await page.evaluate(() => window.__voicesArrive());
    assert.equal(await toggle.getAttribute('aria-pressed'), 'true');
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});

// The page reads numbers with the game's own reader: the same words as the
// native build's (korean_numbers_test), not the browser voice's guesses.
test('the page says numbers through the game: 두 시, 삼월, 유월, 다섯 번', async () => {
  const { page, context, problems } = await openGame(rig, { initScript: speechStub(KOREAN) });
  try {
    const cases = [
      ['오후 2시', '오후 두 시'],
      ['12시 30분', '열두 시 삼십 분'],
      ['3월', '삼월'],
      ['6월', '유월'],
      ['10월', '시월'],
      ['10분', '십 분'],
      ['5번', '다섯 번'],
      ['20살', '스무 살'],
      ['2027년', '이천이십칠 년'],
      ['6번 중 4번', '여섯 번 중 네 번'],
      ['맞힌 답 5 / 6', '맞힌 답 여섯 개 중 다섯 개'],
      ['약은 아침에', '약은 아침에'],
    ];
    const said = await page.evaluate(
      (written) => written.map((w) => window.Module.hwirodamSession.readNumbers(w)),
      cases.map((c) => c[0]),
    );
    assert.deepEqual(said, cases.map((c) => c[1]));
    const names = await page.evaluate(() => [1, 2, 3, 4].map((n) => window.Module.hwirodamSession.optionWords(n)));
    assert.deepEqual(names, OPTION_NAMES);
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});

// Turns read-aloud on in the start screen's 설정, as a player does.
async function turnOn(page) {
  await page.evaluate(() => window.__voicesArrive());
  await openSettings(page);
  await page.click('#read-aloud');
  assert.equal(await page.locator('#read-aloud').getAttribute('aria-pressed'), 'true');
  await closeSettings(page);
}

const calls = (page) => page.evaluate(() => window.__speech.slice());

test('the feedback is heard to its end: the next question waits behind it', async () => {
  const { page, context, problems } = await openGame(rig, { initScript: speechStub(KOREAN) });
  try {
    await turnOn(page);
    await page.click('#start');
    await waitForView(page, isStudy, 'the study screen');
    let trial = await leaveStudy(page, 'keyboard');
    await page.waitForFunction((p) => window.__speech.some((c) => c.startsWith('say ' + p)), trial.blocks[0].text);
    const before = (await calls(page)).length;

    const { next } = await answer(page, 'keyboard', trial, (rightIndex(trial) + 1) % 4);
    const nextPrompt = next.blocks[0].text;
    await page.waitForFunction((p) => window.__speech.some((c) => c.startsWith('say ' + p)), nextPrompt);
    const after = (await calls(page)).slice(before);
    // The answer cut the question short (the player moved on); the end of the
    // feedback, which the game's timer brings, cuts nothing.
    const feedbackAt = after.indexOf('say 괜찮습니다. 천천히 다시 떠올려 보세요.');
    assert.ok(feedbackAt > 0 && after[feedbackAt - 1] === 'cancel', JSON.stringify(after));
    const questionAt = after.findIndex((c) => c.startsWith('say ' + nextPrompt));
    assert.ok(questionAt > feedbackAt, JSON.stringify(after));
    assert.deepEqual(after.slice(feedbackAt, questionAt).filter((c) => c === 'cancel'), [], 'nothing cancelled in between');

    // "다시 듣기" reads the question on screen again, from its start.
    const repeat = page.locator('#repeat');
    assert.ok(await repeat.isVisible(), 'offered during play');
    const box = await repeat.boundingBox();
    assert.ok(box.height >= 44, `다시 듣기 is ${box.height}px high`);
    const mark = (await calls(page)).length;
    await repeat.click();
    const again = (await calls(page)).slice(mark);
    assert.equal(again[0], 'cancel');
    assert.ok(again[1].startsWith('say ' + nextPrompt) && again[1].includes('일 번, '), JSON.stringify(again));

    // Leaving with Escape is the player's doing: the reading stops.
    const left = (await calls(page)).length;
    await page.keyboard.press('Escape');
    await waitForScreen(page, 'menu');
    assert.ok((await calls(page)).slice(left).includes('cancel'));
    assert.equal(await repeat.isVisible(), false, 'no 다시 듣기 on the start screen');
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});

test('"다시 듣기" is offered only while reading aloud is on', async () => {
  const { page, context, problems } = await openGame(rig, { initScript: speechStub(KOREAN) });
  try {
    await page.evaluate(() => window.__voicesArrive());
    await page.click('#start');
    await waitForView(page, isStudy, 'the study screen');
    assert.equal(await page.locator('#repeat').isVisible(), false);
    assert.deepEqual(await spoken(page), []);
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});

const NO_VOICE_LINE = '이 기기에는 한국어 음성이 없어 소리 내어 읽기를 쓸 수 없습니다.';

test('without a Korean voice 설정 says so in one line', async () => {
  const english = [{ lang: 'en-GB', name: 'English', voiceURI: 'en', localService: true, default: true }];
  const cases = [
    ['voices, none of them Korean', speechStub(english), (page) => page.evaluate(() => window.__voicesArrive())],
    ['no speech at all', () => Object.defineProperty(window, 'speechSynthesis', { configurable: true, value: undefined }), null],
    // A browser that never says which voices it has: after a short wait.
    ['voices never told', speechStub(KOREAN), null],
  ];
  for (const [name, initScript, arrive] of cases) {
    const { page, context, problems } = await openGame(rig, { initScript });
    try {
      if (arrive) await arrive(page);
      await openSettings(page);
      const line = page.locator('#read-aloud-none');
      await line.waitFor({ state: 'visible' });
      assert.equal(await line.textContent(), NO_VOICE_LINE, name);
      assert.equal(await page.locator('#read-aloud').isVisible(), false, name);
      if (name === 'no speech at all') {
        for (const viewport of [PHONE, PHONE_LANDSCAPE, DESKTOP]) {
          await page.setViewportSize(viewport);
          await animationFrames(page, 3);
          const where = `${viewport.width}x${viewport.height}`;
          await screenshot(page, `settings-no-voice-${where}`);
          assert.deepEqual(await axeViolations(page), [], `axe at ${where}`);
          const box = await line.boundingBox();
          assert.ok(box.y >= 0 && box.y + box.height <= viewport.height, `the line on screen at ${where}`);
        }
      }
      assert.deepEqual(problems, [], name);
    } finally {
      await context.close();
    }
  }
});
