// The answers kept in pieces beside their rows, as the session log's are, in
// the file's present columns, and the pieces' bytes copied as Blobs: the download is the header and
// every stored row in the store's order, read from the copies, else from the
// pieces, and pieces or copies missing, damaged or behind the rows (a page
// of before them stored some) are made anew from the rows.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { openGame, sharedRig } from './game.mjs';

const rig = sharedRig();
// More rows than a piece holds (256), so that the file spans pieces.
const ROWS = 300;

// Runs in the page: answers through the page's own path, then each case's
// harm to the store, then the download's bytes against the stored rows.
async function downloadAfter(harm, rows) {
  const { answerWritten, answersFile } = await import('./js/store/answer-store.js');
  for (let i = 0; i < rows; i++) {
    const row = `2025-03-01T10:00:00,2025-03-01T10:00:0${i % 10},1,${1 + (i % 12)},filler,built_in,"질문, ${i}",답,1,,${900 + i},pieces-test,,\r\n`;
    if (!(await answerWritten('pieces-test', i + 1, row))) throw new Error('not stored');
  }
  const db = await new Promise((resolve, reject) => {
    const open = indexedDB.open('hwirodam-answers');
    open.onsuccess = () => resolve(open.result);
    open.onerror = () => reject(open.error);
  });
  const request = (r) =>
    new Promise((resolve, reject) => {
      r.onsuccess = () => resolve(r.result);
      r.onerror = () => reject(r.error);
    });
  const store = (mode) => db.transaction('rows', mode).objectStore('rows');
  const pieceKeys = () => IDBKeyRange.bound('file ', 'file \uffff');
  const copyKeys = () => IDBKeyRange.bound('blob ', 'blob \uffff');
  const piecesBefore = (await request(store('readonly').getAll(pieceKeys()))).length;
  const copiesBefore = (await request(store('readonly').getAll(copyKeys()))).length;
  if (harm.includes('pieces deleted')) await request(store('readwrite').delete(pieceKeys()));
  if (harm.includes('copies deleted')) await request(store('readwrite').delete(copyKeys()));
  if (harm === 'a piece damaged, and a copy') {
    const first = await request(store('readonly').get('file 00000000'));
    await request(store('readwrite').put({ ...first, bytes: 'not bytes' }));
    const copy = await request(store('readonly').get('blob 00000001'));
    await request(store('readwrite').put({ ...copy, from: 7 }));
  }
  if (harm === 'a row the pieces lack') {
    const row = '2025-03-02T10:00:00,2025-03-02T10:00:01,2,1,target,built_in,질문,답,0,3,1200,older-page,,\r\n';
    await request(store('readwrite').add({ answer: 'older-page#1', row: new TextEncoder().encode(row) }));
  }
  const rowsStored = (await request(store('readonly').getAll(IDBKeyRange.upperBound(Infinity)))).map((r) =>
    new TextDecoder().decode(r.row),
  );
  const once = await answersFile();
  const file = new TextDecoder().decode(await once.blob.arrayBuffer());
  // Read again: the pieces made anew on the first reading serve the second.
  await new Promise((r) => setTimeout(r, 200));
  const second = await answersFile();
  const again = new TextDecoder().decode(await second.blob.arrayBuffer());
  const piecesAfter = (await request(store('readonly').getAll(pieceKeys()))).length;
  const copiesAfter = (await request(store('readonly').getAll(copyKeys()))).length;
  db.close();
  const expected = Module.hwirodamSession.answersHeader() + rowsStored.join('');
  return { expected, file, again, skipped: [once.skipped, second.skipped], piecesBefore, copiesBefore, piecesAfter, copiesAfter };
}

// Full pieces are copied sixteen to a copy; the last ones each on its own.
function copies(pieces) {
  const grouped = 16 * Math.floor((pieces - 1) / 16);
  return grouped / 16 + (pieces - grouped);
}

test('a long history: full pieces joined sixteen to a copy, and the download whole', async () => {
  const { context, page, problems } = await openGame(rig);
  try {
    // 18 pieces of 256 rows and a few more: one copy of sixteen, then two.
    const seen = await page.evaluate(([fn, rows]) => eval(`(${fn})`)('nothing', rows), [downloadAfter.toString(), 17 * 256 + 40]);
    assert.equal(seen.piecesBefore, 18);
    assert.equal(seen.copiesBefore, 3);
    assert.equal(seen.file, seen.expected);
    assert.equal(seen.again, seen.expected);
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});

test('the answers download is every stored row, read from its pieces, whole again after harm', async () => {
  // Each case: the harm, and whether the pieces are made anew by the download
  // (the copies alone serve it while they hold every row).
  const cases = [
    ['nothing', false],
    ['pieces deleted', false],
    ['pieces deleted and copies deleted', true],
    ['copies deleted', false],
    ['a piece damaged, and a copy', true],
    ['a row the pieces lack', true],
  ];
  for (const [harm, remade] of cases) {
    const { context, page, problems } = await openGame(rig);
    try {
      const seen = await page.evaluate(([fn, harm, rows]) => eval(`(${fn})`)(harm, rows), [downloadAfter.toString(), harm, ROWS]);
      assert.ok(seen.piecesBefore >= 2, `${harm}: the rows span pieces (${seen.piecesBefore})`);
      assert.equal(seen.copiesBefore, copies(seen.piecesBefore), `${harm}: a copy of each piece`);
      assert.equal(seen.file, seen.expected, `${harm}: the download`);
      assert.equal(seen.again, seen.expected, `${harm}: the download read again`);
      assert.deepEqual(seen.skipped, [0, 0], `${harm}: no record left out`);
      if (remade) {
        assert.ok(seen.piecesAfter >= 2, `${harm}: the pieces made anew (${seen.piecesAfter})`);
        assert.equal(seen.copiesAfter, copies(seen.piecesAfter), `${harm}: the copies made anew`);
      }
      assert.deepEqual(problems, []);
    } finally {
      await context.close();
    }
  }
});
