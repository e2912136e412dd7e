// The guide's lines as a document: headings, lists with their continued
// items, paragraphs; and which dialog lines are a text to read.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { documentOf, isDocument, mentionsResearch } from '../../js/view/guide.js';

test('sections split at blank lines; a section with items is headed by its first line', () => {
  const lines = [
    '휘로담 안내',
    '',
    '연구 힌트',
    '- 첫째 항목입니다.',
    '  이어지는 말입니다.',
    '- 둘째 항목입니다.',
    '',
    '',
    '한 줄 문단입니다.',
    '',
    '첫 문단입니다.',
    '둘째 문단입니다.',
    '  첫머리가 빈 줄은 앞 문단에 이어집니다.',
  ];
  assert.deepEqual(documentOf(lines), [
    { type: 'heading', text: '휘로담 안내' },
    { type: 'heading', text: '연구 힌트' },
    { type: 'list', items: ['첫째 항목입니다. 이어지는 말입니다.', '둘째 항목입니다.'] },
    { type: 'paragraph', text: '한 줄 문단입니다.' },
    { type: 'paragraph', text: '첫 문단입니다.' },
    { type: 'paragraph', text: '둘째 문단입니다. 첫머리가 빈 줄은 앞 문단에 이어집니다.' },
  ]);
});

test('edge cases: nothing, items alone, a paragraph between items', () => {
  const cases = [
    [[], []],
    [[''], []],
    [['- 하나', '- 둘'], [{ type: 'list', items: ['하나', '둘'] }]],
    [
      ['제목', '- 하나', '가운데 말', '- 둘'],
      [
        { type: 'heading', text: '제목' },
        { type: 'list', items: ['하나'] },
        { type: 'paragraph', text: '가운데 말' },
        { type: 'list', items: ['둘'] },
      ],
    ],
  ];
  for (const [lines, doc] of cases) assert.deepEqual(documentOf(lines), doc, JSON.stringify(lines));
});

test('result lines stay results; the guide is a document that names the research', () => {
  assert.equal(isDocument(['이번 단계 점수 6 / 6']), false);
  assert.equal(isDocument(['전체 점수 231 / 240']), false);
  assert.equal(isDocument(['- 하나']), true);
  assert.equal(isDocument(['a', 'b', 'c', 'd']), true);
  assert.equal(mentionsResearch(['자세한 참고 연구는 함께 들어 있는 RESEARCH_BASIS.md 에 적어 두었습니다.']), true);
  assert.equal(mentionsResearch(['이번 단계 점수 6 / 6']), false);
});
