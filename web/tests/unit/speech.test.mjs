// What read-aloud says for a screen, and that only new things are read:
// one utterance per change, the toast first, then a dialog, then the play texts.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { readPayload } from '../../js/base/payload.js';
import { blocksSpeech, playerCaused, repeatWords, sentence, speechStep, spokenScore, viewSpeech, wordsToSay } from '../../js/view/speech.js';

const hint = (text) => ({ text, paddingX: 16, lineHeight: 1.25 });
// An option label's style as the game names it (its page facts' optionBlock).
const OPTION_STYLE = { paddingX: 14, lineHeight: 1.15 };
const option = (text) => ({ text, ...OPTION_STYLE, option: true });

test('lines end as sentences and scores read as words', () => {
  const cases = [
    [sentence('사과'), '사과.'],
    [sentence('  맞았나요? '), '맞았나요?'],
    [sentence('끝!'), '끝!'],
    [sentence('   '), ''],
    [spokenScore('맞힌 답 5 / 6'), '맞힌 답 6개 중 5개'],
    [spokenScore('1/2, 3 /4'), '2개 중 1개, 4개 중 3개'],
    [spokenScore('2024년'), '2024년'],
  ];
  for (const [got, want] of cases) assert.equal(got, want);
});

test('the question first, then the options by number, whatever order they came in', () => {
  const blocks = [option('사과'), hint('무엇을 외웠나요?'), option('배'), hint(''), option('포도.')];
  assert.equal(blocksSpeech(blocks), '무엇을 외웠나요? 1번, 사과. 2번, 배. 3번, 포도.');
});

// The game's reader (its own test has the words) reaches every text read
// aloud: the prompt, each option and its number, the toast, a dialog's lines.
test('every text read aloud goes through the reader, options named by it', () => {
  const reader = { numbers: (t) => t.replace(/2시/g, '두 시'), option: (n) => `<${n}>` };
  const blocks = [hint('2시에 무엇을?'), option('2시'), option('3시')];
  assert.equal(blocksSpeech(blocks, reader), '두 시에 무엇을? <1>, 두 시. <2>, 3시.');
  const view = {
    hudVisible: true,
    modalVisible: true,
    modalTitle: '2시',
    modalLines: ['- 점수 1 / 2'],
    toastText: '2시 맞았습니다.',
    contentBlocks: blocks,
  };
  assert.deepEqual(viewSpeech(view, reader), {
    toast: '두 시 맞았습니다.',
    dialog: '두 시. 점수 2개 중 1개.',
    blocks: '두 시에 무엇을? <1>, 두 시. <2>, 3시.',
  });
});

test('each part of a view says only what is on screen', () => {
  const view = readPayload(
    JSON.stringify({
      hudVisible: false,
      modalVisible: true,
      modalTitle: '단계를 마쳤습니다',
      modalLines: ['맞힌 답 3 / 4'],
      toastText: '',
      contentBlocks: [hint('가려진 글')],
    }),
  );
  assert.deepEqual(viewSpeech(view), { toast: '', dialog: '단계를 마쳤습니다. 맞힌 답 4개 중 3개.', blocks: '' });
  const play = readPayload(JSON.stringify({ hudVisible: true, modalTitle: '숨은 제목', contentBlocks: [hint('외워 두세요')] }), OPTION_STYLE);
  assert.deepEqual(viewSpeech(play), { toast: '', dialog: '', blocks: '외워 두세요.' });
});

test('다시 듣기 says the feedback while it shows, else the question and its options', () => {
  const blocks = [hint('약은 몇 시에 드시기로 했나요?'), option('아침 아홉 시'), option('밤 열 시')];
  const cases = [
    ['asking', '', '약은 몇 시에 드시기로 했나요? 1번, 아침 아홉 시. 2번, 밤 열 시.'],
    ['a miss with its answer shown', '정답은 ‘아침 아홉 시’입니다.', '정답은 ‘아침 아홉 시’입니다.'],
    ['a miss', '괜찮습니다. 천천히 다시 떠올려 보세요.', '괜찮습니다. 천천히 다시 떠올려 보세요.'],
    ['a right answer', '맞았습니다', '맞았습니다.'],
  ];
  for (const [name, toastText, words] of cases) {
    const view = readPayload(JSON.stringify({ hudVisible: true, toastText, contentBlocks: blocks }), OPTION_STYLE);
    assert.equal(repeatWords(view), words, name);
  }
});

