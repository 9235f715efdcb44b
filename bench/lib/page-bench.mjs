// What the browser benchmarks of the built page share: waiting for the static server, the
// frame intervals of a scrolled board, and the order statistics they print.

export async function waitForServer(url) {
  for (let i = 0; i < 100; i++) {
    try {
      if ((await fetch(url)).ok) return;
    } catch {
      // not up yet
    }
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error(`server at ${url} did not start`);
}

// Moves the board's content area down by step pixels every frame and answers the frame
// intervals; a stall shows as a long interval.
export function scrollFrames(page, steps, step) {
  return page.evaluate(
    ([steps, step]) =>
      new Promise((resolve) => {
        const scroller = document.querySelector('[data-testid="board-content"]');
        const times = [];
        let last = null;
        const tick = (now) => {
          if (last !== null) times.push(now - last);
          last = now;
          if (times.length >= steps) return resolve(times);
          scroller.scrollTop += step;
          requestAnimationFrame(tick);
        };
        requestAnimationFrame(tick);
      }),
    [steps, step],
  );
}

export function median(values) {
  const s = [...values].sort((a, b) => a - b);
  const m = Math.floor(s.length / 2);
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
}

export function percentile(values, p) {
  if (values.length === 0) return NaN;
  const s = [...values].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.floor((s.length * p) / 100))];
}

// When the loaded board was first painted, in the page's clock: the first card's title carries
// element timing under the name "mirol-board".
export function boardPaintTime(page) {
  return page.evaluate(
    () =>
      new Promise((resolve) => {
        new PerformanceObserver((list, observer) => {
          const entry = list.getEntries().find((e) => e.identifier === 'mirol-board');
          if (entry) {
            observer.disconnect();
            resolve(entry.renderTime || entry.startTime);
          }
        }).observe({ type: 'element', buffered: true });
      }),
  );
}
