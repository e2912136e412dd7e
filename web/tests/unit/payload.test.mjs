// The page's reading of the game's payload: broken or hostile payloads give a
// safe view, and a block is an option exactly when it carries the option
// style the game names.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import {
  BLOCK_DEFAULTS,
  SCREEN,
  isOptionBlock,
  readPayload,
  screenKey,
  screenOf,
} from '../../js/base/payload.js';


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
    { x: 10, y: 20, w: 0, h: 30, text: '사과', fontSize: 1, fontWeight: BLOCK_DEFAULTS.fontWeight, color: BLOCK_DEFAULTS.color, paddingX: 0, paddingY: 0, lineHeight: 0.5, option: false },
    { x: 0, y: 0, w: 0, h: 0, text: '5', fontSize: BLOCK_DEFAULTS.fontSize, fontWeight: BLOCK_DEFAULTS.fontWeight, color: BLOCK_DEFAULTS.color, paddingX: 0, paddingY: 0, lineHeight: BLOCK_DEFAULTS.lineHeight, option: false },
  ]);
});

test('a block is an option exactly when it carries the style the game names', () => {
  const style = { paddingX: 14, lineHeight: 1.15 };
  const cases = [
    ['the option style', { paddingX: 14, lineHeight: 1.15 }, style, true],
    ['another padding', { paddingX: 12, lineHeight: 1.15 }, style, false],
    ['another line height', { paddingX: 14, lineHeight: 1.25 }, style, false],
    ['no style given: the defaults', {}, style, false],
    ['before the game named its style', { paddingX: 14, lineHeight: 1.15 }, null, false],
    ['a style the game names anew', { paddingX: 20, lineHeight: 1.3 }, { paddingX: 20, lineHeight: 1.3 }, true],
  ];
  for (const [name, block, optionStyle, option] of cases) {
    const view = readPayload(JSON.stringify({ hudVisible: true, contentBlocks: [{ text: 'x', ...block }] }), optionStyle);
    assert.equal(isOptionBlock(view.contentBlocks[0]), option, name);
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
