import { fileThumbnail, thumbnailCache, thumbnailKey } from '../../session/thumbnailCache';
import { prefetchThumbnails } from '../../session/thumbnailQueue';
import type { Photo } from '../../session/types';
import { GRID_GAP, GRID_MIN_COLUMN, GRID_SIDE_PADDING } from './gridMeasures';

// The scroll bar's place (app.css's --scrollbar).
const SCROLLBAR = 10;

/**
 * At most how many tiles the grid shows at first in a window of this inner
 * size: its columns, times the rows of the shortest tile (an image box 4:3
 * of the narrowest column) that fit the whole window height. A little more
 * than what shows, never less.
 */
export function tilesInFirstScreen(width: number, height: number): number {
  const content = Math.max(0, width - 2 * GRID_SIDE_PADDING - SCROLLBAR);
  const columns = Math.max(1, Math.floor((content + GRID_GAP) / (GRID_MIN_COLUMN + GRID_GAP)));
  const rows = Math.max(1, Math.ceil(height / ((GRID_MIN_COLUMN * 3) / 4 + GRID_GAP)));
  return columns * rows;
}

/**
 * Starts the thumbnails of the grid's first screen as soon as the photos are
 * known, before the grid is drawn: its tiles then join requests already on
 * their way rather than ask once laid out.
 */
export function prefetchFirstScreen(photos: readonly Photo[], width = window.innerWidth, height = window.innerHeight): void {
  const first = photos.slice(0, tilesInFirstScreen(width, height)).filter((p) => !thumbnailCache.has(thumbnailKey(p)));
  const byPath = new Map(first.map((p) => [p.path, p]));
  prefetchThumbnails(
    first.map((p) => p.path),
    (path, thumbPath) => {
      const photo = byPath.get(path);
      if (photo && thumbPath !== null) fileThumbnail(thumbnailKey(photo), thumbPath);
    },
  );
}
