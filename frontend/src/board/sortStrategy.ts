import { rectSortingStrategy, verticalListSortingStrategy, type SortingStrategy } from '@dnd-kit/sortable';

// While a project is dragged its preview follows the pointer; the card or row it came from
// stays where it was (drawn at half opacity), and only the others make room.
export function keepSourceInPlace(strategy: SortingStrategy): SortingStrategy {
  return (args) => (args.index === args.activeIndex ? null : strategy(args));
}

export const cardSorting = keepSourceInPlace(rectSortingStrategy);
export const rowSorting = keepSourceInPlace(verticalListSortingStrategy);
