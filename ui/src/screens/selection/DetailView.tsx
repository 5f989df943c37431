import { useEffect, useMemo } from 'react';
import { t } from '../../i18n';
import { markOf } from '../../session/helpers';
import { LEVELS, nextLevel } from '../../session/levels';
import type { Mark, Photo } from '../../session/types';
import { PeopleEditor } from '../../people/PeopleEditor';
import { MaximizeButton } from '../../widgets/MaximizeButton';
import { SidePanel } from '../../widgets/SidePanel';
import { IconBack, IconForward, IconGrid } from '../../widgets/icons';
import { useStagePicture } from '../../picture/useStagePicture';
import { ScaledPicture } from '../../picture/ScaledPicture';
import { decodeScreenPicture } from '../../picture/screenPicture';
import { sendTvShow, tvShowFor } from '../../tv/tvShow';
import { ratingKeyAction, useShortcuts } from '../shortcuts';
import { DetailStrip } from './DetailStrip';

export interface DetailViewProps {
  /** The photo to show: it comes up, with everything said about it, once its picture is decoded. */
  photo: Photo;
  list: readonly Photo[];
  marks: Readonly<Record<string, Mark>>;
  saveError: string | null;
  knownEmails: readonly string[];
  onGo: (photo: Photo) => void;
  /** The setters name the photo they are for: the one on the stage, which may not be `photo` yet. */
  onLevel: (photo: Photo, level: string | null) => void;
  onComment: (photo: Photo, comment: string) => void;
  onEmails: (photo: Photo, emails: string[]) => void;
  onSocial: (photo: Photo, social: boolean) => void;
  onClose: () => void;
}

/**
 * One photo at a time over the grid, with its rating, comment and the strip of
 * the list it was opened from. The title, the panel, the strip's mark, the TV
 * and the keys are about the photo whose picture is on the stage; the arrows
 * move on from the photo being brought up, so quick presses each move one.
 */
export function DetailView(props: DetailViewProps) {
  const { photo: wanted, list, marks, saveError, knownEmails, onGo, onClose } = props;
  const at = list.findIndex((p) => p.path === wanted.path);
  const prev = at > 0 ? list[at - 1] : undefined;
  const next = at >= 0 && at < list.length - 1 ? list[at + 1] : undefined;
  // The neighbours are made ahead, at screen size: an arrow press shows the next photo in the next frame.
  const around = useMemo(() => [prev, next].filter((p) => p !== undefined), [prev, next]);
  const onStage = useStagePicture(wanted, around, decodeScreenPicture);
  const photo = onStage?.item ?? null;
  const level = photo ? (markOf(marks, photo.name)?.level ?? null) : null;

  // The TV follows the photo and its level, whatever the live screen showed.
  const shownPath = photo?.path;
  const shownName = photo?.name;
  useEffect(() => {
    if (shownPath === undefined || shownName === undefined) return;
    sendTvShow(tvShowFor({ path: shownPath, name: shownName }, level));
  }, [shownPath, shownName, level]);

  const onLevel = (l: string | null) => photo && props.onLevel(photo, l);

  // Rating a photo with the level it has clears it; Escape goes back to the grid.
  useShortcuts(
    (key) =>
      ratingKeyAction(key, {
        rate: (l) => onLevel(nextLevel(l, level)),
        browse: (step) => {
          const to = step < 0 ? prev : next;
          if (to) onGo(to);
        },
      }),
    onClose,
  );

  // Until the first picture is up (a moment), the view has nothing to say.
  if (!photo) {
    return (
      <div className="sel-detail" data-detail="">
        <header className="topbar" data-drag-region="" />
      </div>
    );
  }
  const index = list.findIndex((p) => p.path === photo.path);
  const before = index > 0 ? list[index - 1] : undefined;
  const mark = markOf(marks, photo.name);

  return (
    <div className="sel-detail" data-detail={photo.name}>
      <header className="topbar" data-drag-region="">
        <div className="sel-title">
          <button type="button" className="icon-btn" aria-label={t('sel.backGrid')} title={t('sel.backGrid')} onClick={onClose}>
            <IconGrid />
          </button>
          <div className="sel-heading">
            <h2>{photo.name}</h2>
            <small data-testid="position">
              {index + 1} / {list.length}
            </small>
          </div>
        </div>
        <div className="topbar-actions">
          <button type="button" className="icon-btn" aria-label={t('sel.prev')} title={t('sel.prev')} disabled={!prev} onClick={() => prev && onGo(prev)}>
            <IconBack />
          </button>
          <button type="button" className="icon-btn" aria-label={t('sel.next')} title={t('sel.next')} disabled={!next} onClick={() => next && onGo(next)}>
            <IconForward />
          </button>
          <MaximizeButton />
        </div>
      </header>
      <div className="sel-detail-body">
        <div className="sel-stage">
          {onStage?.ok && onStage.picture ? (
            <ScaledPicture key={photo.path} canvas={onStage.picture.scaled} className="sel-stage-picture" label={photo.name} />
          ) : (
            <div key={photo.path} className="sel-stage-photo sel-stage-empty" role="img" aria-label={photo.name} />
          )}
        </div>
        {/* A field taking the focus low in the scrolling panel is shown with what sits under it (scroll padding). */}
        <SidePanel
          className="sel-side"
          panelClassName="sel-panel"
          saveError={saveError}
          onFocus={(e) => e.target.scrollIntoView?.({ block: 'nearest' })}
        >
          <span className="sel-label">{t('sel.opinion')}</span>
          <div className="sel-levels">
            {LEVELS.map((l) => (
              <button
                key={l.id}
                type="button"
                className="sel-level-btn"
                aria-pressed={level === l.id}
                style={level === l.id ? { background: l.color, color: l.ink, borderColor: l.color } : undefined}
                onClick={() => onLevel(nextLevel(l.id, level))}
              >
                <span className="sel-dot" style={{ background: level === l.id ? l.ink : l.color }} />
                {t(l.labelKey)}
                <kbd>{l.key}</kbd>
              </button>
            ))}
          </div>
          <button type="button" className="sel-link" onClick={() => onLevel(null)}>
            {t('sel.clear')}
          </button>
          <label className="sel-label" htmlFor="sel-comment">
            {t('sel.comment')}
          </label>
          <textarea
            id="sel-comment"
            className="sel-comment"
            value={mark?.comment ?? ''}
            placeholder={t('sel.commentPlaceholder')}
            onChange={(e) => props.onComment(photo, e.target.value)}
          />
          <small>{t('sel.commentHelp')}</small>
          {/* Re-created for each photo, with the addresses of the photo before it. */}
          <PeopleEditor
            key={photo.path}
            emails={mark?.emails ?? []}
            social={mark?.social === true}
            suggestions={knownEmails}
            previous={before ? (markOf(marks, before.name)?.emails ?? []) : null}
            onEmails={(emails) => props.onEmails(photo, emails)}
            onSocial={(social) => props.onSocial(photo, social)}
          />
        </SidePanel>
      </div>
      <DetailStrip list={list} current={photo} marks={marks} onGo={onGo} />
    </div>
  );
}
