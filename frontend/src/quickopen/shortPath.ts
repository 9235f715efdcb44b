import { shortenHome, USUAL_HOMES } from '../ui';

// A path short enough for one line: the home folder as "~", and only the last folders of a
// deep path.
export function shortPath(path: string, keep = 3): string {
  const rest = shortenHome(path, USUAL_HOMES);
  const separator = rest.includes('\\') && !rest.includes('/') ? '\\' : '/';
  const parts = rest.split(separator);
  if (parts.length <= keep + 1) return rest;
  return [parts[0], '…', ...parts.slice(-keep)].join(separator);
}
