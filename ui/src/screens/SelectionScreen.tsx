import { useCallback, useMemo, useState } from 'react';
import { ExportDialog } from '../export/ExportDialog';
import { t, tPlural } from '../i18n';
import { folderName } from '../session/helpers';
import { LEVELS } from '../session/levels';
import type { Photo } from '../session/types';
import { api } from '../session/api';
import type { SessionModel } from '../session/useSession';
import { MaximizeButton } from '../widgets/MaximizeButton';
import { IconBack, IconPalette, IconSend, IconTv } from '../widgets/icons';
import { DetailView } from './selection/DetailView';
import { PhotoGrid } from './selection/PhotoGrid';
import { countByFilter, filterPhotos, type FilterId } from './selection/selectionModel';
import './selection/selection.css';

export interface SelectionScreenProps {
  seance: SessionModel;
  onHome: () => void;
  onTheme: () => void;
}

interface Chip {
  id: FilterId;
  label: string;
  color: string;
}

const chips = (): Chip[] => [
  { id: 'all', label: t('sel.all'), color: 'var(--t)' },
  ...LEVELS.map((l) => ({ id: l.id, label: t(l.labelKey), color: l.color })),
  { id: 'none', label: t('level.none'), color: 'var(--m)' },
];

/** The review screen: every photo of the session as a grid filtered by level, and the way to export. */
export function SelectionScreen({ seance, onHome, onTheme }: SelectionScreenProps) {
  const { photos, marks } = seance;
  const [filter, setFilter] = useState<FilterId>('all');
  const [exportOpen, setExportOpen] = useState(false);
  const [detail, setDetail] = useState<{ name: string; list: Photo[] } | null>(null);

  // Announced photos are pushed onto the same list: its length is part of what is shown.
  const count = photos.length;
  /* eslint-disable react-hooks/exhaustive-deps -- `count` stands for the in-place growth of `photos` */
  const counts = useMemo(() => countByFilter(photos, marks), [photos, count, marks]);
  const shown = useMemo(() => filterPhotos(photos, marks, filter), [photos, count, marks, filter]);
  /* eslint-enable react-hooks/exhaustive-deps */

  // The detail list is the filtered list as it was when the tile was opened.
  const onOpen = useCallback((photo: Photo) => setDetail({ name: photo.name, list: shown }), [shown]);

  // A detail photo that left the list shows no detail view.
  const detailPhoto = detail ? photos.find((p) => p.name === detail.name) : undefined;

  const closeTv = () => {
    api.closeTv().catch(() => {});
  };

  return (
    <div className="shell" data-screen="selection">
      {/* The grid stays mounted under the detail view, so closing it finds the grid as it was. */}
      <div className="sel-under" inert={detailPhoto !== undefined} aria-hidden={detailPhoto !== undefined || undefined}>
      <header className="topbar" data-drag-region="">
        <div className="sel-title">
          <button type="button" className="icon-btn" aria-label={t('sel.back')} title={t('sel.back')} onClick={onHome}>
            <IconBack />
          </button>
          <div className="sel-heading">
            <h2>{folderName(seance.folder)}</h2>
            <small>
              {tPlural('count.photos', counts.all)} · {tPlural('count.rated', counts.all - counts.none)}
            </small>
          </div>
        </div>
        <div className="topbar-actions">
          <button type="button" className="icon-btn" aria-label={t('common.changeTheme')} title={t('common.changeTheme')} onClick={onTheme}>
            <IconPalette />
          </button>
          <button type="button" className="btn" title={t('sel.closeTvTitle')} onClick={closeTv}>
            <IconTv size={18} />
            {t('sel.closeTv')}
          </button>
          <button type="button" className="btn btn-accent" onClick={() => setExportOpen(true)}>
            <IconSend />
            {t('sel.toLightroom')}
          </button>
          <MaximizeButton />
        </div>
      </header>
      <div className="sel-filters" role="group">
        {chips().map((chip) => (
          <button
            key={chip.id}
            type="button"
            className={filter === chip.id ? 'pill sel-chip active' : 'pill sel-chip'}
            aria-pressed={filter === chip.id}
            data-filter={chip.id}
            onClick={() => setFilter(chip.id)}
          >
            <span className="sel-dot" style={{ background: chip.color }} />
            {chip.label}
            <span className="sel-chip-count">{counts[chip.id]}</span>
          </button>
        ))}
        <small className="sel-tip">{t('sel.tip', { a: t('level.none'), b: t('level.peut') })}</small>
      </div>
      {shown.length === 0 ? (
        <main className="placeholder sel-empty">
          <p className="muted">{photos.length === 0 ? t('sel.emptyFolder') : t('sel.emptyFilter')}</p>
        </main>
      ) : (
        <PhotoGrid photos={shown} marks={marks} onOpen={onOpen} />
      )}
      </div>
      {detail && detailPhoto && (
        <DetailView
          photo={detailPhoto}
          list={detail.list}
          marks={marks}
          saveError={seance.saveError}
          knownEmails={seance.knownEmails}
          onGo={(p) => setDetail({ name: p.name, list: detail.list })}
          onLevel={(p, level) => seance.setLevel(p.name, level)}
          onComment={(p, comment) => seance.setComment(p.name, comment)}
          onEmails={(p, emails) => seance.setEmails(p.name, emails)}
          onSocial={(p, social) => seance.setSocial(p.name, social)}
          onClose={() => setDetail(null)}
        />
      )}
      {exportOpen && <ExportDialog seance={seance} onClose={() => setExportOpen(false)} />}
    </div>
  );
}
