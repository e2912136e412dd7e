// The log file kept in pieces beside the rows: every row byte for byte and in
// order across the pieces' limits, the same pieces whether grown a row at a
// time (as each stored row grows them) or made at once (as a start-up makes
// them whole), damaged pieces told apart, and a late store's rows before this
// visit's.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { concatBytes, logFile } from '../../js/log/log-rows.js';
import {
  PIECE_BYTES,
  PIECE_ROWS,
  checkedPieces,
  firstRow,
  joinLate,
  lastRow,
  pieceKey,
  pieceRows,
  pieceWith,
  piecesBytes,
  piecesEnd,
  piecesHold,
  piecesWith,
  wholePiece,
} from '../../js/log/log-pieces.js';

const enc = (s) => new TextEncoder().encode(s);
const dec = (b) => new TextDecoder('utf-8', { ignoreBOM: true }).decode(b);

const HEADER =
  'game,status,started_at,ended_at,duration_seconds,language,levels_cleared,correct_actions,wrong_actions,hints_used,restarts,score\r\n';
const sessionRow = (i) =>
  `velnor_33_spaced_retrieval,stopped,2025-12-18T10:00:00,2025-12-18T10:0${i % 10}:00,${i},ko,0,${i % 240},0,0,0,${i % 240}\r\n`;

// `count` stored rows from place `from` on, with gaps in the places as a
// store's key generator may leave them; `size` pads each row to about as many bytes.
function storedRows(count, { from = 1, size = 0 } = {}) {
  return Array.from({ length: count }, (_, i) => {
    const text = size ? sessionRow(i).replace('\r\n', `,"${'휘'.repeat(size / 3)}"\r\n`) : sessionRow(i);
    return { session: `s${from + i}`, seq: from + 2 * i, row: enc(text) };
  });
}

// Grown one row at a time, as the store grows them with each row.
function grownOneByOne(rows, pieces = []) {
  const out = pieces.slice();
  for (const r of rows) {
    const next = pieceWith(out[out.length - 1] || null, r);
    out[next.number] = next;
  }
  return out;
}

test('the pieces hold every row byte for byte and in order, the same grown a row at a time or made at once', () => {
  const cases = [
    { name: 'no row', rows: [] },
    { name: 'one row', rows: storedRows(1) },
    { name: 'a piece full to its rows', rows: storedRows(PIECE_ROWS) },
    { name: 'one row over a piece', rows: storedRows(PIECE_ROWS + 1) },
    { name: 'a long history', rows: storedRows(PIECE_ROWS * 3 + 17) },
    { name: 'long rows fill a piece by its bytes', rows: storedRows(40, { size: 3000 }) },
    { name: 'a row longer than a piece has one alone', rows: storedRows(3, { size: PIECE_BYTES + 3000 }) },
  ];
  for (const { name, rows } of cases) {
    const { pieces, from } = piecesWith([], rows);
    assert.equal(from, 0, name);
    assert.strictEqual(checkedPieces(pieces), pieces, `${name}: whole`);
    assert.deepEqual(
      pieceRows(pieces).map((r) => [r.session, r.seq, dec(r.row)]),
      rows.map((r) => [r.session, r.seq, dec(r.row)]),
      `${name}: every row in its place`,
    );
    assert.deepEqual(piecesBytes(pieces), concatBytes(rows.map((r) => r.row)), `${name}: the bytes`);
    assert.deepEqual(grownOneByOne(rows), pieces, `${name}: grown a row at a time`);
    for (const p of pieces) {
      assert.ok(p.sessions.length <= PIECE_ROWS, `${name}: rows in piece ${p.number}`);
      assert.ok(p.bytes.length <= PIECE_BYTES || p.sessions.length === 1, `${name}: bytes in piece ${p.number}`);
      assert.equal(p.seq, pieceKey(p.number), `${name}: the piece's key`);
    }
    assert.equal(piecesEnd(pieces), rows.length ? rows[rows.length - 1].seq : 0, `${name}: the last place`);
    assert.deepEqual(firstRow(pieces), rows.length ? { session: rows[0].session, seq: rows[0].seq } : null, name);
    assert.deepEqual(lastRow(pieces), rows.length ? { session: rows.at(-1).session, seq: rows.at(-1).seq } : null, name);
  }
});

