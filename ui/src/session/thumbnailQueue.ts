import { api } from './api';

/**
 * Page-side queue of `thumbnail` requests. No more are in flight than the
 * native side has workers; the rest wait here, the most recently queued
 * first, so that after a fast scroll the tiles now on screen come before the
 * ones scrolled past; and among them those on screen now before those only
 * near it. A request not yet sent can be taken back.
 */
interface Job {
  path: string;
  done: (thumbPath: string | null) => void;
  onScreen?: () => boolean;
}

/** The native pool has one worker per hardware thread, at least 2. */
export const maxInFlight = (): number => Math.max(2, (typeof navigator !== 'undefined' && navigator.hardwareConcurrency) || 2);

const waiting: Job[] = [];
let inFlight = 0;

/** The latest queued request whose tile is on screen, else the latest queued. */
function takeNext(): Job {
  for (let i = waiting.length - 1; i >= 0; i--) {
    if (waiting[i].onScreen?.()) return waiting.splice(i, 1)[0];
  }
  return waiting.pop()!;
}

function pump(): void {
  while (inFlight < maxInFlight() && waiting.length > 0) {
    const job = takeNext();
    inFlight += 1;
    const settle = (thumbPath: string | null) => {
      inFlight -= 1;
      job.done(thumbPath);
      pump();
    };
    // Through a promise, so that even a request that throws at once frees its place.
    Promise.resolve()
      .then(() => api.thumbnail(job.path))
      .then(settle, () => settle(null));
  }
}

/**
 * Asks for the thumbnail of `path`; `done` gets its file path, or null when it
 * cannot be made. `onScreen`, asked when a place frees up, says whether the
 * tile is in the visible part now. The returned function drops the request if
 * it has not been sent yet and says whether it did (a request already sent
 * still completes and calls `done`).
 */
export function queueThumbnail(path: string, done: (thumbPath: string | null) => void, onScreen?: () => boolean): () => boolean {
  const job: Job = { path, done, onScreen };
  waiting.push(job);
  pump();
  return () => {
    const at = waiting.indexOf(job);
    if (at < 0) return false;
    waiting.splice(at, 1);
    return true;
  };
}

/** Only for tests: forgets waiting requests and the count in flight. */
export function resetThumbnailQueue(): void {
  waiting.length = 0;
  inFlight = 0;
}
