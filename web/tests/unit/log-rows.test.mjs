// The log as rows: cut byte for byte into records, the game's new rows told
// from the header it writes with a new file, the old whole-file log taken
// over once however often, and the rows of several tabs joined without a row
// lost or doubled.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { logFile, mergeRows, migratedRows, newerRows, splitRecords } from '../../js/log/log-rows.js';

const enc = (s) => new TextEncoder().encode(s);
const dec = (b) => new TextDecoder('utf-8', { ignoreBOM: true }).decode(b);

const HEADER =
  'game,status,started_at,ended_at,duration_seconds,language,levels_cleared,correct_actions,wrong_actions,hints_used,restarts,score\r\n';
const row = (status, started, correct) =>
  `velnor_33_spaced_retrieval,${status},${started},${started},0,ko,0,${correct},0,0,0,${correct}\r\n`;
const R1 = row('stopped', '2025-12-18T10:00:00', 3);
const R2 = row('completed', '2025-12-18T11:00:00', 230);
const R3 = row('stopped', '2025-12-18T12:00:00', 0);

test('records are cut at line ends outside quotes, and join back to the same bytes', () => {
  const cases = [
    ['empty', '', []],
    ['rows ended by CR LF', HEADER + R1 + R2, [HEADER, R1, R2]],
    ['a quoted field holding CR LF and doubled quotes', 'a,"x\r\ny ""z""",b\r\nc\r\n', ['a,"x\r\ny ""z""",b\r\n', 'c\r\n']],
    ['a last row without its line end', R1 + 'velnor,stopped', [R1, 'velnor,stopped']],
    ['lone LF and lone CR end rows too', 'a\nb\rc\r\n', ['a\n', 'b\r', 'c\r\n']],
    ['Korean text stays whole', '휘로담,"단계, 1"\r\n', ['휘로담,"단계, 1"\r\n']],
  ];
  for (const [name, text, expected] of cases) {
    const bytes = enc(text);
    const records = splitRecords(bytes);
    assert.deepEqual(records.map(dec), expected, name);
    const joined = new Uint8Array(records.reduce((n, r) => n + r.length, 0));
    let at = 0;
    for (const r of records) {
      joined.set(r, at);
      at += r.length;
    }
    assert.deepEqual(joined, bytes, `${name}: byte for byte`);
  }
});

test('the old whole-file log: its rows, named by their place, a cut-off last row mended', () => {
  const cases = [
    ['empty', '', []],
    ['header only', HEADER, []],
    ['three rows', HEADER + R1 + R2 + R3, [R1, R2, R3]],
    ['a cut-off last row', HEADER + R1 + 'velnor_33_spaced_retrieval,stopped', [R1, 'velnor_33_spaced_retrieval,stopped\r\n']],
    ['a blank line between', HEADER + R1 + '\r\n' + R2, [R1, R2]],
  ];
  for (const [name, text, expected] of cases) {
    const rows = migratedRows(enc(text));
    assert.deepEqual(rows.map((r) => dec(r.row)), expected, name);
    assert.equal(new Set(rows.map((r) => r.session)).size, rows.length, `${name}: one name per row`);
  }
  // The old file only grew: taken over again later, its first rows have the
  // same names, so the store takes only the new one.
  const before = migratedRows(enc(HEADER + R1 + R2)).map((r) => r.session);
  const after = migratedRows(enc(HEADER + R1 + R2 + R3)).map((r) => r.session);
  assert.deepEqual(after.slice(0, 2), before);
  assert.ok(!before.includes(after[2]));
});

test('the file is the header and then every row, and nothing without rows', () => {
  const header = enc(HEADER);
  assert.equal(logFile(header, []).length, 0);
  assert.equal(dec(logFile(header, [{ row: enc(R1) }, { row: enc(R2) }])), HEADER + R1 + R2);
});

// Tab rows and store rows by session name; the row bytes follow the name.
const r = (session, seq = null, unsaved = false) => ({ session, row: enc(`${session}\r\n`), seq, unsaved });

