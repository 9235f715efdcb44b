import { FolderX } from 'lucide-react';
import { useFolderMissing } from '../state';

// A quiet mark beside a project's path when its folder is gone; nothing while it exists or
// while the answer is still on its way.
export function MissingFolderMark({ path, label }: { path: string; label: string }) {
  const missing = useFolderMissing(path);
  if (!missing) return null;
  return (
    <span
      data-missing-folder=""
      title={label}
      className="inline-flex shrink-0 items-center gap-1 rounded-md bg-muted px-1.5 text-[11px] leading-[18px] font-medium text-fg-muted"
    >
      <FolderX size={12} aria-hidden="true" />
      {label}
    </span>
  );
}
