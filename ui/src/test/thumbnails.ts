import { thumbnailCache, thumbnailKey } from '../session/thumbnailCache';
import type { Photo } from '../session/types';

/** Empties the page-wide thumbnail cache, which otherwise outlives a test. */
export function resetThumbnailCache(): void {
  thumbnailCache.clear();
}

export function cachedThumbnail(photo: Pick<Photo, 'path' | 'mtime'>): string | undefined {
  return thumbnailCache.get(thumbnailKey(photo));
}

/** A thumbnail that some other tile has just received. */
export function cacheThumbnail(photo: Pick<Photo, 'path' | 'mtime'>, url: string): void {
  thumbnailCache.set(thumbnailKey(photo), url);
}