test("joining this tab's rows with the store's: none lost, none twice, this tab's file only grows", () => {
  const cases = [
    { name: 'nothing anywhere', mine: [], stored: [], rows: ['-'], added: [], lost: [] },
    {
      name: 'as loaded',
      mine: [r('a', 1), r('b', 2)],
      stored: [r('a', 1), r('b', 2)],
      rows: ['a:1', 'b:2'],
      added: [],
      lost: [],
    },
    {
      name: 'another tab stored two rows',
      mine: [r('a', 1)],
      stored: [r('a', 1), r('x', 2), r('y', 3)],
      rows: ['a:1', 'x:2', 'y:3'],
      added: ['x', 'y'],
      lost: [],
    },
    {
      name: 'my row still being stored',
      mine: [r('a', 1), r('m', null, true)],
      stored: [r('a', 1)],
      rows: ['a:1', 'm:unsaved'],
      added: [],
      lost: [],
    },
    {
      name: 'my row stored before its answer came back',
      mine: [r('a', 1), r('m', null, true)],
      stored: [r('a', 1), r('m', 2)],
      rows: ['a:1', 'm:2'],
      added: [],
      lost: [],
    },
    {
      name: 'rows of two tabs interleaved in the store',
      mine: [r('a', 1), r('c', 3)],
      stored: [r('a', 1), r('b', 2), r('c', 3), r('d', 4)],
      rows: ['a:1', 'c:3', 'b:2', 'd:4'],
      added: ['b', 'd'],
      lost: [],
    },
    {
      name: 'the store cleared',
      mine: [r('a', 1), r('b', 2)],
      stored: [],
      rows: ['a:memory', 'b:memory'],
      added: [],
      lost: ['a', 'b'],
    },
    {
      name: 'the store cleared, then a new row stored in it',
      mine: [r('a', 1), r('n', null, true)],
      stored: [r('n', 1)],
      rows: ['a:memory', 'n:1'],
      added: [],
      lost: ['a'],
    },
    {
      name: 'a session the store holds twice is taken once',
      mine: [],
      stored: [r('a', 1), r('a', 2)],
      rows: ['a:1'],
      added: ['a'],
      lost: [],
    },
  ];
  const shape = (x) => `${x.session}:${x.seq !== null ? x.seq : x.unsaved ? 'unsaved' : 'memory'}`;
  for (const c of cases) {
    const out = mergeRows(c.mine, c.stored);
    assert.deepEqual(out.rows.length ? out.rows.map(shape) : ['-'], c.rows, c.name);
    assert.deepEqual(out.added.map((x) => x.session), c.added, `${c.name}: added`);
    assert.deepEqual(out.lost.map((x) => x.session), c.lost, `${c.name}: lost`);
    // This tab's rows keep their places at the head of the file.
    assert.deepEqual(out.rows.slice(0, c.mine.length).map((x) => x.session), c.mine.map((x) => x.session), c.name);
    assert.deepEqual(
      out.rows.map((x) => dec(x.row)),
      out.rows.map((x) => `${x.session}\r\n`),
      `${c.name}: each row keeps its bytes`,
    );
    assert.equal(new Set(out.rows.map((x) => x.session)).size, out.rows.length, `${c.name}: no session twice`);
  }
});

test("the store's newer rows: a tab's own rows get their places, the others join in the store's order", () => {
  const entry = (session, seq) => ({ session, row: enc(R1), seq, unsaved: seq === null });
  const cases = [
    ['nothing new', [entry('a', 1)], [], [], [], []],
    ['its own row stored', [entry('a', 1), entry('b', null)], [{ session: 'b', row: enc(R1), seq: 2 }], [{ session: 'b', seq: 2 }], [], []],
    [
      'its own row stored first by another tab, in another version',
      [entry('a', 1), entry('b', null)],
      [{ session: 'b', row: enc(R2), seq: 2 }],
      [{ session: 'b', seq: 2 }],
      [],
      ['b'],
    ],
    [
      "another tab's rows around its own",
      [entry('a', 1), entry('b', null)],
      [
        { session: 'x', row: enc(R2), seq: 2 },
        { session: 'b', row: enc(R1), seq: 3 },
        { session: 'y', row: enc(R3), seq: 4 },
      ],
      [{ session: 'b', seq: 3 }],
      ['x', 'y'],
      [],
    ],
  ];
  for (const [name, mine, newer, placed, added, replaced] of cases) {
    const result = newerRows(new Map(mine.map((r) => [r.session, r])), newer);
    assert.deepEqual(result.placed.map(({ session, seq }) => ({ session, seq })), placed, name);
    assert.deepEqual(result.replaced, replaced, name);
    assert.deepEqual(result.added.map((r) => r.session), added, name);
    for (const r of result.added) assert.equal(r.unsaved, false, `${name}: ${r.session} is stored`);
  }
});

// The file a tab is left with, as bytes, for the records edge cases.
const fileOf = (rows) => dec(logFile(enc(HEADER), rows));
const mine = (session, text, seq = null, unsaved = seq === null) => ({ session, row: enc(text), seq, unsaved });
const kept = (session, text, seq) => ({ session, row: enc(text), seq });

test('a row the store holds in another version is replaced by the stored one, in its place', () => {
  // The tab taken over while it hung ended session "s" at 12:05; the tab
  // that took over had already stored it ended at 12:03, from its checkpoint.
  const late = 'velnor_33_spaced_retrieval,stopped,2025-12-18T12:00:00,2025-12-18T12:05:00,300,ko,0,2,0,0,0,2\r\n';
  const early = 'velnor_33_spaced_retrieval,stopped,2025-12-18T12:00:00,2025-12-18T12:03:00,180,ko,0,2,0,0,0,2\r\n';
  const { rows, added, lost, replaced } = mergeRows(
    [mine('a', R1, 1), mine('s', late, 2, false), mine('c', R3)],
    [kept('a', R1, 1), kept('s', early, 2)],
  );
  assert.equal(fileOf(rows), HEADER + R1 + early + R3);
  assert.deepEqual(replaced, ['s']);
  assert.deepEqual(added, []);
  assert.deepEqual(lost, []);
  // The same bytes: nothing replaced.
  assert.deepEqual(mergeRows([mine('a', R1, 1)], [kept('a', R1, 1)]).replaced, []);
});
