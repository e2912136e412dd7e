// The session log as rows: the game's CSV file cut into its records byte for
// byte, and the rules that join the rows several tabs keep without losing or
// doubling one. Pure, no DOM.

const QUOTE = 0x22;
const CR = 0x0d;
const LF = 0x0a;
const CRLF = new Uint8Array([CR, LF]);

export function concatBytes(parts) {
  let size = 0;
  for (const p of parts) size += p.length;
  const out = new Uint8Array(size);
  let at = 0;
  for (const p of parts) {
    out.set(p, at);
    at += p.length;
  }
  return out;
}

// Where the record starting at `from` ends: just after its line ending, or
// -1 when the bytes stop before one. A line break inside a quoted field
// belongs to its record.
export function recordEnd(bytes, from) {
  let quoted = false;
  for (let i = from; i < bytes.length; i++) {
    const b = bytes[i];
    if (b === QUOTE) {
      // A doubled quote inside a field toggles twice and leaves it quoted.
      quoted = !quoted;
    } else if (!quoted && (b === LF || (b === CR && bytes[i + 1] !== LF))) {
      return i + 1;
    }
  }
  return -1;
}

// The records of a CSV file, each with its own line ending, as the bytes they
// are. A last record without a line ending comes back as it is.
export function splitRecords(bytes) {
  const records = [];
  let start = 0;
  while (start < bytes.length) {
    const end = recordEnd(bytes, start);
    if (end < 0) break;
    records.push(bytes.subarray(start, end));
    start = end;
  }
  if (start < bytes.length) records.push(bytes.subarray(start));
  return records;
}

function blank(record) {
  return record.every((b) => b === CR || b === LF);
}

// The rows of a log kept the old way, the whole file in one record: its
// header dropped, each row named by its place in that file, so that taking
// it over again adds nothing twice. A cut-off last row gets its line ending,
// or the next row would run into it.
export function migratedRows(fileBytes) {
  const records = splitRecords(fileBytes);
  return records
    .slice(1)
    .map((row, index) => ({ index, row }))
    .filter(({ row }) => !blank(row))
    .map(({ index, row }) => {
      const last = row[row.length - 1];
      const ended = last === LF || last === CR;
      return { session: `migrated:${index}`, row: ended ? row.slice() : concatBytes([row, CRLF]) };
    });
}

// The file the game appends to: its header, then every row in order.
export function logFile(header, rows) {
  if (!rows.length) return new Uint8Array(0);
  return concatBytes([header, ...rows.map((r) => r.row)]);
}

// Joins what this tab holds with what the store holds. `mine` are the tab's
// rows in its file's order ({session, row, seq, unsaved}: seq is the store's
// key, null while the row is not stored; unsaved marks one still to be
// stored). `stored` are the store's rows in its order ({session, row, seq}).
//
// The tab's rows keep their places, so its file only ever grows; rows of
// other tabs follow, in the store's order. A row the tab knew stored but the
// store no longer has was lost with the store: it stays, kept only here.
// Where the store holds another version of one of the tab's rows (a tab taken
// over while it hung ends the session later than the tab that took it over
// wrote), the store's version is the one: `replaced` names those rows.
export function mergeRows(mine, stored) {
  const inStore = new Map();
  for (const r of stored) if (!inStore.has(r.session)) inStore.set(r.session, r);
  const known = new Set(mine.map((r) => r.session));
  const lost = [];
  const replaced = [];
  const rows = mine.map((r) => {
    const s = inStore.get(r.session);
    if (s && !sameBytes(s.row, r.row)) {
      replaced.push(r.session);
      return { ...r, row: s.row, seq: s.seq, unsaved: false };
    }
    if (s) return { ...r, seq: s.seq, unsaved: false };
    if (r.seq !== null && r.seq !== undefined) {
      lost.push(r);
      return { ...r, seq: null, unsaved: false };
    }
    return r;
  });
  const added = [];
  for (const s of inStore.values()) {
    if (known.has(s.session)) continue;
    added.push({ session: s.session, row: s.row, seq: s.seq, unsaved: false });
  }
  return { rows: rows.concat(added), added, lost, replaced };
}

function sameBytes(a, b) {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
  return true;
}

// The rows the store took after the last one a tab has read, joined into what
// it holds (`bySession`: each of its sessions to its entry). A row of its own
// the store has gets the store's place; the others are new to the tab, in the
// store's order; `replaced` names the tab's rows the store holds in another
// version, which then take the stored one. Nothing here can say a row was
// lost: only a full read can.
export function newerRows(bySession, newer) {
  const placed = [];
  const added = [];
  const replaced = [];
  for (const s of newer) {
    const mine = bySession.get(s.session);
    if (mine) {
      placed.push({ session: s.session, seq: s.seq, row: s.row });
      if (!sameBytes(mine.row, s.row)) replaced.push(s.session);
    } else {
      added.push({ session: s.session, row: s.row, seq: s.seq, unsaved: false });
    }
  }
  return { placed, added, replaced };
}
