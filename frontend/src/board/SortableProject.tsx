import { useSortable } from '@dnd-kit/sortable';
import { CSS } from '@dnd-kit/utilities';
import type { ReactNode } from 'react';

// A card or row that can be picked up as a whole and dropped on other projects or on a
// category row. There is no keyboard reordering, so the keyboard attributes are left off.
export function SortableProject({ id, className, children }: { id: string; className?: string; children: ReactNode }) {
  const { setNodeRef, listeners, transform, transition, isDragging } = useSortable({ id, data: { type: 'project' } });
  return (
    <div
      ref={setNodeRef}
      {...listeners}
      className={className}
      data-sortable-project={id}
      data-dragging={isDragging ? 'true' : undefined}
      style={{ transform: CSS.Translate.toString(transform), transition, opacity: isDragging ? 0.5 : undefined }}
    >
      {children}
    </div>
  );
}
