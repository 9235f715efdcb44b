import type { Project } from '../bridge';

// What the board hands the editor at the click: the stored project (null for a new one) and
// the revision of the configuration it was read from.
export interface EditorOpening {
  project: Project | null;
  revision: string;
  // The category a new project starts in: the one the board shows.
  categoryId?: string | null;
}
