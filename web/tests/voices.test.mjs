// The caregiver's own voice in Chromium with its fake microphone fed a
// known tone: each fact's sentence and question recorded in her form
// (record, stop, listen, record again; the question's left to stop by itself
// at 15 s), kept in the page's IndexedDB through a reload, played by the
// family game on the study screen, with the question and by 다시 듣기 in a
// browser without a Korean voice, and gone with the fact. A refused
// microphone is said plainly and the fact still saves.
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { chromium } from 'playwright-core';
import { CHROMIUM_ARGS, WEB_DIR, findChromium, recordProblems, startStaticServer } from './support.mjs';
import {
  PHONE,
  START_TIMEOUT_MS,
  assertBuilt,
  isStudy,
  isTrial,
  leaveStudy,
  screenshot,
  settle,
  waitForScreen,
  waitForView,
} from './game.mjs';

const PIN = '2468';
const SENTENCE = '약은 아침 아홉 시에 드세요.';
const QUESTION = '약은 몇 시에 드시기로 했나요?';
const TONE_HZ = 440;

// A steady tone as 16-bit mono WAV: a second of it for the fake microphone
// to loop, or longer for a recording no caregiver could have made.
function toneWav(file, seconds = 1, rate = 48_000) {
  const samples = rate * seconds;
  const data = Buffer.alloc(samples * 2);
  for (let i = 0; i < samples; i++) data.writeInt16LE(Math.round(12_000 * Math.sin((2 * Math.PI * TONE_HZ * i) / rate)), i * 2);
  const head = Buffer.alloc(44);
  head.write('RIFF', 0);
  head.writeUInt32LE(36 + data.length, 4);
  head.write('WAVEfmt ', 8);
  head.writeUInt32LE(16, 16);
  head.writeUInt16LE(1, 20);
  head.writeUInt16LE(1, 22);
  head.writeUInt32LE(rate, 24);
  head.writeUInt32LE(rate * 2, 28);
  head.writeUInt16LE(2, 32);
  head.writeUInt16LE(16, 34);
  head.write('data', 36);
  head.writeUInt32LE(data.length, 40);
  const bytes = Buffer.concat([head, data]);
  if (file) fs.writeFileSync(file, bytes);
  return bytes;
}

function storedFacts() {
  const salt = crypto.randomBytes(16).toString('hex');
  const file = {
    format: 'hwirodam-family-facts',
    version: 1,
    facts: [{ kind: 'medicine_time', fact: SENTENCE, question: QUESTION, answer: '아침 아홉 시', wrong: ['낮 열두 시', '저녁 일곱 시', '밤 열 시'] }],
    caregiver: { salt, hash: crypto.createHash('sha256').update(salt + PIN).digest('hex') },
  };
  const text = JSON.stringify(file, null, 2) + '\n';
  return `if (localStorage.getItem('hwirodam-family') === null) localStorage.setItem('hwirodam-family', ${JSON.stringify(text)});`;
}

const rig = {};
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'hwirodam-voices-'));
const isRoot = typeof process.getuid === 'function' && process.getuid() === 0;

before(async () => {
  assertBuilt();
  const wav = path.join(scratch, 'tone.wav');
  toneWav(wav);
  rig.server = await startStaticServer(WEB_DIR);
  const launch = (args) => chromium.launch({ executablePath: findChromium(), headless: true, chromiumSandbox: !isRoot, args: [...CHROMIUM_ARGS, ...args] });
  rig.microphone = await launch(['--use-fake-ui-for-media-stream', '--use-fake-device-for-media-stream', `--use-file-for-fake-audio-capture=${wav}`]);
  // The same fake device, but the browser's question about it answered no.
  rig.refusing = await launch(['--use-fake-device-for-media-stream', '--deny-permission-prompts']);
});

after(async () => {
  await rig.microphone?.close();
  await rig.refusing?.close();
  await rig.server?.close();
  fs.rmSync(scratch, { recursive: true, force: true });
});

async function openPage(browser) {
  const context = await browser.newContext({ viewport: PHONE, hasTouch: true, acceptDownloads: true });
  await context.addInitScript(storedFacts());
  const page = await context.newPage();
  const recorded = recordProblems(page);
  await page.goto(`${rig.server.url}index.html`, { waitUntil: 'load' });
  await waitForScreen(page, 'menu', START_TIMEOUT_MS);
  return { context, page, ...recorded };
}

async function press(page, selector) {
  await page.waitForSelector('#caregiver[data-armed="yes"]', { state: 'attached' });
  await page.tap(selector);
}

