// The log file kept in the store beside its rows, in pieces of a few hundred
// rows: each piece holds its rows' bytes in the store's order, with their
// sessions and places. A start-up reads these few records, not every row,
// and a row stored grows only the last piece. Pure, no storage.
import { concatBytes } from './log-rows.js';

// A piece takes rows until it holds this many, or this many bytes.
export const PIECE_ROWS = 256;
export const PIECE_BYTES = 64 * 1024;

// Pieces sit under text keys, which a store sorts after every row's number.
export const PIECE_PREFIX = 'file ';

export function pieceKey(number) {
  return PIECE_PREFIX + String(number).padStart(8, '0');
}

// One piece: its number, and for each row its session, its place (`seqs`)
// and where its bytes end in `bytes`.
function piece(number, sessions, seqs, ends, bytes) {
  return { seq: pieceKey(number), number, sessions, seqs, ends, bytes };
}

function wellFormed(p, number, after) {
  if (!p || p.number !== number || p.seq !== pieceKey(number) || !(p.bytes instanceof Uint8Array)) return false;
  const { sessions, seqs, ends } = p;
  if (!Array.isArray(sessions) || !Array.isArray(seqs) || !Array.isArray(ends)) return false;
  const n = sessions.length;
  if (!n || seqs.length !== n || ends.length !== n || ends[n - 1] !== p.bytes.length) return false;
  let seq = after;
  let end = 0;
  for (let i = 0; i < n; i++) {
    if (typeof sessions[i] !== 'string' || !Number.isInteger(seqs[i]) || seqs[i] <= seq) return false;
    if (!Number.isInteger(ends[i]) || ends[i] <= end) return false;
    seq = seqs[i];
    end = ends[i];
  }
  return true;
}

// One piece as read, whole in itself: the last one may be grown.
export function wholePiece(p) {
  return Boolean(p) && Number.isInteger(p.number) && p.number >= 0 && wellFormed(p, p.number, 0);
}

// The pieces as read (in key order), or null when they do not make one file:
// a piece missing, damaged, or written by another version.
export function checkedPieces(values) {
  let after = 0;
  for (let i = 0; i < values.length; i++) {
    if (!wellFormed(values[i], i, after)) return null;
    after = values[i].seqs[values[i].seqs.length - 1];
  }
  return values;
}

// The first and the last row the pieces hold ({session, seq}), or null.
export function firstRow(pieces) {
  return pieces.length ? { session: pieces[0].sessions[0], seq: pieces[0].seqs[0] } : null;
}

export function lastRow(pieces) {
  const p = pieces[pieces.length - 1];
  return p ? { session: p.sessions[p.sessions.length - 1], seq: p.seqs[p.seqs.length - 1] } : null;
}

// The place of the last row the pieces hold, 0 for none.
export function piecesEnd(pieces) {
  const last = lastRow(pieces);
  return last ? last.seq : 0;
}

export function piecesHold(pieces, session) {
  return pieces.some((p) => p.sessions.includes(session));
}

// The store read only after the game had started: what it holds (`pieces`)
// is older than anything of this visit and comes first, then this visit's
// rows (`mine`) it does not have yet.
export function joinLate(mine, pieces) {
  return mine.filter((r) => !piecesHold(pieces, r.session));
}

// The rows the pieces hold, in order: {session, seq, row}.
export function pieceRows(pieces) {
  const rows = [];
  for (const p of pieces) {
    let start = 0;
    p.sessions.forEach((session, i) => {
      rows.push({ session, seq: p.seqs[i], row: p.bytes.subarray(start, p.ends[i]) });
      start = p.ends[i];
    });
  }
  return rows;
}

// Every row's bytes, in order.
export function piecesBytes(pieces) {
  return concatBytes(pieces.map((p) => p.bytes));
}

// The pieces `rows` (stored after the last piece `last`, in order) make:
// `last` grown while it has room, then new ones. Each is made once, however
// many rows it takes; a row larger than a piece's bytes has a piece alone.
function grow(last, rows) {
  const made = [];
  const fresh = (number) => ({ number, sessions: [], seqs: [], ends: [], parts: [], size: 0, grown: false });
  let open = last
    ? { ...fresh(last.number), sessions: last.sessions.slice(), seqs: last.seqs.slice(), ends: last.ends.slice(), parts: [last.bytes], size: last.bytes.length }
    : fresh(0);
  const close = () => {
    if (open.grown) made.push(piece(open.number, open.sessions, open.seqs, open.ends, concatBytes(open.parts)));
  };
  for (const { session, seq, row } of rows) {
    const full = open.sessions.length >= PIECE_ROWS || open.size + row.length > PIECE_BYTES;
    if (open.sessions.length && full) {
      close();
      open = fresh(open.number + 1);
    }
    open.size += row.length;
    open.sessions.push(session);
    open.seqs.push(seq);
    open.ends.push(open.size);
    open.parts.push(row);
    open.grown = true;
  }
  close();
  return made;
}

// The piece that takes the row ({session, seq, row}) stored after the last
// piece `last` (null when there is none yet): `last` grown, or a new piece
// after it once it is full.
export function pieceWith(last, row) {
  return grow(last, [row]).pop();
}

// `pieces` with `rows` (stored after them, in order) joined in; `from` is the
// number of the first piece that changed.
export function piecesWith(pieces, rows) {
  if (!rows.length) return { pieces, from: pieces.length };
  const made = grow(pieces[pieces.length - 1] || null, rows);
  const from = made[0].number;
  return { pieces: pieces.slice(0, from).concat(made), from };
}
