import { rectSortingStrategy, SortableContext, verticalListSortingStrategy } from '@dnd-kit/sortable';
import { useMemo } from 'react';
import type { Project } from '../bridge';
import type { Translate } from '../i18n';
import type { ViewMode } from './BoardHeader';
import { NoProjects, NoSearchResults } from './EmptyState';
import { ProjectCard } from './ProjectCard';
import { LIST_COLUMNS, ProjectRow } from './ProjectRow';
import { SortableProject } from './SortableProject';
import type { ProjectActions } from './useProjectActions';

export function ProjectList({
  t,
  mode,
  search,
  projects,
  drawn,
  actions,
  onEdit,
  onCreate,
}: {
  t: Translate;
  mode: ViewMode;
  search: string;
  // Every shown project; only the first `drawn` are put on the page so far.
  projects: Project[];
  drawn: number;
  actions: ProjectActions;
  onEdit: (project: Project) => void;
  onCreate: () => void;
}) {
  const ids = useMemo(() => projects.map((p) => p.id), [projects]);
  if (projects.length === 0) {
    return search !== '' ? <NoSearchResults t={t} /> : <NoProjects t={t} onCreate={onCreate} />;
  }
  const visible = projects.slice(0, drawn);
  if (mode === 'card') {
    return (
      <SortableContext items={ids} strategy={rectSortingStrategy}>
        <div className="grid grid-cols-1 gap-4 md:grid-cols-2 xl:grid-cols-3">
          {visible.map((project, index) => (
            <SortableProject key={project.id} id={project.id}>
              <ProjectCard project={project} t={t} actions={actions} onEdit={onEdit} timing={index === 0} />
            </SortableProject>
          ))}
        </div>
      </SortableContext>
    );
  }
  return (
    <div role="table" className="overflow-hidden rounded-2xl border border-line bg-card">
      <div
        role="row"
        className="grid h-10 items-center gap-3 border-b border-line px-4 text-xs font-medium text-fg-muted"
        style={{ gridTemplateColumns: LIST_COLUMNS }}
      >
        <div role="columnheader">{t('projects')}</div>
        <div role="columnheader">{t('path')}</div>
        <div role="columnheader" className="text-right">
          {t('actions')}
        </div>
        <div role="columnheader" />
      </div>
      <SortableContext items={ids} strategy={verticalListSortingStrategy}>
        {visible.map((project, index) => (
          <SortableProject key={project.id} id={project.id} className="[&:last-child>[role=row]]:border-b-0">
            <ProjectRow project={project} t={t} actions={actions} onEdit={onEdit} timing={index === 0} />
          </SortableProject>
        ))}
      </SortableContext>
    </div>
  );
}
