// The key under which two project paths name the same place, as the back end compares them:
// "~" and "~/..." expanded against the home folder (when known), white space trimmed, trailing
// "/" removed except for "/" itself. Backslashes and letter case are left alone.
export function pathKey(path: string, home = ''): string {
  let expanded = path;
  if (home !== '' && (path === '~' || path.startsWith('~/'))) {
    expanded = path === '~' ? home : home + '/' + path.slice(2);
  }
  const key = expanded.trim();
  if (key === '/') return key;
  return key.replace(/\/+$/, '');
}