test('one utterance per change, and nothing said twice', () => {
  const none = { toast: '', dialog: '', blocks: '' };
  const cases = [
    ['a new toast wins over new texts', none, { toast: '맞았습니다.', dialog: '', blocks: '질문.' }, '맞았습니다.'],
    ['the same toast again says the new texts', { ...none, toast: '맞았습니다.' }, { toast: '맞았습니다.', dialog: '', blocks: '질문.' }, '질문.'],
    ['a dialog before the texts beneath it', none, { toast: '', dialog: '끝.', blocks: '질문.' }, '끝.'],
    ['unchanged screen says nothing', { toast: '', dialog: '', blocks: '질문.' }, { toast: '', dialog: '', blocks: '질문.' }, ''],
    ['an empty screen says nothing', { ...none, blocks: '질문.' }, none, ''],
  ];
  for (const [name, said, now, words] of cases) assert.equal(wordsToSay(said, now), words, name);
});

test('what follows the feedback waits for it; what the player brings about cuts it short', () => {
  const trial = readPayload(JSON.stringify({ hudVisible: true, contentBlocks: [hint('무엇을 외웠나요?'), option('사과')] }), OPTION_STYLE);
  const feedback = { ...trial, toastText: '맞았습니다.' };
  const next = readPayload(JSON.stringify({ hudVisible: true, contentBlocks: [hint('다음 질문?'), option('배')] }), OPTION_STYLE);
  const dialog = readPayload(JSON.stringify({ modalVisible: true, modalTitle: '단계를 마쳤습니다', modalLines: ['이번 단계 점수 6 / 6'] }), OPTION_STYLE);
  const menu = readPayload(JSON.stringify({ menuVisible: true }), OPTION_STYLE);
  const none = { toast: '', dialog: '', blocks: '' };
  const cases = [
    ['the first view', none, null, trial, '무엇을 외웠나요? 1번, 사과.', true],
    ['an answer: the feedback cuts the question short', viewSpeech(trial), trial, feedback, '맞았습니다.', true],
    ['the feedback ends: the next question queues', viewSpeech(feedback), feedback, next, '다음 질문? 1번, 배.', false],
    ['the feedback ends in the level dialog: it queues', viewSpeech(feedback), feedback, dialog, '단계를 마쳤습니다. 이번 단계 점수 6개 중 6개.', false],
    ['Escape during the feedback: silence at once', viewSpeech(feedback), feedback, menu, '', true],
    ['Escape from a question: silence at once', viewSpeech(trial), trial, menu, '', true],
    ['the same screen again: nothing, nothing cut', viewSpeech(trial), trial, trial, '', false],
  ];
  for (const [name, said, previous, now, words, interrupt] of cases) {
    const step = speechStep(said, previous, now);
    assert.deepEqual([step.words, step.interrupt], [words, interrupt], name);
  }
  assert.equal(playerCaused(feedback, next), false);
  assert.equal(playerCaused(trial, feedback), true);
});

test('the guide is read as sentences, list marks left out', () => {
  const guide = readPayload(
    JSON.stringify({ modalVisible: true, modalTitle: '게임 안내', modalLines: ['휘로담 안내', '', '- 먼저 외워 둘 내용을 하나 보여 줍니다.', '  이어집니다'] }),
  );
  assert.equal(viewSpeech(guide).dialog, '게임 안내. 휘로담 안내. 먼저 외워 둘 내용을 하나 보여 줍니다. 이어집니다.');
});
