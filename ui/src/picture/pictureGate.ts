/** Loads and decodes a picture; aborting the signal lets go of it. Resolves with what holds the decoded picture. */
export type Decode = (src: string, signal: AbortSignal) => Promise<unknown>;

/** The picture that came up last. */
export interface Settled<T> {
  item: T;
  src: string;
  /** False when the picture could not be loaded or decoded: it counts as shown all the same, on an empty stage. */
  ok: boolean;
}

/**
 * Which photo's picture is up. A wanted photo comes up once its picture is
 * decoded (or has failed), never before, so that everything said about the
 * photo can change together with its picture. Only the newest wish is
 * decoded: a newer one drops the load of the one still decoding.
 */
export interface PictureGate<T> {
  settled(): Settled<T> | null;
  subscribe(fn: () => void): () => void;
  /** The photo to bring up next; null for none (the stage empties at once). */
  want(item: T | null): void;
  /** Drops the load in progress; the picture up stays. */
  stop(): void;
}

interface Pending<T> {
  item: T;
  src: string;
  abort: AbortController;
}

export function createPictureGate<T>(decode: Decode, srcOf: (item: T) => string): PictureGate<T> {
  let settled: Settled<T> | null = null;
  let pending: Pending<T> | null = null;
  const subscribers = new Set<() => void>();

  const publish = (next: Settled<T> | null) => {
    settled = next;
    for (const fn of [...subscribers]) fn();
  };
  const drop = () => {
    pending?.abort.abort();
    pending = null;
  };
  const finish = (mine: Pending<T>, ok: boolean) => {
    if (pending !== mine) return;
    pending = null;
    publish({ item: mine.item, src: mine.src, ok });
  };

  return {
    settled: () => settled,
    subscribe(fn) {
      subscribers.add(fn);
      return () => subscribers.delete(fn);
    },
    want(item) {
      if (item === null) {
        drop();
        if (settled) publish(null);
        return;
      }
      const src = srcOf(item);
      if (settled?.src === src) {
        // Back to the picture that is up: nothing to decode.
        drop();
        if (settled.item !== item) publish({ ...settled, item });
        return;
      }
      if (pending?.src === src) {
        pending.item = item;
        return;
      }
      drop();
      const mine: Pending<T> = { item, src, abort: new AbortController() };
      pending = mine;
      decode(src, mine.abort.signal).then(
        () => finish(mine, true),
        () => finish(mine, false),
      );
    },
    stop: drop,
  };
}
