/**
 * The channel between the control window and the model's TV window: the TV
 * window's label, its two messages and what they carry.
 */

import { emitTo } from '../bridge';
import { photoSrc } from '../session/helpers';
import type { Photo } from '../session/types';

/** The TV window's label, as the native side names it (a native test holds the two together). */
export const TV_LABEL = 'tv';

/** Control window -> TV: a `TvShow`, what the model's screen shows. */
export const TV_SHOW = 'tv-show';
/** TV -> control window, without payload: the TV listens now and wants the current `TvShow`. */
export const TV_READY = 'tv-ready';

/** The control window -> TV message: what the model's screen shows. */
export interface TvShow {
  /** Local-file address of the photo itself (never a thumbnail); null when there is none. */
  src: string | null;
  /** Carried for information; the TV does not show it. */
  name: string | null;
  /** The level to show on the TV; null when none is to be shown. */
  level: string | null;
  /** A new photo, to be announced with the badge. */
  fresh: boolean;
}

/**
 * The TV message for a photo (none: an empty TV). It is announced as new when
 * its address differs from `lastSrc`, the one sent last; without `lastSrc`, never.
 */
export function tvShowFor(photo: Pick<Photo, 'path' | 'name'> | null, level: string | null, lastSrc?: string | null): TvShow {
  const src = photo ? photoSrc(photo.path) : null;
  const fresh = lastSrc !== undefined && src !== null && src !== lastSrc;
  return { src, name: photo ? photo.name : null, level: photo ? level : null, fresh };
}

/** Sends a message to the TV; with no TV window, or one closing, it is dropped (the next change sends again). */
export function sendTvShow(show: TvShow): void {
  emitTo(TV_LABEL, TV_SHOW, show).catch(() => {});
}

const textOrNull = (value: unknown): string | null => (typeof value === 'string' ? value : null);

/** Reads a payload from another window; anything malformed counts as absent, never as a photo. */
export function readTvShow(payload: unknown): TvShow {
  const p = payload !== null && typeof payload === 'object' ? (payload as Record<string, unknown>) : {};
  return { src: textOrNull(p.src), name: textOrNull(p.name), level: textOrNull(p.level), fresh: p.fresh === true };
}
