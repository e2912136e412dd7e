// The page's reading of the game's payload: broken or hostile payloads give a
// safe view, and the option style the page matches on is the one the game sends.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';
import {
  BLOCK_DEFAULTS,
  SCREEN,
  isOptionBlock,
  readPayload,
  screenKey,
  screenOf,
} from '../../js/base/payload.js';

const REPO_ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..', '..');

test('texts that are not a JSON object leave the page as it was', () => {
  for (const json of ['', '{', 'null', '42', '"menu"', 'true', undefined, '{"menuVisible": tru}']) {
    assert.equal(readPayload(json), null, String(json));
  }
});

test('each field is read strictly and given a safe value', () => {
  const cases = [
    { name: 'an empty object', raw: {}, expect: { menuVisible: false, leftLines: [], centerLine: '', contentBlocks: [] } },
    { name: 'truthy non-booleans are not true', raw: { menuVisible: 'true', hudVisible: 1, modalVisible: {} }, expect: { menuVisible: false, hudVisible: false, modalVisible: false } },
    { name: 'line lists take the text form of each line', raw: { leftLines: ['단계 1', 2, null], modalLines: 'not a list' }, expect: { leftLines: ['단계 1', '2', ''], modalLines: [] } },
    { name: 'strings pass unchanged, absent ones are empty', raw: { modalTitle: '  단계를 마쳤습니다 ', primaryAction: null }, expect: { modalTitle: '  단계를 마쳤습니다 ', primaryAction: '' } },
  ];
  for (const c of cases) {
    const view = readPayload(JSON.stringify(c.raw));
    for (const [key, value] of Object.entries(c.expect)) assert.deepEqual(view[key], value, `${c.name}: ${key}`);
  }
});

test('content blocks: junk entries dropped, sizes and styles kept within bounds', () => {
  const view = readPayload(
    JSON.stringify({
      contentBlocks: [
        null,
        'text',
        7,
        { x: 10, y: 20, w: -5, h: 30, text: '사과', fontSize: 0, color: 'red; background: url(x)', lineHeight: 0.1, paddingX: -3 },
        { text: 5 },
      ],
    }),
  );
  assert.deepEqual(view.contentBlocks, [
    { x: 10, y: 20, w: 0, h: 30, text: '사과', fontSize: 1, fontWeight: BLOCK_DEFAULTS.fontWeight, color: BLOCK_DEFAULTS.color, paddingX: 0, paddingY: 0, lineHeight: 0.5 },
    { x: 0, y: 0, w: 0, h: 0, text: '5', fontSize: BLOCK_DEFAULTS.fontSize, fontWeight: BLOCK_DEFAULTS.fontWeight, color: BLOCK_DEFAULTS.color, paddingX: 0, paddingY: 0, lineHeight: BLOCK_DEFAULTS.lineHeight },
  ]);
});

// The game's own calls of block_style(font size, weight, padding x, padding y, line height),
// wherever in the game's sources the play screen records its texts.
function gameBlockStyles() {
  const dir = path.join(REPO_ROOT, 'spaced_retrieval');
  const source = fs
    .readdirSync(dir)
    .filter((name) => name.endsWith('.cpp'))
    .map((name) => fs.readFileSync(path.join(dir, name), 'utf8'))
    .join('\n');
  const calls = [...source.matchAll(/_add_web_content_block\(rect,\s*(\w+),\s*block_style\([^,]+,[^,]+,\s*(\d+),\s*(\d+),\s*([\d.]+)\)\)/g)];
  return calls.map((m) => ({ text: m[1], paddingX: Number(m[2]), paddingY: Number(m[3]), lineHeight: Number(m[4]) }));
}

test('exactly the option labels the game records carry the option style', () => {
  const styles = gameBlockStyles();
  assert.ok(styles.some((s) => s.text === 'label') && styles.some((s) => s.text !== 'label'), 'option labels and other texts found');
  for (const style of styles) {
    assert.equal(isOptionBlock(style), style.text === 'label', JSON.stringify(style));
  }
});

test('which screen a view is, and when the focus moves again', () => {
  const view = (fields) => readPayload(JSON.stringify(fields));
  const cases = [
    [null, false, SCREEN.NONE],
    [view({ menuVisible: true }), true, SCREEN.FAILURE],
    [view({ menuVisible: true }), false, SCREEN.MENU],
    [view({ menuVisible: true, modalVisible: true }), false, SCREEN.DIALOG],
    [view({ hudVisible: true }), false, SCREEN.PLAY],
    [view({}), false, SCREEN.NONE],
  ];
  for (const [v, failed, screen] of cases) assert.equal(screenOf(v, failed), screen, JSON.stringify(v));

  const clear = view({ modalVisible: true, modalKicker: 'ROUND CLEAR', modalTitle: '단계를 마쳤습니다', primaryAction: 'next' });
  const last = view({ modalVisible: true, modalKicker: 'ROUND CLEAR', modalTitle: '마지막 단계를 마쳤습니다', primaryAction: 'next' });
  assert.notEqual(screenKey(SCREEN.DIALOG, clear), screenKey(SCREEN.DIALOG, last));
  assert.equal(screenKey(SCREEN.DIALOG, clear), screenKey(SCREEN.DIALOG, { ...clear, modalLines: ['3 / 4'] }));
  assert.equal(screenKey(SCREEN.PLAY, view({ hudVisible: true, centerLine: 'a' })), screenKey(SCREEN.PLAY, view({ hudVisible: true })));
});
