import { listen } from '../bridge';
import { pathIn } from './helpers';
import type { Photo } from './types';

/**
 * The announced photos of one session, from before its folder is opened until
 * the session model stops listening. A shoot's first photos can be announced
 * while `open_folder` is still answering, while the TV window opens or while
 * the next screen renders: the feed is listening all along, keeps what
 * arrives and hands it over, so none of them is lost.
 */
export interface PhotoFeed {
  /** Photos announced so far and not yet handed to a sink, in arrival order. */
  readonly waiting: readonly Photo[];
  readonly closed: boolean;
  /** Hands the waiting photos, then every new one as it comes, to `sink`. */
  attach(sink: (photo: Photo) => void): void;
  /** Stops listening; waiting photos are dropped. */
  close(): void;
}

const isPhoto = (value: unknown): value is Photo =>
  typeof value === 'object' &&
  value !== null &&
  typeof (value as Photo).name === 'string' &&
  typeof (value as Photo).path === 'string';

/**
 * Starts listening to `photo-added` at once (the page-side listener is in
 * place when this returns). Until a sink is attached, only photos of `folder`
 * are kept: a previous folder's photo threads may still announce theirs while
 * the new folder opens. Once attached, every photo goes to the sink, which
 * applies the session's own rule.
 */
export function openPhotoFeed(folder: string): PhotoFeed {
  const waiting: Photo[] = [];
  let sink: ((photo: Photo) => void) | null = null;
  let closed = false;
  let unlisten: (() => void) | null = null;

  listen<Photo>('photo-added', ({ payload }) => {
    if (closed || !isPhoto(payload)) return;
    if (sink) sink(payload);
    else if (payload.path === pathIn(folder, payload.name)) waiting.push(payload);
  }).then(
    (off) => {
      if (closed) off();
      else unlisten = off;
    },
    () => {},
  );

  return {
    get waiting() {
      return waiting;
    },
    get closed() {
      return closed;
    },
    attach(next) {
      sink = next;
      for (const photo of waiting.splice(0)) next(photo);
    },
    close() {
      if (closed) return;
      closed = true;
      sink = null;
      waiting.length = 0;
      unlisten?.();
    },
  };
}
