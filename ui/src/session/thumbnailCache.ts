import { photoSrc } from './helpers';
import type { Photo } from './types';

/** A photo as last written: a rewritten photo (new mtime) needs a new thumbnail. */
export const thumbnailKey = (photo: Pick<Photo, 'path' | 'mtime'>): string => `${photo.path}${photo.mtime}`;

/** Page-wide: thumbnailKey -> thumbnail address. Never emptied: a page lives one session. */
export const thumbnailCache = new Map<string, string>();

/** Files a made thumbnail under its photo's key; returns the address the page shows it by. */
export function fileThumbnail(key: string, thumbPath: string): string {
  const src = photoSrc(thumbPath);
  thumbnailCache.set(key, src);
  return src;
}
