import { useEffect, useRef } from 'react';
import { emitTo } from '../bridge';
import { useEvent } from '../bridge/useEvent';
import type { Photo, TvShow } from '../session/types';
import { tvShowFor } from './derive';

export const TV_LABEL = 'tv';

function send(message: TvShow): void {
  // No TV window, or one closing: the next change sends again.
  emitTo(TV_LABEL, 'tv-show', message).catch(() => {});
}

/**
 * Keeps the TV window on the TV photo: with a TV, a message whenever the
 * photo, its level or the show-rating switch changes (and once at the start),
 * fresh only when the address differs from the last one sent; every
 * `tv-ready` is answered with the current state, never fresh.
 */
export function useTvSync(withTv: boolean, photo: Photo | null, level: string | null, showRating: boolean): void {
  const shownLevel = photo && showRating ? level : null;
  const lastSrc = useRef<string | null>(null);
  const lastKey = useRef<string | null>(null);
  const current = useRef({ photo, level: shownLevel });
  current.current = { photo, level: shownLevel };

  const path = photo?.path ?? null;
  useEffect(() => {
    if (!withTv) return;
    // Effects may run again without a change (strict mode); send each state once.
    const key = JSON.stringify([path, level, showRating]);
    if (lastKey.current === key) return;
    lastKey.current = key;
    const message = tvShowFor(current.current.photo, current.current.level, lastSrc.current);
    lastSrc.current = message.src;
    send(message);
  }, [withTv, path, level, showRating]);

  useEvent('tv-ready', () => {
    const { photo: p, level: l } = current.current;
    send({ ...tvShowFor(p, l, null), fresh: false });
  });
}
