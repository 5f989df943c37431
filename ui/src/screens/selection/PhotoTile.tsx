import { memo } from 'react';
import { t, tPlural } from '../../i18n';
import { levelById } from '../../session/levels';
import { ThumbnailTile } from '../../widgets/ThumbnailTile';
import type { Mark, Photo } from '../../session/types';
import { IconComment, IconPeople, IconSocial } from '../../widgets/icons';

export interface PhotoTileProps {
  photo: Photo;
  mark: Mark | undefined;
  onOpen: (photo: Photo) => void;
}

/** One grid tile: thumbnail, level frame and badge, and the marks' icons. */
export const PhotoTile = memo(function PhotoTile({ photo, mark, onOpen }: PhotoTileProps) {
  const level = levelById(mark?.level);
  const emails = mark?.emails?.length ?? 0;
  const commented = (mark?.comment ?? '').trim() !== '';
  return (
    <button type="button" className="sel-tile" data-name={photo.name} onClick={() => onOpen(photo)}>
      <span className="sel-tile-box">
        <ThumbnailTile photo={photo} />
        {level && <span className="sel-tile-frame" style={{ borderColor: level.color }} />}
        {level && (
          <span className="sel-tile-badge" style={{ background: level.color, color: level.ink }}>
            {t(level.labelKey)}
          </span>
        )}
        {(emails > 0 || mark?.social === true || commented) && (
          <span className="sel-tile-icons">
            {emails > 0 && (
              <span className="sel-tile-icon" role="img" aria-label={tPlural('people.count', emails)} title={tPlural('people.count', emails)}>
                <IconPeople size={14} />
                {emails > 1 && <span>{emails}</span>}
              </span>
            )}
            {mark?.social === true && (
              <span className="sel-tile-icon" role="img" aria-label={t('people.social')} title={t('people.social')}>
                <IconSocial size={14} />
              </span>
            )}
            {commented && (
              <span className="sel-tile-icon" role="img" aria-label={t('sel.hasComment')} title={t('sel.hasComment')}>
                <IconComment size={14} />
              </span>
            )}
          </span>
        )}
      </span>
      <small className="sel-tile-name">{photo.name}</small>
    </button>
  );
});
