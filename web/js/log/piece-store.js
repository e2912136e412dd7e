// A store's rows kept beside them as a file in pieces (log-pieces.js): the
// pieces grown in each row's own transaction, and read back in a few records
// however many rows there are. Both the session log and the answers keep
// theirs so; each record names its row by a unique field (`by`, with an
// index of that name).
import { settled } from './idb.js';
import { PIECE_PREFIX, checkedPieces, firstRow, lastRow, pieceWith, piecesEnd, piecesWith, wholePiece } from './log-pieces.js';

// Rows have numbers for keys; the file's pieces have text keys, which sort
// after. (Made when asked: a browser may lack IndexedDB altogether.)
export const ROW_KEYS = () => IDBKeyRange.upperBound(Infinity);
export const PIECE_KEYS = () => IDBKeyRange.bound(PIECE_PREFIX, PIECE_PREFIX + '\uffff');
// Pieces read at once: a long history never holds the page long.
const PIECES_READ = 16;
const ROWS_READ = 5000;

function finished(tx) {
  return new Promise((resolve, reject) => {
    tx.oncomplete = () => resolve();
    tx.onabort = () => reject(tx.error || new Error('transaction aborted'));
  });
}

// The key of the last record in `range` of `store`, or null; one request.
function lastKey(store, range) {
  return settled(store.openKeyCursor(range, 'prev')).then((cursor) => (cursor ? cursor.key : null));
}

// Grows the file's pieces by the row just stored at `seq`, in the row's own
// transaction (plain callbacks: some engines end a transaction before a
// promise's turn), and only when they hold every row before it. Pieces that
// do not (a page of before them stored rows, or they are damaged) stay as
// they are until they are read and made whole again.
// `grown` is handed each piece written, in the same transaction.
export function growPieces(store, name, row, seq, grown = () => {}) {
  const last = store.openCursor(PIECE_KEYS(), 'prev');
  last.onsuccess = () => {
    const piece = last.result ? last.result.value : null;
    if (piece && !wholePiece(piece)) return;
    const end = piece ? lastRow([piece]).seq : 0;
    const grow = () => {
      const next = pieceWith(piece, { session: name, seq, row });
      store.put(next);
      grown(next);
    };
    if (end >= seq) return;
    if (end + 1 === seq) {
      grow();
      return;
    }
    // A row between the pieces' end and this one is one they lack.
    const between = store.openKeyCursor(IDBKeyRange.bound(end, seq, true, true));
    between.onsuccess = () => {
      if (!between.result) grow();
    };
  };
}

// The pieces in key order: their keys first, then a few pieces a request,
// all asked at once in one transaction, each answer taken in its own short
// turn, so a long history never holds the page long nor waits on each read.
async function readAllPieces(db, rows) {
  const store = db.transaction(rows, 'readonly').objectStore(rows);
  const keys = await settled(store.getAllKeys(PIECE_KEYS()));
  if (!keys.length) return [];
  const reads = db.transaction(rows, 'readonly').objectStore(rows);
  const asked = [];
  for (let i = 0; i < keys.length; i += PIECES_READ) {
    const last = keys[Math.min(i + PIECES_READ, keys.length) - 1];
    asked.push(settled(reads.getAll(IDBKeyRange.bound(keys[i], last))));
  }
  return (await Promise.all(asked)).flat();
}

function rowRecords(records, by) {
  return records
    .filter((r) => r && typeof r[by] === 'string' && r.row instanceof Uint8Array)
    .map((r) => ({ session: r[by], row: r.row, seq: r.seq }));
}

// Writes `pieces` as the file's pieces, in place of what is there, when the
// store still ends with their last row; a row stored meanwhile leaves them
// to the next reading.
export async function savePieces(db, rows, pieces) {
  const tx = db.transaction(rows, 'readwrite');
  const store = tx.objectStore(rows);
  const done = finished(tx);
  const end = store.openKeyCursor(ROW_KEYS(), 'prev');
  end.onsuccess = () => {
    const key = end.result ? end.result.key : 0;
    if (key !== piecesEnd(pieces)) return;
    store.delete(PIECE_KEYS());
    for (const p of pieces) store.put(p);
  };
  await done;
}

// Every row as the file's pieces, in a few reads: the pieces and the last
// row's place, then the rows the pieces lack, if any (stored by a page of
// before them), or every row when the pieces are missing, damaged or not
// this store's. Pieces made anew are written back after the answer.
// `records` takes the rows as read and gives {session, row, seq} of those of
// the right type (by default, those that name their row by `by`).
export async function storedPieces(db, { rows, by, records = (list) => rowRecords(list, by) }) {
  const [values, end] = await Promise.all([
    readAllPieces(db, rows),
    lastKey(db.transaction(rows, 'readonly').objectStore(rows), ROW_KEYS()),
  ]);
  let pieces = checkedPieces(values);
  if (pieces && pieces.length) {
    // The first and the last row where the pieces say: the same store.
    const ends = [firstRow(pieces), lastRow(pieces)];
    const index = db.transaction(rows, 'readonly').objectStore(rows).index(by);
    const places = await Promise.all(ends.map((r) => settled(index.getKey(r.session))));
    if (places.some((seq, i) => seq !== ends[i].seq)) pieces = null;
  }
  if (pieces && piecesEnd(pieces) === (end === null ? 0 : end)) return pieces;
  const behind = pieces !== null && end !== null && piecesEnd(pieces) < end;
  const missing = [];
  let after = behind ? piecesEnd(pieces) : 0;
  for (;;) {
    const some = await settled(
      db.transaction(rows, 'readonly').objectStore(rows).getAll(IDBKeyRange.bound(after, Infinity, true), ROWS_READ),
    );
    missing.push(...records(some));
    if (some.length < ROWS_READ) break;
    after = some[some.length - 1].seq;
  }
  const whole = piecesWith(behind ? pieces : [], missing);
  savePieces(db, rows, whole.pieces).catch(() => {});
  return whole.pieces;
}
