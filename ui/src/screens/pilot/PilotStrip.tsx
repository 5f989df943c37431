import { useEffect, useRef, type CSSProperties } from 'react';
import { t } from '../../i18n';
import { markOf } from '../../session/helpers';
import { levelById } from '../../session/levels';
import type { Mark, Photo } from '../../session/types';
import { ThumbnailTile } from '../../widgets/ThumbnailTile';

export const STRIP_LENGTH = 14;

interface StripProps {
  photos: readonly Photo[];
  marks: Readonly<Record<string, Mark>>;
  shown: Photo | null;
  onPick: (photo: Photo) => void;
}

/** The last photos, the latest at the right end; a click shows one on the stage. */
export function PilotStrip({ photos, marks, shown, onPick }: StripProps) {
  const recent = photos.slice(-STRIP_LENGTH);
  const tiles = useRef<HTMLDivElement>(null);
  const latestPath = recent.length > 0 ? recent[recent.length - 1].path : null;
  const shownPath = shown?.path ?? null;

  // Keep the shown photo's tile in view, the right end while it is the
  // latest; again whenever the strip changes size (window resized).
  useEffect(() => {
    const box = tiles.current;
    if (!box) return;
    const reveal = () => {
      const tile = box.querySelector<HTMLElement>('[aria-current="true"]');
      if (!tile || shownPath === latestPath) box.scrollLeft = box.scrollWidth;
      else tile.scrollIntoView?.({ block: 'nearest', inline: 'nearest' });
    };
    reveal();
    if (typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(reveal);
    observer.observe(box);
    return () => observer.disconnect();
  }, [shownPath, latestPath]);

  return (
    <nav className="strip" aria-label={t('pilot.recent')}>
      <span className="strip-label">{t('pilot.recent')}</span>
      <div className="strip-tiles" ref={tiles}>
        {recent.map((photo) => {
          const level = levelById(markOf(marks, photo.name)?.level);
          const current = photo.path === shownPath;
          return (
            <button
              key={photo.path}
              type="button"
              className="strip-tile"
              aria-label={photo.name}
              title={photo.name}
              aria-current={current ? 'true' : undefined}
              onClick={() => onPick(photo)}
            >
              <ThumbnailTile photo={photo} />
              {level && <span className="tile-dot" style={{ '--lv': level.color } as CSSProperties} />}
            </button>
          );
        })}
      </div>
    </nav>
  );
}
