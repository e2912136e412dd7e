// The touch wording of the game's key hints, against the game's own texts:
// every sentence of the game that names a key has a touch version, and the
// touch version names none.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { KEY_WORDS, TOUCH_WORDING, touchText, touchView } from '../../js/view/wording.js';
import { readPayload } from '../../js/base/payload.js';

// An option label's style as the game names it (its page facts' optionBlock).
const OPTION_STYLE = { paddingX: 14, lineHeight: 1.15 };


const REPO_ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..', '..');

// Every string literal of the game's browser texts: the catalogue, the guide, the dialogs.
function gameSentences() {
  const texts = [];
  for (const name of ['language.cpp', 'web_dom_overlay.cpp']) {
    const source = fs.readFileSync(path.join(REPO_ROOT, 'spaced_retrieval', name), 'utf8');
    for (const m of source.matchAll(/"((?:[^"\\]|\\.)*)"/g)) {
      for (const line of m[1].split('\\n')) if (/[가-힣]/.test(line)) texts.push(line);
    }
  }
  return texts;
}

test('each of the game’s sentences that names a key has a touch version that names none', () => {
  const sentences = gameSentences();
  const withKeys = sentences.filter((t) => /스페이스|Esc|ESC|엔터/.test(t));
  assert.ok(withKeys.length >= 4, JSON.stringify(withKeys));
  // The native guide screen's footer is never shown by the page.
  for (const text of withKeys.filter((t) => !t.startsWith('ESC 또는'))) {
    assert.ok(TOUCH_WORDING.has(text), `no touch wording for "${text}"`);
  }
  for (const [from, to] of TOUCH_WORDING) {
    assert.ok(sentences.includes(from), `"${from}" is no longer a text of the game`);
    assert.ok(!KEY_WORDS.test(to), `"${to}" still names a key`);
  }
});

test('a view in touch wording: dialog body, lines and text blocks; other texts as they were', () => {
  const view = readPayload(
    JSON.stringify({
      modalVisible: true,
      modalBody: '다음 단계 버튼이나 스페이스바로 계속 진행할 수 있습니다.',
      modalLines: ['- 다 보셨으면 화면을 누르거나 스페이스를 누르세요.', '이번 단계 점수 6 / 6'],
      contentBlocks: [
        { text: '다 외우셨으면 화면을 누르거나 스페이스를 누르세요.' },
        { text: '스페이스', ...OPTION_STYLE },
      ],
      modalTitle: '단계를 마쳤습니다',
    }),
    OPTION_STYLE,
  );
  const touch = touchView(view);
  assert.equal(touch.modalBody, '다음 단계 버튼을 누르면 계속 진행합니다.');
  assert.deepEqual(touch.modalLines, ['- 다 보셨으면 화면을 눌러 주세요.', '이번 단계 점수 6 / 6']);
  assert.deepEqual(
    touch.contentBlocks.map((b) => b.text),
    ['다 외우셨으면 화면을 눌러 주세요.', '스페이스'],
  );
  assert.equal(touch.modalTitle, view.modalTitle);
  assert.equal(touchText('맞았습니다.'), '맞았습니다.');
  assert.notEqual(touch, view, 'a new view; the one read stays as it was');
  assert.equal(view.modalBody, '다음 단계 버튼이나 스페이스바로 계속 진행할 수 있습니다.');
});
