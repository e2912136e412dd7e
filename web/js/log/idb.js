// What the stores in IndexedDB share: the factory, where the page may reach
// it, and a request as a promise.

// IndexedDB, or null where the browser has none or refuses it.
export function indexedDbFactory() {
  try {
    return typeof indexedDB === 'object' && indexedDB ? indexedDB : null;
  } catch (e) {
    return null;
  }
}

export function settled(request) {
  return new Promise((resolve, reject) => {
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
}