// Into the form of the stored fact.
async function openForm(page) {
  await page.tap('#caregiver-open');
  await page.waitForSelector('#caregiver-veil', { state: 'visible' });
  await page.fill('#family-pin', PIN);
  await press(page, '#family-pin-ok');
  await press(page, '#family-facts li:first-child button:first-of-type');
  await page.waitForSelector('#family-entry', { state: 'visible' });
}

const voiceState = (page, part) => page.locator(`#family-voice-${part}`).getAttribute('data-state');
const voiceLine = (page, part) => page.locator(`#family-voice-${part} .voice-state`).textContent();

async function saveForm(page) {
  await press(page, '#family-preview-open');
  await page.waitForSelector('#family-preview-pane', { state: 'visible' });
  await press(page, '#family-save');
  await page.waitForSelector('#family-list-pane', { state: 'visible' });
}

// The recordings in the page's store, as bytes in base64 with their types.
function storedVoices(page) {
  return page.evaluate(
    () =>
      new Promise((resolve, reject) => {
        const open = indexedDB.open('hwirodam-voices');
        open.onerror = () => reject(open.error);
        open.onsuccess = () => {
          const request = open.result.transaction('recordings').objectStore('recordings').getAll();
          request.onsuccess = async () => {
            const out = {};
            for (const r of request.result) {
              const bytes = new Uint8Array(await r.sound.arrayBuffer());
              out[`${r.part}:${r.question}`] = { type: r.sound.type, size: bytes.length, base64: btoa(String.fromCharCode(...bytes)) };
            }
            open.result.close();
            resolve(out);
          };
          request.onerror = () => reject(request.error);
        };
      }),
  );
}

// How the stored recording sounds: its length and its strongest frequency,
// decoded by the browser as it plays it.
function decoded(page, base64, type) {
  return page.evaluate(
    async ({ base64, type }) => {
      const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
      const audio = await new OfflineAudioContext(1, 48_000, 48_000).decodeAudioData(bytes.buffer.slice(0));
      const data = audio.getChannelData(0);
      // Zero crossings over the middle second give the tone's pitch.
      const from = Math.floor(audio.length / 2 - audio.sampleRate / 2);
      let crossings = 0;
      for (let i = Math.max(1, from); i < from + audio.sampleRate && i < data.length; i++) {
        if (data[i - 1] < 0 && data[i] >= 0) crossings++;
      }
      return { seconds: audio.duration, hz: crossings, type };
    },
    { base64, type },
  );
}

// What the page's player is playing now: its bytes and whether it runs.
function nowPlaying(page) {
  return page.evaluate(async () => {
    const audio = document.getElementById('voice-player');
    if (!audio.src) return null;
    const bytes = new Uint8Array(await (await fetch(audio.src)).arrayBuffer());
    return { paused: audio.paused, time: audio.currentTime, base64: btoa(String.fromCharCode(...bytes)) };
  });
}

async function playingNow(page, base64, what) {
  await page.waitForFunction(
    () => {
      const audio = document.getElementById('voice-player');
      return Boolean(audio.src) && !audio.paused && audio.currentTime > 0.1;
    },
    null,
    { timeout: 10_000 },
  ).catch(() => assert.fail(`${what}: the player never ran`));
  const played = await nowPlaying(page);
  assert.equal(played.base64, base64, `${what}: the stored recording's bytes`);
}

