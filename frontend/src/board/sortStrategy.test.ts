import { rectSortingStrategy } from '@dnd-kit/sortable';
import { describe, expect, it } from 'vitest';
import { cardSorting } from './sortStrategy';

const rect = (left: number) => ({ left, top: 0, width: 100, height: 100, right: left + 100, bottom: 100 });
const rects = [rect(0), rect(120), rect(240)];

describe('sorting while a project is dragged', () => {
  // The first of three cards is held over the third.
  const at = (index: number) => ({ rects, activeNodeRect: rects[0], activeIndex: 0, overIndex: 2, index });

  it('leaves the dragged card in place and moves the others as the plain strategy does', () => {
    expect(cardSorting(at(0))).toBeNull();
    expect(rectSortingStrategy(at(0))).not.toBeNull();
    for (const index of [1, 2]) {
      expect(cardSorting(at(index))).toEqual(rectSortingStrategy(at(index)));
      expect(cardSorting(at(index))?.x).not.toBe(0);
    }
  });
});
