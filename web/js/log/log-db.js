// The session log in IndexedDB: one record per row, only ever added, so tabs
// never write over each other's rows. A unique index on the session keeps any
// session from being stored twice, whoever tries and however often. Beside
// the rows, under text keys, the file they make in pieces (log-pieces.js),
// grown in each row's own transaction.
import { indexedDbFactory, settled } from './idb.js';
import { migratedRows } from './log-rows.js';
import { ROW_KEYS, growPieces, storedPieces } from './piece-store.js';

const DB_NAME = 'hwirodam-log';
const DB_VERSION = 1;
const ROWS = 'rows';
const BY_SESSION = 'session';

// The log kept the old way: the whole directory in IDBFS, whose database is
// named after its mount point and holds each file under its path.
const OLD_DB_NAME = '/session_logs';
const OLD_STORE = 'FILE_DATA';

function finished(tx) {
  return new Promise((resolve, reject) => {
    tx.oncomplete = () => resolve();
    tx.onabort = () => reject(tx.error || new Error('transaction aborted'));
  });
}

function isConstraint(error) {
  return Boolean(error) && error.name === 'ConstraintError';
}

// Records of the wrong type (changed by hand, another program's) are left
// out of every read and counted once each, by their place.
const skipped = new Set();

export function skippedRecords() {
  return skipped.size;
}

function rowRecords(records) {
  return records
    .filter((r) => {
      const ok = r && typeof r.session === 'string' && r.row instanceof Uint8Array && typeof r.seq === 'number';
      if (!ok && r && typeof r.seq === 'number') skipped.add(r.seq);
      return ok;
    })
    .map((r) => ({ session: r.session, row: r.row, seq: r.seq }));
}

class LogDb {
  constructor(db) {
    this.db = db;
  }

  // Every row, in the order the store took them.
  async all() {
    const tx = this.db.transaction(ROWS, 'readonly');
    return rowRecords(await settled(tx.objectStore(ROWS).getAll(ROW_KEYS())));
  }

  // The rows stored after `seq`, in order: what a tab that has read up to
  // there has not seen yet.
  async since(seq) {
    const tx = this.db.transaction(ROWS, 'readonly');
    return rowRecords(await settled(tx.objectStore(ROWS).getAll(IDBKeyRange.bound(seq, Infinity, true))));
  }

  // Every row as the file's pieces, in a few reads (piece-store.js).
  pieces() {
    return storedPieces(this.db, { rows: ROWS, by: BY_SESSION, records: rowRecords });
  }

  // Where each of `sessions` is stored, null for one the store lacks.
  async placesOf(sessions) {
    const tx = this.db.transaction(ROWS, 'readonly');
    const index = tx.objectStore(ROWS).index(BY_SESSION);
    const places = await Promise.all(sessions.map((s) => settled(index.getKey(s))));
    return places.map((seq) => (seq === undefined ? null : seq));
  }

  // Stores one session's row; a session stored already keeps its first row.
  // Resolves to the row's place in the store once it is written to disk.
  async add(session, row) {
    const tx = this.db.transaction(ROWS, 'readwrite', { durability: 'strict' });
    const store = tx.objectStore(ROWS);
    const done = finished(tx);
    let seq = null;
    const request = store.add({ session, row });
    request.onsuccess = () => {
      seq = request.result;
      growPieces(store, session, row, seq);
    };
    request.onerror = (event) => {
      if (!isConstraint(request.error)) return;
      // Stored before (by this tab before a crash, or by another): not an error.
      event.preventDefault();
      event.stopPropagation();
      const again = store.index(BY_SESSION).getKey(session);
      again.onsuccess = () => {
        seq = again.result;
      };
    };
    await done;
    return seq;
  }

  // The old log's rows, added once however often this runs: each row is
  // named by its place in the old file. The old database is left as it is,
  // so a tab of the old page still open loses nothing it writes there.
  async migrate(oldFile) {
    const rows = migratedRows(oldFile);
    if (!rows.length) return 0;
    const tx = this.db.transaction(ROWS, 'readwrite', { durability: 'strict' });
    const store = tx.objectStore(ROWS);
    const done = finished(tx);
    let added = 0;
    for (const { session, row } of rows) {
      const request = store.add({ session, row });
      request.onsuccess = () => {
        added += 1;
      };
      request.onerror = (event) => {
        if (isConstraint(request.error)) {
          event.preventDefault();
          event.stopPropagation();
        }
      };
    }
    await done;
    return added;
  }

  close() {
    try {
      this.db.close();
    } catch (e) {
      // closed already
    }
  }
}

// Opens the store; `gone` is called when the browser takes it away while
// open (its data cleared, or the database deleted). Null without IndexedDB.
export async function openLogDb({ gone = () => {} } = {}) {
  const idb = indexedDbFactory();
  if (!idb) return null;
  let request;
  try {
    request = idb.open(DB_NAME, DB_VERSION);
  } catch (e) {
    return null;
  }
  request.onupgradeneeded = () => {
    const db = request.result;
    if (!db.objectStoreNames.contains(ROWS)) {
      const rows = db.createObjectStore(ROWS, { keyPath: 'seq', autoIncrement: true });
      rows.createIndex(BY_SESSION, 'session', { unique: true });
    }
  };
  let db;
  try {
    db = await settled(request);
  } catch (e) {
    return null;
  }
  db.onclose = () => gone('closed');
  db.onversionchange = () => {
    db.close();
    gone('versionchange');
  };
  return new LogDb(db);
}

// The old whole-file log, or null. Never creates the old database.
export async function readOldLog(path) {
  const idb = indexedDbFactory();
  if (!idb) return null;
  let request;
  try {
    request = idb.open(OLD_DB_NAME);
  } catch (e) {
    return null;
  }
  request.onupgradeneeded = (event) => {
    // No such database: opening would create one, so call it off.
    if (event.oldVersion === 0) request.transaction.abort();
  };
  let db;
  try {
    db = await settled(request);
  } catch (e) {
    return null;
  }
  try {
    if (!db.objectStoreNames.contains(OLD_STORE)) return null;
    const entry = await settled(db.transaction(OLD_STORE, 'readonly').objectStore(OLD_STORE).get(path));
    const contents = entry && entry.contents;
    if (contents instanceof Uint8Array) return contents;
    if (contents && typeof contents.length === 'number') return Uint8Array.from(contents);
    return null;
  } catch (e) {
    return null;
  } finally {
    db.close();
  }
}