test('her voice recorded in the form is kept on the device and meets the player on the study screen, with the question and by 다시 듣기', async () => {
  const { context, page, problems } = await openPage(rig.microphone);
  try {
    await openForm(page);
    assert.equal(await voiceLine(page, 'fact'), '녹음이 없습니다.');
    // The microphone is asked for only now.
    await press(page, '#family-voice-fact .voice-record');
    await page.waitForFunction(() => document.getElementById('family-voice-fact').dataset.state === 'recording');
    assert.equal(await voiceLine(page, 'fact'), '녹음하는 중입니다. 15초가 되면 저절로 멈춥니다.');
    await page.waitForTimeout(1500);
    await press(page, '#family-voice-fact .voice-stop');
    await page.waitForFunction(() => document.getElementById('family-voice-fact').dataset.state === 'kept');
    assert.equal(await voiceLine(page, 'fact'), '녹음이 있습니다.');
    assert.equal(await page.locator('#family-voice-fact .voice-record').textContent(), '다시 녹음하기');
    // Listened to before saving.
    await press(page, '#family-voice-fact .voice-listen');
    await page.waitForFunction(() => !document.getElementById('voice-player').paused);

    // The question's is left running: it stops by itself at 15 seconds.
    await press(page, '#family-voice-question .voice-record');
    await page.waitForFunction(() => document.getElementById('family-voice-question').dataset.state === 'recording');
    await page.waitForFunction(() => document.getElementById('family-voice-question').dataset.state === 'kept', null, { timeout: 25_000 });
    await page.locator('#family-voice-question').scrollIntoViewIfNeeded();
    await screenshot(page, 'family-entry-voices-phone');
    await saveForm(page);
    assert.equal(await page.locator('#caregiver-status').textContent(), '저장했습니다.');

    const stored = await storedVoices(page);
    assert.deepEqual(Object.keys(stored).sort(), [`fact:${QUESTION}`, `question:${QUESTION}`]);
    const fact = stored[`fact:${QUESTION}`];
    const question = stored[`question:${QUESTION}`];
    assert.match(fact.type, /^audio\//);
    const factSound = await decoded(page, fact.base64, fact.type);
    const questionSound = await decoded(page, question.base64, question.type);
    assert.ok(factSound.seconds > 0.8 && factSound.seconds < 5, `the sentence's: ${factSound.seconds} s`);
    assert.ok(questionSound.seconds > 13 && questionSound.seconds <= 15.5, `the question's stops at 15 s: ${questionSound.seconds} s`);
    for (const sound of [factSound, questionSound]) assert.ok(Math.abs(sound.hz - TONE_HZ) < 20, `the microphone's tone: ${sound.hz} Hz`);
    // Never in local storage, where the facts and the settings are.
    const local = await page.evaluate(() => Object.keys(localStorage).map((k) => [k, localStorage.getItem(k).length]));
    assert.ok(local.every(([, n]) => n < 4000), JSON.stringify(local));

    // After a reload the family game plays them.
    await page.reload();
    await waitForScreen(page, 'menu', START_TIMEOUT_MS);
    await page.waitForSelector('#family-start', { state: 'visible' });
    await settle(page);
    await page.tap('#family-start');
    const study = await waitForView(page, isStudy, 'the study screen');
    assert.ok(study.blocks.some((b) => b.text === SENTENCE));
    await playingNow(page, fact.base64, 'the study screen');
    // No Korean voice in this browser, and 다시 듣기 is there for her voice.
    assert.equal(await page.locator('#read-aloud').isVisible(), false);
    assert.equal(await page.locator('#repeat').isVisible(), true);
    const trial = await leaveStudy(page, 'touch');
    assert.equal(trial.blocks.find((b) => !b.option).text, QUESTION);
    await playingNow(page, question.base64, 'the question');
    await page.tap('#repeat');
    await page.waitForFunction(() => document.getElementById('voice-player').currentTime < 1, null, { timeout: 5_000 });
    await playingNow(page, question.base64, '다시 듣기');
    assert.ok(isTrial(trial));

    // Back on the menu; the fact deleted takes its recordings with it.
    await page.tap('#quit-open');
    await page.waitForSelector('#quit-veil', { state: 'visible' });
    await settle(page);
    await page.tap('#quit-stop');
    await page.waitForFunction(() => document.documentElement.dataset.screen === 'menu');
    await settle(page);
    assert.equal(await page.evaluate(() => document.getElementById('voice-player').paused), true);
    await page.tap('#caregiver-open');
    await page.waitForSelector('#caregiver-veil', { state: 'visible' });
    await page.fill('#family-pin', PIN);
    await press(page, '#family-pin-ok');
    await press(page, '#family-facts li:first-child button:last-of-type');
    await press(page, '#family-ask-yes');
    await page.waitForFunction(() => document.getElementById('caregiver-status').textContent === '지웠습니다.');
    for (let tries = 0; Object.keys(await storedVoices(page)).length && tries < 50; tries++) await page.waitForTimeout(20);
    assert.deepEqual(await storedVoices(page), {});
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});

test('a refused microphone is said plainly, and the fact still saves without a recording', async () => {
  const { context, page, problems } = await openPage(rig.refusing);
  try {
    await openForm(page);
    await press(page, '#family-voice-fact .voice-record');
    await page.waitForFunction(() => document.getElementById('family-voice-fact').dataset.state === 'none' && document.querySelector('#family-voice-fact .voice-state').textContent !== '녹음이 없습니다.');
    assert.equal(
      await voiceLine(page, 'fact'),
      '마이크를 쓰도록 허락되지 않았습니다. 브라우저의 사이트 설정에서 마이크를 허락하면 녹음할 수 있습니다. 녹음 없이도 이야기는 저장됩니다.',
    );
    assert.equal(await voiceState(page, 'fact'), 'none');
    await saveForm(page);
    assert.equal(await page.locator('#caregiver-status').textContent(), '저장했습니다.');
    assert.deepEqual(await storedVoices(page), {});
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});

// Her recording made on one device, in a file of the family's for another.
async function recordedExport(page) {
  await openForm(page);
  await press(page, '#family-voice-fact .voice-record');
  await page.waitForFunction(() => document.getElementById('family-voice-fact').dataset.state === 'recording');
  await page.waitForTimeout(1200);
  await press(page, '#family-voice-fact .voice-stop');
  await page.waitForFunction(() => document.getElementById('family-voice-fact').dataset.state === 'kept');
  await saveForm(page);
  const [download] = await Promise.all([page.waitForEvent('download'), press(page, '#family-export')]);
  const file = path.join(scratch, download.suggestedFilename());
  await download.saveAs(file);
  return file;
}

async function importInto(page, file) {
  await page.setInputFiles('#family-import-file', file);
  await page.waitForSelector('#family-ask-pane', { state: 'visible' });
  await press(page, '#family-ask-yes');
  await page.waitForFunction(() => document.getElementById('caregiver-status').textContent !== '');
}

// Until the page's store holds what the import brought (or stays empty).
async function voicesAfterImport(page, count) {
  for (let tries = 0; tries < 100; tries++) {
    const stored = await storedVoices(page);
    if (Object.keys(stored).length === count) return stored;
    await page.waitForTimeout(20);
  }
  return storedVoices(page);
}

test('the export carries her recording, another browser imports it byte for byte, and one too long, too large or damaged stays out while the rest comes in', async () => {
  const tablet = await openPage(rig.microphone);
  let exported;
  let original;
  try {
    exported = await recordedExport(tablet.page);
    original = (await storedVoices(tablet.page))[`fact:${QUESTION}`];
    assert.ok(original, 'recorded and stored');
    assert.deepEqual(tablet.problems, []);
  } finally {
    await tablet.context.close();
  }
  const sent = JSON.parse(fs.readFileSync(exported, 'utf8'));
  assert.equal(sent.version, 2);
  assert.equal(sent.caregiver, undefined);
  assert.deepEqual(Object.keys(sent.facts[0].voices), ['fact']);
  assert.equal(sent.facts[0].voices.fact.type, original.type);
  assert.equal(sent.facts[0].voices.fact.data, original.base64);

  // Another browser: the same bytes in its own store, and in nothing local storage keeps.
  const phone = await openPage(rig.microphone);
  try {
    await phone.page.tap('#caregiver-open');
    await phone.page.waitForSelector('#caregiver-veil', { state: 'visible' });
    await phone.page.fill('#family-pin', PIN);
    await press(phone.page, '#family-pin-ok');
    await importInto(phone.page, exported);
    assert.equal(await phone.page.locator('#caregiver-status').textContent(), '가족 이야기 1개를 가져왔습니다.');
    const stored = await voicesAfterImport(phone.page, 1);
    assert.deepEqual(stored, { [`fact:${QUESTION}`]: original });
    const kept = JSON.parse(await phone.page.evaluate(() => localStorage.getItem('hwirodam-family')));
    assert.equal(kept.facts[0].voices, undefined, 'the facts file keeps no recording in the browser');

    // The sentence's good recording beside a bad one for the question: the bad one stays out.
    const cases = [
      { name: 'twenty seconds long', voice: { type: 'audio/wav', data: toneWav(null, 20, 8000).toString('base64') } },
      { name: 'not a sound', voice: { type: 'audio/webm', data: Buffer.from('<html></html>'.repeat(40)).toString('base64') } },
      { name: 'over the size', voice: { type: 'audio/wav', data: Buffer.alloc(400 * 1024, 7).toString('base64') } },
      { name: 'not base64', voice: { type: 'audio/webm', data: '@@@@' } },
    ];
    for (const c of cases) {
      const file = path.join(scratch, `bad-${cases.indexOf(c)}.json`);
      const bad = structuredClone(sent);
      bad.facts[0].voices.question = c.voice;
      fs.writeFileSync(file, JSON.stringify(bad, null, 2));
      await importInto(phone.page, file);
      await phone.page.waitForFunction(() => document.getElementById('caregiver-status').textContent.includes('녹음'), null, { timeout: 10_000 });
      assert.equal(
        await phone.page.locator('#caregiver-status').textContent(),
        '가족 이야기 1개를 가져왔습니다. 1번째 이야기의 녹음은 너무 길거나 손상되어 가져오지 않았습니다. 이야기는 녹음 없이 가져왔습니다.',
        c.name,
      );
      assert.deepEqual(await voicesAfterImport(phone.page, 1), { [`fact:${QUESTION}`]: original }, c.name);
    }
    assert.deepEqual(phone.problems, []);
  } finally {
    await phone.context.close();
  }
});
