import type { Photo } from './types';

/** A photo as last written: a rewritten photo (new mtime) needs a new thumbnail. */
export const thumbnailKey = (photo: Pick<Photo, 'path' | 'mtime'>): string => `${photo.path}${photo.mtime}`;

/** Page-wide: thumbnailKey -> thumbnail address. Never emptied: a page lives one session. */
export const thumbnailCache = new Map<string, string>();
