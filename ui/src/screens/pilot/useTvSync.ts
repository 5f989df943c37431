import { useEffect, useRef } from 'react';
import { useEvent } from '../../bridge/useEvent';
import type { Photo } from '../../session/types';
import { sendTvShow, TV_READY, tvShowFor } from '../../tv/tvShow';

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
    sendTvShow(message);
  }, [withTv, path, level, showRating]);

  useEvent(TV_READY, () => {
    const { photo: p, level: l } = current.current;
    sendTvShow(tvShowFor(p, l));
  });
}
