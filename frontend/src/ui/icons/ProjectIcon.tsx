import { memo } from 'react';
import { resolveIconBackground, resolveIconEntry, type IconSource } from './resolve';
import { useIconCatalog } from './useIconCatalog';

export const ProjectIcon = memo(function ProjectIcon({
  project,
  size,
}: {
  project: IconSource;
  size: number;
}) {
  const catalog = useIconCatalog();
  const entry = catalog ? resolveIconEntry(catalog, project) : undefined;
  const Glyph = entry?.Icon;
  return (
    <div
      className="flex shrink-0 items-center justify-center rounded-xl text-white"
      style={{ width: size, height: size, background: resolveIconBackground(project) }}
      data-icon={entry?.value}
      aria-hidden="true"
    >
      {Glyph ? <Glyph size={Math.round(size * 0.5)} strokeWidth={2} /> : null}
    </div>
  );
});
