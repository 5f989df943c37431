/**
 * Loads and decodes a picture. `loaded` is called once the file is in and its
 * decode begins: from then on the work can no longer be taken back. Aborting
 * the signal before that lets go of the file, and nothing is decoded.
 * Resolves with what holds the decoded picture.
 */
export type Decode<P> = (src: string, signal: AbortSignal, loaded: () => void) => Promise<P>;

/** The picture that came up last. */
export interface Settled<T, P = unknown> {
  item: T;
  src: string;
  /** False when the picture could not be loaded or decoded: it counts as shown all the same, on an empty stage. */
  ok: boolean;
  /** What the decode resolved with; null when it failed. */
  picture: P | null;
}

/**
 * Which photo's picture is up. A wanted photo comes up once its picture is
 * decoded (or has failed), never before, so that everything said about the
 * photo can change together with its picture.
 *
 * Nothing is decoded for nobody: a newer wish drops the load of an older one
 * still loading, before its decode begins. A decode already under way cannot
 * be stopped; its photo comes up in passing, and the newest wish waits for it
 * to end before its own load begins (a wish overtaken meanwhile is never
 * loaded), so that in a burst one photo is decoded at a time, each one shown.
 *
 * Photos can also be made ahead: they are decoded once nothing wanted is on
 * its way, kept decoded while they stay ahead, and come up at once, in the
 * same frame, when wanted.
 */
export interface PictureGate<T, P = unknown> {
  settled(): Settled<T, P> | null;
  subscribe(fn: () => void): () => void;
  /**
   * The photo to bring up next, null for none (the stage empties at once), and
   * the photos to keep decoded ahead; those no longer listed are let go.
   */
  want(item: T | null, ahead?: readonly T[]): void;
  /** Drops every load and every picture made ahead; the picture up stays. */
  stop(): void;
}

interface Load<T, P> {
  item: T;
  src: string;
  abort: AbortController;
  /** `waiting`: wished while another wished photo is decoding; nothing asked yet. */
  phase: 'waiting' | 'loading' | 'decoding' | 'done';
  ok: boolean;
  /** Holds the decoded picture while it is kept ahead. */
  picture: P | null;
  /** When it was last wished for; 0 for a photo only made ahead. */
  wish: number;
}

export interface GateOptions {
  /**
   * A picture that cannot be loaded: it comes up as failed (the stage shows
   * the photo as shown, empty), or, when kept out, never comes up and what is
   * up stays.
   */
  failed?: 'comes up' | 'kept out';
  /**
   * Runs the start of the photos ahead, once the wanted one is up; a stage
   * passes the frame after the one that draws it, so that their loading does
   * not slow that frame down. At once by default.
   */
  later?: (start: () => void) => void;
}

export function createPictureGate<T, P>(
  decode: Decode<P>,
  srcOf: (item: T) => string,
  { failed = 'comes up', later = (start) => start() }: GateOptions = {},
): PictureGate<T, P> {
  let settled: Settled<T, P> | null = null;
  let settledWish = 0;
  /** The wished photo on its way; null once it is up. */
  let target: Load<T, P> | null = null;
  const loads = new Map<string, Load<T, P>>();
  let wanted = new Map<string, T>();
  let wishes = 0;
  const subscribers = new Set<() => void>();

  const publish = (next: Settled<T, P> | null) => {
    settled = next;
    for (const fn of [...subscribers]) fn();
  };

  /**
   * Lets go of every load that is neither on its way to the stage nor ahead,
   * and, while a wished photo is on its way, of those ahead still loading (they
   * start again once it is up). A decode under way runs out.
   */
  const tidy = () => {
    for (const l of [...loads.values()]) {
      if (l === target || l.phase === 'decoding' || l.src === settled?.src) continue;
      if (wanted.has(l.src) && l.src !== settled?.src && l.phase !== 'waiting' && !(target && l.phase === 'loading')) continue;
      l.abort.abort();
      loads.delete(l.src);
    }
  };

  /** The picture up keeps its load, so that it stays made while it is a neighbour of the next one. */
  const bringUp = (l: Load<T, P>) => {
    settledWish = l.wish;
    if (target === l) target = null;
    publish({ item: l.item, src: l.src, ok: l.ok, picture: l.picture });
  };

  /** A wished photo's decode is under way (not one only made ahead). */
  const wishDecoding = () => [...loads.values()].some((l) => l.phase === 'decoding' && l.wish > 0);

  const begin = (l: Load<T, P>) => {
    l.phase = 'loading';
    const loaded = () => {
      if (l.phase === 'loading') l.phase = 'decoding';
    };
    decode(l.src, l.abort.signal, loaded).then(
      (picture) => finish(l, true, picture),
      () => finish(l, false, null),
    );
  };

  /** A wish waits while another wished photo decodes; a photo made ahead starts at once. */
  const start = (item: T, src: string, wish: number): Load<T, P> => {
    const l: Load<T, P> = { item, src, abort: new AbortController(), phase: 'waiting', ok: false, picture: null, wish };
    loads.set(src, l);
    if (wish === 0 || !wishDecoding()) begin(l);
    return l;
  };

  const makeAhead = () => {
    if (target || wanted.size === 0) return;
    later(() => {
      if (target) return;
      for (const [src, item] of wanted) if (src !== settled?.src && !loads.has(src)) start(item, src, 0);
    });
  };

  const finish = (l: Load<T, P>, ok: boolean, picture: P | null) => {
    if (loads.get(l.src) !== l) return;
    l.phase = 'done';
    l.ok = ok;
    l.picture = picture;
    if (!ok && failed === 'kept out') {
      if (l === target) target = null;
      loads.delete(l.src);
    } else if (l === target) bringUp(l);
    else if (target && l.wish > settledWish && l.wish < target.wish) bringUp(l); // in passing
    tidy();
    if (target?.phase === 'waiting' && !wishDecoding()) begin(target);
    makeAhead();
  };

  return {
    settled: () => settled,
    subscribe(fn) {
      subscribers.add(fn);
      return () => subscribers.delete(fn);
    },
    want(item, ahead = []) {
      wishes++;
      wanted = new Map(ahead.map((a) => [srcOf(a), a]));
      if (item === null) {
        target = null;
        if (settled) publish(null);
        tidy();
        return;
      }
      const src = srcOf(item);
      if (settled?.src === src) {
        // Back to the picture that is up: nothing to decode.
        target = null;
        tidy();
        if (settled.item !== item) publish({ ...settled, item });
        makeAhead();
        return;
      }
      const l = loads.get(src) ?? start(item, src, wishes);
      l.item = item;
      l.wish = wishes;
      target = l;
      if (l.phase === 'done') bringUp(l);
      tidy();
      makeAhead();
    },
    stop() {
      target = null;
      wanted = new Map();
      tidy();
    },
  };
}
