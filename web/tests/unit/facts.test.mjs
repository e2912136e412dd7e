// Each fact's figures folded from a fixture history of answers, the change
// line only after three missed first askings in a row, and the sessions of
// each of the last twelve weeks.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { FACT_TEXTS, answerRowNow, checkedSummary, dayNumber, emptySummary, factList, factParts, foldAnswer, missedInARow, today, weekText, weeklyCounts } from '../../js/store/facts.js';
import { inertCell, inertCellValue } from '../../js/log/sessions.js';

const MEDICINE = '약은 언제 드시나요?';
const NAME = '손자 이름은, "막내"?';

// One answer row as the game writes it.
function row({ day, kind = 'target', facts = 'built_in', question = MEDICINE, correct, gap = kind === 'target' ? 0 : null }) {
  const q = /[",]/.test(question) ? `"${question.replace(/"/g, '""')}"` : question;
  return `2026-${day}T10:00:00,2026-${day}T10:01:00,1,1,${kind},${facts},${q},답,${correct ? 1 : 0},${gap ?? ''},800\r\n`;
}

function fold(history) {
  const summary = emptySummary();
  for (const [session, r] of history) foldAnswer(summary, session, row(r));
  return summary;
}

test("each fact's figures from a history of answers", () => {
  const summary = fold([
    ['s1', { day: '12-01', correct: true, gap: 0 }],
    ['s1', { day: '12-01', correct: true, gap: 2 }],
    ['s1', { day: '12-01', kind: 'filler', question: '사과는 무슨 색?', correct: false }],
    ['s2', { day: '12-02', correct: false, gap: 0 }],
    ['s2', { day: '12-02', correct: true, gap: 1 }],
    ['s2', { day: '12-02', correct: false, gap: 4 }],
    ['s2', { day: '12-02', facts: 'family', question: NAME, correct: true, gap: 3 }],
    ['s3', { day: '12-05', correct: true, gap: 0 }],
  ]);
  assert.equal(summary.answers, 8);
  const facts = factList(summary);
  assert.deepEqual(
    facts.map((f) => [f.question, f.facts, f.asked, f.sessions, f.rightFirsts, f.longestRightGap, f.lastAsked]),
    [
      [MEDICINE, 'built_in', 6, 3, 2, 2, '2026-12-05T10:01:00'],
      [NAME, 'family', 1, 1, 1, 3, '2026-12-02T10:01:00'],
    ],
  );
  assert.deepEqual(factParts(facts[0]), ['6번 중 4번 맞히셨어요', '회차 첫 질문 3번 중 2번 맞힘', '마지막 2026년 12월 5일']);
  assert.equal(factParts(fold([['s1', { day: '12-01', correct: false, gap: 5 }]]).facts[`built_in|${MEDICINE}`])[0], '1번 중 0번 맞히셨어요');
  // A fact kept from before right answers were counted: counted from now on.
  const kept = fold([['s1', { day: '12-01', correct: true, gap: 0 }]]);
  const old = kept.facts[`built_in|${MEDICINE}`];
  delete old.right;
  delete old.rightOf;
  foldAnswer(kept, 's2', row({ day: '12-02', correct: false, gap: 0 }));
  assert.equal(factParts(old)[0], '1번 중 0번 맞히셨어요');
  // No count of questions between askings: it means nothing to a caregiver.
  assert.ok(factParts(facts[0]).every((p) => !p.includes('문항')));
  // Rows that are not the game's answers change nothing.
  const odd = emptySummary();
  foldAnswer(odd, 's1', 'a,b,c\r\n');
  foldAnswer(odd, 's1', '');
  assert.deepEqual(odd, emptySummary());
});

test('the change line: after three missed first askings in a row, not after two', () => {
  const cases = [
    // Each letter one session's first asking: 1 right, 0 missed.
    ['two missed', '00', false],
    ['three missed', '000', true],
    ['right, then three missed', '1000', true],
    ['three missed, then right', '0001', false],
    ['missed twice, right, missed twice', '00100', false],
    ['a second asking right does not mend the first', '000', true],
  ];
  for (const [name, firsts, shown] of cases) {
    const history = [];
    [...firsts].forEach((c, i) => {
      history.push([`s${i}`, { day: `12-${String(i + 1).padStart(2, '0')}`, correct: c === '1', gap: 0 }]);
      // A later asking in the same session, answered right.
      history.push([`s${i}`, { day: `12-${String(i + 1).padStart(2, '0')}`, correct: true, gap: 2 }]);
    });
    const [fact] = factList(fold(history));
    assert.equal(fact.sessions, firsts.length, name);
    assert.equal(fact.rightFirsts, [...firsts].filter((c) => c === '1').length, name);
    assert.equal(missedInARow(fact), shown, name);
  }
  assert.equal(FACT_TEXTS.change, '최근 세 번 연속 첫 질문을 놓치셨어요. 내용을 함께 다시 익히거나 담당 선생님과 상의해 보세요.');
});

test('sessions in each of the last twelve weeks, the newest ending today', () => {
  const last = dayNumber('2026-12-18');
  const days = new Map([
    [last, 2],
    [last - 6, 1],
    [last - 7, 3],
    [last - 83, 1],
    [last - 84, 5],
    [last + 1, 9],
  ]);
  const weeks = weeklyCounts(days, last);
  assert.equal(weeks.length, 12);
  assert.deepEqual(weeks.map((w) => w.count), [1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 3]);
  assert.equal(weeks[11].from, last - 6);
  assert.equal(weekText(weeks[11].from), '12월 12일부터');
  assert.equal(weekText(weeks[0].from), '9월 26일부터');
  assert.equal(today(new Date(2026, 11, 18, 23, 59)), last);
  assert.equal(dayNumber('not a date'), null);
});

test('sessions are told apart by their ids when two tabs interleave their rows', () => {
  const rows = [];
  for (let i = 0; i < 10; i++) rows.push([i % 2 ? 'b' : 'a', { day: '12-01', correct: i % 2 === 0, gap: 1 }]);
  const fact = fold(rows).facts[`built_in|${MEDICINE}`];
  assert.equal(fact.asked, 10);
  assert.equal(fact.sessions, 2);
  assert.equal(fact.rightFirsts, 1);
});

test("a formula written inert reads back as the caregiver's text, in both columns' rows", () => {
  const present = (question) =>
    `2026-12-01T10:00:00,2026-12-01T10:01:00,1,1,target,family,${question},답,1,0,800,${'a'.repeat(32)},,\r\n`;
  const summary = emptySummary();
  foldAnswer(summary, 'a', present("'=HYPERLINK(1)"));
  foldAnswer(summary, 'b', row({ day: '12-02', facts: 'family', question: "'=HYPERLINK(1)", correct: true }));
  assert.deepEqual(Object.keys(summary.facts), ['family|=HYPERLINK(1)']);
  assert.equal(summary.facts['family|=HYPERLINK(1)'].sessions, 2);
  // A row of neither shape changes nothing.
  foldAnswer(summary, 'c', present('x').replace(',,\r\n', ',,,\r\n'));
  assert.equal(summary.answers, 2);
});

test('a stored row of the previous columns is written in the present ones for the download', () => {
  const old = '2026-12-01T10:00:00,2026-12-01T10:01:00,1,1,target,family,=1+2,"저녁, 7시",1,0,800\r\n';
  assert.equal(
    answerRowNow(old, 'f'.repeat(32)),
    `2026-12-01T10:00:00,2026-12-01T10:01:00,1,1,target,family,'=1+2,"저녁, 7시",1,0,800,${'f'.repeat(32)},,\r\n`,
  );
  const now = `2026-12-01T10:00:00,2026-12-01T10:01:00,1,1,filler,built_in,사과?,빨강,1,,800,${'a'.repeat(32)},,\r\n`;
  assert.equal(answerRowNow(now, 'b'), now, 'a present row as it is');
  assert.equal(answerRowNow('a,b,c\r\n', 'b'), null);
  assert.equal(answerRowNow('', 'b'), null);
});

test('cells are made inert and read back exactly', () => {
  const cases = [
    ['=1+1', "'=1+1"], ['+82 10', "'+82 10"], ['-3', "'-3"], ['@x', "'@x"], ['\tx', "'\tx"], ['\rx', "'\rx"],
    ["'=x", "''=x"], ["'x", "'x"], ['x=1', 'x=1'], ['', ''], ["'", "'"],
  ];
  for (const [text, cell] of cases) {
    assert.equal(inertCell(text), cell, text);
    assert.equal(inertCellValue(cell), text, cell);
  }
});

test('a stored summary whose records are of the wrong type: those left out and counted, never "undefined"', () => {
  const good = fold([['s1', { day: '12-01', correct: true, gap: 2 }]]);
  const key = `built_in|${MEDICINE}`;
  const cases = [
    ['nothing stored', undefined, 0, 0],
    ['as folded', good, 1, 0],
    ['a fact whose count is text', { ...good, facts: { ...good.facts, x: { ...good.facts[key], asked: '3' } } }, 1, 1],
    ['a fact that is a number', { ...good, facts: { ...good.facts, y: 7 } }, 1, 1],
    ['a fact under another key', { answers: 1, facts: { other: good.facts[key] } }, 0, 1],
    ['a fact without its question', { answers: 1, facts: { [key]: { ...good.facts[key], question: undefined } } }, 0, 1],
    ['not an object', 'tampered', 0, 1],
    ['answers as text', { answers: 'many', facts: {} }, 0, 1],
  ];
  for (const [what, stored, facts, skipped] of cases) {
    const checked = checkedSummary(stored);
    assert.equal(Object.keys(checked.summary.facts).length, facts, what);
    assert.equal(checked.skipped, skipped, what);
    for (const fact of factList(checked.summary)) {
      for (const part of factParts(fact)) assert.doesNotMatch(part, /undefined|NaN/, what);
    }
  }
});
