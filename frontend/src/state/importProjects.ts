import { errorText, type Category, type Project } from '../bridge';

// The part of the application state an import needs.
export interface ProjectImporter {
  readonly config: { categories: Category[] };
  importProjectBatch(projects: Project[]): Promise<number>;
}

// The back end refuses a project whose category does not exist (any more).
const CATEGORY_NOT_FOUND = 'project category not found';
const ATTEMPTS = 3;

// A category deleted meanwhile (by an agent, say) leaves the project uncategorised instead of
// failing the whole import.
function withExistingCategories(projects: Project[], categoryIds: Set<string>): Project[] {
  return projects.map((p) => (p.categoryId && !categoryIds.has(p.categoryId) ? { ...p, categoryId: null } : p));
}

// Imports many projects in one change (dropped folders, discovered repositories). A category
// that vanished between the choice and the write is read against the newest configuration and
// the import tried again, a few times at most while agents keep deleting. Answers the number of
// projects added; a failure is passed on for the caller's own message.
export async function importProjects(
  store: ProjectImporter,
  projects: Project[],
): Promise<number> {
  for (let attempt = 1; ; attempt++) {
    const categories = new Set(store.config.categories.map((c) => c.id));
    try {
      return await store.importProjectBatch(withExistingCategories(projects, categories));
    } catch (error) {
      // The store has reloaded the configuration before passing the failure on.
      if (attempt >= ATTEMPTS || !errorText(error).includes(CATEGORY_NOT_FOUND)) throw error;
    }
  }
}
