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

export const TV_SHOW = 'tv-show';
export const TV_READY = 'tv-ready';

const textOrNull = (value: unknown): string | null => (typeof value === 'string' ? value : null);

/** Reads a payload from another window; anything malformed counts as absent, never as a photo. */
export function readTvShow(payload: unknown): TvShow {
  const p = payload !== null && typeof payload === 'object' ? (payload as Record<string, unknown>) : {};
  return { src: textOrNull(p.src), name: textOrNull(p.name), level: textOrNull(p.level), fresh: p.fresh === true };
}
