import { createPictureGate, type Decode } from '../picture/pictureGate';
import type { TvShow } from './tvShow';

/** How long the "new photo" badge stays up. */
export const BADGE_MS = 2500;

/** One appearance of a photo on the screen; a photo shown again is a new appearance. */
export interface Picture {
  id: number;
  src: string;
  level: string | null;
}

export interface TvStageState {
  /** The picture on screen, fading in or shown; null while waiting for the first photo. */
  current: Picture | null;
  /** The picture shown before `current`, kept underneath while `current` fades in. */
  previous: Picture | null;
  badge: boolean;
}

export interface TvStage {
  state(): TvStageState;
  subscribe(fn: () => void): () => void;
  /** Handles one tv-show message; messages are handled in the order received, the last one wins. */
  receive(show: TvShow): void;
  /** The fade-in of a picture has ended: the picture under it can go. */
  fadeEnded(id: number): void;
  /** Cancels the badge timer and forgets a photo still being decoded. */
  stop(): void;
}

interface Coming {
  src: string;
  level: string | null;
  fresh: boolean;
}

const INITIAL: TvStageState = { current: null, previous: null, badge: false };

/**
 * What the model's screen shows. A new photo comes up only once it is decoded,
 * so the model never sees half a picture: until then the last picture shown
 * stays, with its level, and a newer message overtakes a photo still loading
 * (see the picture gate: nothing is decoded for a photo never shown). A photo
 * that cannot be loaded changes nothing.
 */
export function createTvStage(decode: Decode<unknown>): TvStage {
  let state = INITIAL;
  let lastId = 0;
  let badgeTimer: ReturnType<typeof setTimeout> | undefined;
  const subscribers = new Set<() => void>();
  const gate = createPictureGate<Coming, unknown>(decode, (c) => c.src, { failed: 'kept out' });
  /** The last message's photo, until it comes up. */
  let coming: Coming | null = null;

  const update = (change: Partial<TvStageState>) => {
    state = { ...state, ...change };
    for (const fn of [...subscribers]) fn();
  };

  const showBadge = () => {
    clearTimeout(badgeTimer);
    badgeTimer = setTimeout(() => {
      badgeTimer = undefined;
      update({ badge: false });
    }, BADGE_MS);
    if (!state.badge) update({ badge: true });
  };

  gate.subscribe(() => {
    const up = gate.settled();
    if (up === null) {
      // Nothing to show: back to waiting, with no stale picture left underneath.
      if (state.current || state.previous) update({ current: null, previous: null });
      return;
    }
    const { src, level, fresh } = up.item;
    if (coming?.src === src) coming = null;
    if (src === state.current?.src) {
      if (state.current.level !== level) update({ current: { ...state.current, level } });
      return;
    }
    update({ previous: state.current, current: { id: ++lastId, src, level } });
    if (fresh) showBadge();
  });

  return {
    state: () => state,
    subscribe(fn) {
      subscribers.add(fn);
      return () => subscribers.delete(fn);
    },
    receive(show) {
      const src = show.src === '' ? null : show.src;
      // The gate tells its subscriber above at once: the stage empties, or the
      // picture up takes the new level, before want() returns.
      if (src === null) {
        coming = null;
        gate.want(null);
        return;
      }
      if (src === state.current?.src) {
        coming = null;
        gate.want({ src, level: show.level, fresh: false });
        if (show.fresh) showBadge();
        return;
      }
      // Still on its way: the newest level counts, and an announcement made stays made.
      coming = { src, level: show.level, fresh: show.fresh || (coming?.src === src && coming.fresh) };
      gate.want(coming);
    },
    fadeEnded(id) {
      if (state.current?.id === id && state.previous) update({ previous: null });
    },
    stop() {
      clearTimeout(badgeTimer);
      badgeTimer = undefined;
      gate.stop();
    },
  };
}
