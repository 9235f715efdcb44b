// A search as the words a person typed, lower-cased: the board's filter and the palette's
// ranking both take every word on its own, in any order.
export function searchWords(search: string): string[] {
  return search.toLowerCase().split(/\s+/).filter((word) => word !== '');
}
