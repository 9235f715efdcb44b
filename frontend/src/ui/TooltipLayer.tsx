import { useEffect, useLayoutEffect, useRef, useState } from 'react';
import { createPortal } from 'react-dom';

const SHOW_DELAY_MS = 450;
const GAP = 6;
const MARGIN = 8;

interface Tip {
  text: string;
  anchor: DOMRect;
}

function overflowing(element: HTMLElement): boolean {
  return element.scrollWidth > element.clientWidth + 1;
}

// What the pointer is over that has something to say: a control's label (its title, taken over
// here), or the whole text of one that is cut short.
function tipFor(target: EventTarget | null): { element: HTMLElement; text: string } | null {
  if (!(target instanceof Element)) return null;
  const titled = target.closest<HTMLElement>('[title], [data-tip]');
  if (titled) {
    const title = titled.getAttribute('title');
    if (title !== null) {
      // The window's own tooltip would show as well, above everything and wrapped after a
      // character or two of Chinese: the label moves to an attribute only this layer reads.
      titled.removeAttribute('title');
      if (title !== '') titled.dataset.tip = title;
      if (title !== '' && !titled.hasAttribute('aria-label') && !titled.textContent?.trim()) {
        titled.setAttribute('aria-label', title);
      }
    }
    const text = titled.dataset.tip ?? '';
    if (text !== '') return { element: titled, text };
  }
  const cut = target.closest<HTMLElement>('.truncate');
  if (cut && overflowing(cut)) {
    const text = cut.textContent?.trim() ?? '';
    if (text !== '') return { element: cut, text };
  }
  return null;
}

// One tooltip for the whole page, drawn by the page: it keeps short labels on one line in any
// language, goes away with any press, key, scroll or wheel (so it never stays over a dialog or
// menu that opens), and names the full text of a title that is cut short.
export function TooltipLayer() {
  const [tip, setTip] = useState<Tip | null>(null);
  useEffect(() => {
    let current: HTMLElement | null = null;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const hide = () => {
      clearTimeout(timer);
      current = null;
      setTip(null);
    };
    const onOver = (event: PointerEvent) => {
      if (event.pointerType === 'touch') return;
      const found = tipFor(event.target);
      if (found?.element === current) return;
      hide();
      if (!found) return;
      current = found.element;
      timer = setTimeout(() => {
        if (current === found.element && found.element.isConnected) {
          setTip({ text: found.text, anchor: found.element.getBoundingClientRect() });
        }
      }, SHOW_DELAY_MS);
    };
    const options = { capture: true, passive: true } as const;
    document.addEventListener('pointerover', onOver, options);
    document.addEventListener('pointerdown', hide, options);
    document.addEventListener('keydown', hide, options);
    document.addEventListener('wheel', hide, options);
    document.addEventListener('scroll', hide, options);
    document.documentElement.addEventListener('pointerleave', hide);
    window.addEventListener('blur', hide);
    return () => {
      clearTimeout(timer);
      document.removeEventListener('pointerover', onOver, options);
      document.removeEventListener('pointerdown', hide, options);
      document.removeEventListener('keydown', hide, options);
      document.removeEventListener('wheel', hide, options);
      document.removeEventListener('scroll', hide, options);
      document.documentElement.removeEventListener('pointerleave', hide);
      window.removeEventListener('blur', hide);
    };
  }, []);
  return tip ? createPortal(<TipBox tip={tip} />, document.body) : null;
}

function TipBox({ tip }: { tip: Tip }) {
  const ref = useRef<HTMLDivElement>(null);
  const [position, setPosition] = useState<{ left: number; top: number } | null>(null);
  useLayoutEffect(() => {
    const box = ref.current?.getBoundingClientRect();
    if (!box) return;
    const { anchor } = tip;
    const below = anchor.bottom + GAP + box.height <= window.innerHeight - MARGIN;
    const top = below ? anchor.bottom + GAP : Math.max(MARGIN, anchor.top - GAP - box.height);
    const centred = anchor.left + anchor.width / 2 - box.width / 2;
    const left = Math.min(Math.max(MARGIN, centred), window.innerWidth - MARGIN - box.width);
    setPosition({ left, top });
  }, [tip]);
  return (
    <div
      ref={ref}
      role="tooltip"
      data-testid="tooltip"
      style={{ left: position?.left ?? 0, top: position?.top ?? 0, visibility: position ? 'visible' : 'hidden' }}
      className="pointer-events-none fixed z-[70] w-max max-w-[22rem] rounded-md bg-neutral-900 px-2 py-1 text-xs leading-5 break-words text-white shadow-md dark:bg-neutral-100 dark:text-neutral-900"
    >
      {tip.text}
    </div>
  );
}
