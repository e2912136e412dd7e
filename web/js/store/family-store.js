// The family's facts as the page keeps them: the very text of the facts file
// the game's own store writes (its format and version, the caregiver's
// number as a salted hash), in this browser's local storage on this device.
// Nothing of it goes to the session log or anywhere else. Pure apart from the
// storage handed in.

export const FAMILY_KEY = 'hwirodam-family';
// A stored text the game could not read is kept here, never dropped.
export const FAMILY_DAMAGED_KEY = 'hwirodam-family-damaged';

export function loadFamilyText(storage) {
  try {
    return storage.getItem(FAMILY_KEY) || '';
  } catch (e) {
    return '';
  }
}

// False when the browser refused it (storage full or switched off).
export function saveFamilyText(storage, text) {
  try {
    if (text) storage.setItem(FAMILY_KEY, text);
    else storage.removeItem(FAMILY_KEY);
    return true;
  } catch (e) {
    return false;
  }
}

// Keeps a damaged text beside the others already kept, once each.
export function keepDamagedText(storage, text) {
  try {
    let kept = [];
    try {
      const read = JSON.parse(storage.getItem(FAMILY_DAMAGED_KEY) || '[]');
      if (Array.isArray(read)) kept = read.filter((t) => typeof t === 'string');
    } catch (e) {
      // a damaged list of damaged texts starts again
    }
    if (!kept.includes(text)) kept.push(text);
    storage.setItem(FAMILY_DAMAGED_KEY, JSON.stringify(kept));
    return true;
  } catch (e) {
    return false;
  }
}
