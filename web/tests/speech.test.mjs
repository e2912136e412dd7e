// Read-aloud: off by default, offered only with a Korean voice, remembered,
// and reading the study fact, each prompt with its options, and the feedback.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { animationFrames } from './support.mjs';
import { answer, isStudy, leaveStudy, openGame, rightIndex, sharedRig, waitForScreen, waitForView } from './game.mjs';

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
    const stub = {
      speaking: false,
      pending: false,
      paused: false,
      onvoiceschanged: null,
      getVoices: () => (ready ? voices.slice() : []),
      speak: (u) => window.__spoken.push({ text: u.text, lang: u.lang }),
      cancel: () => { window.__cancelled += 1; },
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

const spoken = (page) => page.evaluate(() => window.__spoken.map((s) => s.text));

test('read-aloud reads the fact, the prompt with its options, and the feedback, in Korean', async () => {
  const { page, context, problems } = await openGame(rig, { initScript: speechStub(KOREAN) });
  try {
    const toggle = page.locator('#read-aloud');
    assert.equal(await toggle.isVisible(), false, 'no voice yet, no toggle');
    await page.evaluate(() => window.__voicesArrive());
    assert.equal(await toggle.isVisible(), true);
    assert.equal(await toggle.getAttribute('aria-pressed'), 'false', 'off by default');

    // Nothing is read while it is off.
    await page.click('#start');
    await waitForView(page, isStudy, 'the study screen');
    await page.keyboard.press('Escape');
    await waitForScreen(page, 'menu');
    assert.deepEqual(await spoken(page), []);

    // Space on the toggle turns it on, once.
    await toggle.focus();
    await page.keyboard.press('Space');
    assert.equal(await toggle.getAttribute('aria-pressed'), 'true');
    assert.equal(await toggle.locator('.state').textContent(), '켜짐');
    assert.deepEqual(await spoken(page), ['소리 내어 읽기를 켰습니다.']);

    await page.click('#start');
    const study = await waitForView(page, isStudy, 'the study screen');
    const fact = study.blocks[1].text;
    await page.waitForFunction((f) => window.__spoken.some((s) => s.text.includes(f)), fact);

    const trial = await leaveStudy(page, 'keyboard');
    const prompt = trial.blocks[0].text;
    const options = trial.blocks.slice(1).map((b) => b.text);
    await page.waitForFunction((p) => window.__spoken.some((s) => s.text.startsWith(p)), prompt);
    const reading = (await spoken(page)).find((t) => t.startsWith(prompt));
    // The prompt, then each option with its number, in order.
    let at = prompt.length;
    options.forEach((option, i) => {
      const next = reading.indexOf(`${i + 1}번, ${option}`, at);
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

test('without a Korean voice there is no read-aloud toggle', async () => {
  const english = [{ lang: 'en-GB', name: 'English', voiceURI: 'en', localService: true, default: true }];
  const { page, context, problems } = await openGame(rig, { initScript: speechStub(english) });
  try {
    await page.evaluate(() => window.__voicesArrive());
    await animationFrames(page, 2);
    assert.equal(await page.locator('#read-aloud').isVisible(), false);
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});