test('rows stored after the pieces join them from the last piece on, leaving the pieces before as they were', () => {
  const before = storedRows(PIECE_ROWS + 10);
  const after = storedRows(PIECE_ROWS, { from: 2 * (PIECE_ROWS + 10) + 1 });
  const old = piecesWith([], before).pieces;
  const { pieces, from } = piecesWith(old, after);
  assert.equal(from, 1, 'the last piece is the first that changes');
  assert.strictEqual(pieces[0], old[0]);
  assert.deepEqual(pieces, piecesWith([], before.concat(after)).pieces, 'as if made at once');
  assert.deepEqual(grownOneByOne(after, old), pieces, 'as if grown a row at a time');
  assert.deepEqual(piecesWith(old, []), { pieces: old, from: old.length }, 'nothing new, nothing changed');
  assert.ok(piecesHold(pieces, before[3].session) && piecesHold(pieces, after.at(-1).session));
  assert.ok(!piecesHold(pieces, 'elsewhere'));
});

test('damaged pieces, or pieces another version wrote, do not make a file', () => {
  const good = () => piecesWith([], storedRows(PIECE_ROWS * 2 + 5)).pieces.map((p) => ({ ...p }));
  const cases = [
    ['a piece missing', (ps) => ps.splice(1, 1)],
    ['the first piece missing', (ps) => ps.shift()],
    ['places going back across pieces', (ps) => (ps[1].seqs = ps[1].seqs.map((s) => s - 1000))],
    ['places going back within a piece', (ps) => (ps[0].seqs = [...ps[0].seqs].reverse())],
    ['bytes cut short', (ps) => (ps[2].bytes = ps[2].bytes.subarray(1))],
    ['bytes as text', (ps) => (ps[0].bytes = dec(ps[0].bytes))],
    ['an empty piece', (ps) => (ps[2] = { ...ps[2], sessions: [], seqs: [], ends: [], bytes: new Uint8Array(0) })],
    ['a session not text', (ps) => (ps[0].sessions = ps[0].sessions.map((s, i) => (i === 3 ? 3 : s)))],
    ['a piece under the wrong key', (ps) => (ps[1].seq = pieceKey(7))],
    ['fewer places than rows', (ps) => (ps[0].seqs = ps[0].seqs.slice(1))],
    ['a piece of another shape', (ps) => (ps[1] = { seq: pieceKey(1), version: 2, text: 'rows' })],
  ];
  assert.ok(checkedPieces(good()), 'the pieces as made');
  assert.deepEqual(checkedPieces([]), [], 'no pieces: an empty file');
  for (const [name, damage] of cases) {
    const pieces = good();
    damage(pieces);
    assert.equal(checkedPieces(pieces), null, name);
  }
  assert.ok(wholePiece(good()[2]), 'the last piece alone, to grow');
  assert.ok(!wholePiece({ ...good()[2], ends: [1] }), 'a damaged last piece is not grown');
});

// The file a tab is left with, as bytes, for the records edge cases.
const mine = (session, text, seq = null, unsaved = seq === null) => ({ session, row: enc(text), seq, unsaved });
const kept = (session, text, seq) => ({ session, row: enc(text), seq });
const R1 = sessionRow(1);
const R2 = sessionRow(2);
const R3 = sessionRow(3);

test("a store that opens after the game started: its rows first, then this visit's it lacks", () => {
  const cases = [
    {
      name: 'two past sessions, one of this visit not yet stored',
      mine: [mine('visit', R3)],
      stored: [kept('a', R1, 1), kept('b', R2, 2)],
      file: HEADER + R1 + R2 + R3,
    },
    {
      name: "this visit's row already in the store is not doubled",
      mine: [mine('visit', R3)],
      stored: [kept('a', R1, 1), kept('visit', R3, 2)],
      file: HEADER + R1 + R3,
    },
    { name: 'an empty store leaves the visit as it was', mine: [mine('visit', R3)], stored: [], file: HEADER + R3 },
    { name: 'nothing of this visit yet', mine: [], stored: [kept('a', R1, 1)], file: HEADER + R1 },
  ];
  for (const c of cases) {
    const pieces = piecesWith([], c.stored).pieces;
    const rows = joinLate(c.mine, pieces);
    const file = dec(logFile(enc(HEADER), [{ row: piecesBytes(pieces) }, ...rows]));
    assert.equal(file, c.file, c.name);
    for (const r of rows) assert.equal(r.unsaved, r.seq === null, `${c.name}: ${r.session} to be stored exactly when it is not`);
  }
});
