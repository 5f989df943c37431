/** What the live-shoot screen derives from the session and its own state at every change. */

import type { Mark, Photo } from '../../session/types';

export interface PilotState {
  /** The picked photo's name; null follows the latest. */
  pick: string | null;
  paused: boolean;
  /** The photo that was latest when the pause began. */
  frozen: Photo | null;
}

/**
 * Where the photo with `path` is, searched from the end: the photos looked
 * up here are the latest or near it, so a long shoot costs no full scan.
 */
function indexFromEnd(photos: readonly Photo[], path: string): number {
  for (let i = photos.length - 1; i >= 0; i--) if (photos[i].path === path) return i;
  return -1;
}

export const latestOf = (photos: readonly Photo[]): Photo | null => (photos.length > 0 ? photos[photos.length - 1] : null);

/** The picked photo when there is one, else the latest. */
export function shownOf(photos: readonly Photo[], pick: string | null): Photo | null {
  if (pick !== null) {
    const picked = photos.find((p) => p.name === pick);
    if (picked) return picked;
  }
  return latestOf(photos);
}

/** The frozen photo while paused (maybe none), else the latest. */
export const tvPhotoOf = (photos: readonly Photo[], s: Pick<PilotState, 'paused' | 'frozen'>): Photo | null =>
  s.paused ? s.frozen : latestOf(photos);

/** While paused with a frozen photo: the photos after it; else 0. */
export function waitingCount(photos: readonly Photo[], s: Pick<PilotState, 'paused' | 'frozen'>): number {
  if (!s.paused || !s.frozen) return 0;
  const at = indexFromEnd(photos, s.frozen.path);
  return at < 0 ? 0 : photos.length - 1 - at;
}

/** Marks with a level, also those of photos no longer listed. */
export const ratedCount = (marks: Readonly<Record<string, Mark>>): number =>
  Object.values(marks).filter((m) => m.level !== undefined && m.level !== null && m.level !== '').length;

/** The pick after moving `step` from the shown photo: no wrap, none when it lands on the latest. */
export function browsePick(photos: readonly Photo[], shown: Photo, step: number): string | null {
  const at = indexFromEnd(photos, shown.path);
  const to = Math.min(photos.length - 1, Math.max(0, (at < 0 ? photos.length - 1 : at) + step));
  return pickFor(photos, photos[to]);
}

/** Picking the latest photo is the same as following it. */
export const pickFor = (photos: readonly Photo[], photo: Photo): string | null =>
  photo.path === latestOf(photos)?.path ? null : photo.name;

/** The photo just before `photo` in the list; none for the first. */
export function previousOf(photos: readonly Photo[], photo: Photo): Photo | null {
  const at = indexFromEnd(photos, photo.path);
  return at > 0 ? photos[at - 1] : null;
}
