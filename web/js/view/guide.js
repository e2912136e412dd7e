// The guide's text (the game's lines, blank lines between sections) as a
// document: headings, paragraphs and lists. Pure, no DOM.

export const RESEARCH_DOCUMENT = 'RESEARCH_BASIS.md';

const ITEM = /^-\s+/;
// A line that begins with blanks goes on with the item (or paragraph) above it.
const CONTINUATION = /^\s+\S/;

// Dialog lines this long, or this many, are a text to read, not a result.
export function isDocument(lines) {
  return lines.length > 3 || lines.some((l) => ITEM.test(l));
}

// Sections are split at blank lines. A section's first line is its heading
// when items follow it, and so is the first section's one line (the title).
export function documentOf(lines) {
  const sections = [];
  let current = [];
  for (const line of lines) {
    if (line.trim() === '') {
      if (current.length) sections.push(current);
      current = [];
    } else {
      current.push(line);
    }
  }
  if (current.length) sections.push(current);

  const out = [];
  sections.forEach((section, index) => {
    const rest = section.slice(1);
    const hasItems = section.some((l) => ITEM.test(l));
    const headed = (hasItems && !ITEM.test(section[0])) || (index === 0 && section.length === 1);
    if (headed) out.push({ type: 'heading', text: section[0].trim() });
    let list = null;
    for (const line of headed ? rest : section) {
      if (ITEM.test(line)) {
        list = list || { type: 'list', items: [] };
        if (!out.includes(list)) out.push(list);
        list.items.push(line.replace(ITEM, '').trim());
      } else if (CONTINUATION.test(line) && out.length && (list || out[out.length - 1].type === 'paragraph')) {
        const text = line.trim();
        if (list) list.items[list.items.length - 1] += ' ' + text;
        else out[out.length - 1].text += ' ' + text;
      } else {
        list = null;
        out.push({ type: 'paragraph', text: line.trim() });
      }
    }
  });
  return out;
}

export function mentionsResearch(lines) {
  return lines.some((l) => l.includes(RESEARCH_DOCUMENT));
}
