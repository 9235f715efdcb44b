// What the editor-typing benchmarks of the preview and the window share: the board behind the
// editor, the text typed, and the page-side probe that times each key to its frame.

export const TEXT = 'typing into the editor, 36 letters.!';

export function boardOf(count, folder = '/home/dev/code') {
  const categories = Array.from({ length: 8 }, (_, i) => ({ id: `c${i}`, name: `Category ${i}` }));
  const projects = Array.from({ length: count }, (_, i) => ({
    id: `p${i}`,
    title: `project-${i}`,
    description: i % 3 === 0 ? '' : `Service ${i} with a description long enough to wrap`,
    path: `${folder}/project-${i}`,
    url: i % 4 === 0 ? `http://localhost:${3000 + (i % 100)}` : '',
    icon: i % 5 === 0 ? 'terminal' : null,
    iconColor: i % 2 === 0 ? 'blue' : null,
    editorId: null,
    categoryId: i % 9 === 0 ? null : `c${i % 8}`,
    presets: [
      { id: `s${i}a`, name: 'Start', command: './start.sh' },
      { id: `s${i}b`, name: 'Test', command: 'npm test' },
    ],
    defaultPresetId: `s${i}a`,
  }));
  return { projects, categories };
}

// Run in the page: every key press's time from its event to the end of the next frame is
// pushed onto window.__typing.
export const TYPING_PROBE = `(() => {
  window.__typing = [];
  document.addEventListener('keydown', (event) => {
    const start = event.timeStamp;
    requestAnimationFrame(() => {
      const channel = new MessageChannel();
      channel.port1.onmessage = () => window.__typing.push(performance.now() - start);
      channel.port2.postMessage(0);
    });
  }, true);
  return 'ok';
})()`;
