// The family's photos as the page keeps them: each the game's kept PNG in
// base64, under the name the facts' text gives it, in this browser's
// IndexedDB on this device (local storage is too small for pictures and
// holds the texts). They leave the device only in the caregiver's export.
import { indexedDbFactory, settled } from '../log/idb.js';

export const PHOTO_DB = 'hwirodam-photos';
// Local storage's word to other tabs that the photos the facts' text names are kept.
export const PHOTOS_KEPT_KEY = 'hwirodam-family-photos';
const STORE = 'photos';

let opening = null;

function database() {
  if (opening) return opening;
  const factory = indexedDbFactory();
  if (!factory) return Promise.resolve(null);
  opening = new Promise((resolve) => {
    let request;
    try {
      request = factory.open(PHOTO_DB, 1);
    } catch (e) {
      resolve(null);
      return;
    }
    request.onupgradeneeded = () => {
      if (!request.result.objectStoreNames.contains(STORE)) request.result.createObjectStore(STORE);
    };
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => resolve(null);
    request.onblocked = () => resolve(null);
  });
  return opening;
}

// Every kept photo, {name: base64}; empty where the browser keeps none.
export async function loadPhotos() {
  const db = await database();
  if (!db) return {};
  try {
    const tx = db.transaction(STORE, 'readonly');
    const store = tx.objectStore(STORE);
    const [names, values] = await Promise.all([settled(store.getAllKeys()), settled(store.getAll())]);
    const out = {};
    names.forEach((name, i) => {
      if (typeof name === 'string' && typeof values[i] === 'string') out[name] = values[i];
    });
    return out;
  } catch (e) {
    return {};
  }
}

// A photo the game could not read is kept under this mark, never let go.
export const ASIDE = '.damaged';

// `added` kept and every photo not in `names` let go (those kept aside
// stay), in one transaction. False when the browser refused (no store, storage full).
export async function keepPhotos(added, names) {
  const db = await database();
  if (!db) return false;
  try {
    const tx = db.transaction(STORE, 'readwrite');
    const store = tx.objectStore(STORE);
    const done = new Promise((resolve) => {
      tx.oncomplete = () => resolve(true);
      tx.onerror = () => resolve(false);
      tx.onabort = () => resolve(false);
    });
    for (const [name, png] of Object.entries(added)) store.put(png, name);
    const held = await settled(store.getAllKeys());
    for (const name of held) if (!names.includes(name) && !String(name).endsWith(ASIDE)) store.delete(name);
    return await done;
  } catch (e) {
    return false;
  }
}
