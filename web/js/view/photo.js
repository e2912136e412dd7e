// A photo the caregiver chose for a fact, read as the game reads one: the
// size before anything is read, JPEG, PNG and WebP told by their first bytes,
// decoded by the browser (turned as the camera marked it), scaled to fit
// 512 by 512 and made a PNG, which the game keeps as it is.
export const MAX_PHOTO_BYTES = 20 * 1024 * 1024;
export const PHOTO_MAX_SIDE = 512;

// The kind a file's first bytes say, or '' for anything else (SVG, text, BMP).
export function photoKind(bytes) {
  const b = bytes;
  if (b.length >= 3 && b[0] === 0xff && b[1] === 0xd8 && b[2] === 0xff) return 'jpeg';
  if (b.length >= 8 && [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a].every((v, i) => b[i] === v)) return 'png';
  const ascii = (from, to) => String.fromCharCode(...b.slice(from, to));
  if (b.length >= 12 && ascii(0, 4) === 'RIFF' && ascii(8, 12) === 'WEBP') return 'webp';
  return '';
}

// The side lengths that fit `w` by `h` within the kept size, never larger.
export function fittedSize(w, h) {
  const scale = Math.min(1, PHOTO_MAX_SIDE / Math.max(w, h));
  return { w: Math.max(1, Math.round(w * scale)), h: Math.max(1, Math.round(h * scale)) };
}

export function toBase64(bytes) {
  let text = '';
  for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(text);
}

// {png: base64} for a file, or {problem: the catalogue key of what is wrong}.
export async function photoFromFile(file) {
  if (!file.size) return { problem: 'photo_empty' };
  if (file.size > MAX_PHOTO_BYTES) return { problem: 'photo_too_big' };
  let head;
  try {
    head = new Uint8Array(await file.slice(0, 16).arrayBuffer());
  } catch (e) {
    return { problem: 'photo_broken' };
  }
  if (!photoKind(head)) return { problem: 'photo_not_an_image' };
  let bitmap;
  try {
    bitmap = await createImageBitmap(file, { imageOrientation: 'from-image' });
  } catch (e) {
    // An older engine without the option turns it as its own default does.
    try {
      bitmap = await createImageBitmap(file);
    } catch (again) {
      return { problem: 'photo_broken' };
    }
  }
  try {
    if (!bitmap.width || !bitmap.height) return { problem: 'photo_broken' };
    const size = fittedSize(bitmap.width, bitmap.height);
    const canvas = document.createElement('canvas');
    canvas.width = size.w;
    canvas.height = size.h;
    const context = canvas.getContext('2d');
    context.imageSmoothingQuality = 'high';
    context.drawImage(bitmap, 0, 0, size.w, size.h);
    const blob = await new Promise((resolve) => canvas.toBlob(resolve, 'image/png'));
    if (!blob) return { problem: 'photo_broken' };
    return { png: toBase64(new Uint8Array(await blob.arrayBuffer())) };
  } finally {
    bitmap.close();
  }
}
