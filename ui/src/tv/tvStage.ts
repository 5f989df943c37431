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

interface Pending {
  src: string;
  level: string | null;
  fresh: boolean;
  /** Lets go of the photo's load once it is no longer wanted. */
  abort: AbortController;
}

const INITIAL: TvStageState = { current: null, previous: null, badge: false };

/**
 * What the model's screen shows. A new photo comes up only once it is decoded,
 * so the model never sees half a picture: until then the last picture shown
 * stays, with its level, and a newer message overtakes a photo still being
 * decoded. A photo that cannot be loaded changes nothing.
 */
export function createTvStage(decode: (src: string, signal: AbortSignal) => Promise<unknown>): TvStage {
  let state = INITIAL;
  let pending: Pending | null = null;
  /** Forgets the photo being decoded, and stops its load. */
  const drop = () => {
    pending?.abort.abort();
    pending = null;
  };
  let lastId = 0;
  let badgeTimer: ReturnType<typeof setTimeout> | undefined;
  const subscribers = new Set<() => void>();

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

  const present = (p: Pending) => {
    update({ previous: state.current, current: { id: ++lastId, src: p.src, level: p.level } });
    if (p.fresh) showBadge();
  };

  return {
    state: () => state,
    subscribe(fn) {
      subscribers.add(fn);
      return () => subscribers.delete(fn);
    },
    receive(show) {
      const src = show.src === '' ? null : show.src;
      if (src === null) {
        // Nothing to show: back to waiting, with no stale picture left underneath.
        drop();
        if (state.current || state.previous) update({ current: null, previous: null });
        return;
      }
      if (src === state.current?.src) {
        drop();
        if (state.current.level !== show.level) update({ current: { ...state.current, level: show.level } });
        if (show.fresh) showBadge();
        return;
      }
      if (pending?.src === src) {
        // Still decoding: the newest level counts, and an announcement made stays made.
        pending.level = show.level;
        pending.fresh ||= show.fresh;
        return;
      }
      drop();
      const mine: Pending = { src, level: show.level, fresh: show.fresh, abort: new AbortController() };
      pending = mine;
      decode(src, mine.abort.signal).then(
        () => {
          if (pending !== mine) return;
          pending = null;
          present(mine);
        },
        () => {
          if (pending === mine) pending = null;
        },
      );
    },
    fadeEnded(id) {
      if (state.current?.id === id && state.previous) update({ previous: null });
    },
    stop() {
      clearTimeout(badgeTimer);
      badgeTimer = undefined;
      drop();
    },
  };
}
