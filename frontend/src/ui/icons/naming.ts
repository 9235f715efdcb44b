// Catalogue names: the glyph set's PascalCase names split into words.

function splitWords(pascal: string, separator: string): string {
  return pascal
    .replace(/([A-Z]+)([A-Z][a-z])/g, `$1${separator}$2`)
    .replace(/([a-z0-9])([A-Z])/g, `$1${separator}$2`);
}

export function iconValue(pascal: string): string {
  return splitWords(pascal, '-').toLowerCase();
}

export function iconLabel(pascal: string): string {
  return splitWords(pascal, ' ');
}

// Sum of the first UTF-16 code unit of every character of the title.
export function titleSeed(title: string): number {
  let seed = 0;
  for (const ch of title) seed += ch.charCodeAt(0);
  return seed;
}

// Plain code-unit order, independent of the user's locale.
export function compareCodeUnits(a: string, b: string): number {
  return a < b ? -1 : a > b ? 1 : 0;
}
