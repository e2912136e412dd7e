// The caregiver's recordings of the family's facts: for each fact, one of its
// sentence and one of its question, kept in IndexedDB on this device (never
// local storage, never a log), under the fact's question, which the game's
// checks keep unique. They leave the device only in the caregiver's export.
import { indexedDbFactory, settled } from '../log/idb.js';

const DB_NAME = 'hwirodam-voices';
const DB_VERSION = 1;
const RECORDINGS = 'recordings';

// The two recordings a fact may carry.
export const VOICE_PARTS = ['fact', 'question'];

const keyOf = (question, part) => `${part}\n${question}`;

function finished(tx) {
  return new Promise((resolve, reject) => {
    tx.oncomplete = () => resolve();
    tx.onabort = () => reject(tx.error || new Error('transaction aborted'));
    tx.onerror = () => reject(tx.error || new Error('transaction failed'));
  });
}

// A stored record the page wrote: its sound, its type and which fact's it is.
function isRecording(r) {
  return Boolean(r) && typeof r.question === 'string' && VOICE_PARTS.includes(r.part) && r.sound instanceof Blob;
}

class VoiceStore {
  constructor(db) {
    this.db = db;
  }

  // Every recording as { question, part, sound }; others' records are left out.
  async all() {
    const tx = this.db.transaction(RECORDINGS, 'readonly');
    const records = await settled(tx.objectStore(RECORDINGS).getAll());
    return records.filter(isRecording).map(({ question, part, sound }) => ({ question, part, sound }));
  }

  // Puts and deletes in one transaction, so a fact never keeps half its change.
  async change({ put = [], remove = [] }) {
    const tx = this.db.transaction(RECORDINGS, 'readwrite');
    const store = tx.objectStore(RECORDINGS);
    for (const { question, part } of remove) store.delete(keyOf(question, part));
    for (const { question, part, sound } of put) store.put({ question, part, sound }, keyOf(question, part));
    await finished(tx);
  }

  async clear() {
    const tx = this.db.transaction(RECORDINGS, 'readwrite');
    tx.objectStore(RECORDINGS).clear();
    await finished(tx);
  }
}

let opening = null;

// The store, or null where the browser keeps no IndexedDB (or refuses it).
// One change after the other, in the order asked: a clear before an import's puts.
let queue = Promise.resolve();
export function inTurn(step) {
  const next = queue.then(step, step);
  queue = next.catch(() => {});
  return next;
}

export function openVoices(factory = indexedDbFactory()) {
  if (!factory) return Promise.resolve(null);
  if (opening) return opening;
  opening = new Promise((resolve) => {
    let request;
    try {
      request = factory.open(DB_NAME, DB_VERSION);
    } catch (e) {
      resolve(null);
      return;
    }
    request.onupgradeneeded = () => {
      if (!request.result.objectStoreNames.contains(RECORDINGS)) request.result.createObjectStore(RECORDINGS);
    };
    request.onsuccess = () => resolve(new VoiceStore(request.result));
    request.onerror = () => resolve(null);
    request.onblocked = () => resolve(null);
  });
  return opening;
}

// What a fact's recordings become when it is saved: `sounds` says each
// part's recording as it now stands (a Blob, or null for none), kept under
// the fact's question; the old question's are given up when it changed.
export function savedChange(oldQuestion, newQuestion, sounds) {
  const put = [];
  const remove = [];
  for (const part of VOICE_PARTS) {
    const sound = sounds[part];
    if (sound instanceof Blob) put.push({ question: newQuestion, part, sound });
    else remove.push({ question: newQuestion, part });
    if (oldQuestion !== null && oldQuestion !== newQuestion) remove.push({ question: oldQuestion, part });
  }
  return { put, remove };
}
