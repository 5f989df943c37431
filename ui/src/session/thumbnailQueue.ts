import { api } from './api';

/**
 * Page-side queue of `thumbnail` requests. No more are in flight than the
 * native side has workers; the rest wait here, the most recently queued
 * first, so that after a fast scroll the tiles now on screen come before the
 * ones scrolled past; and among them those on screen now before those only
 * near it. A tile only near the screen waits while any on screen is still
 * waiting or being made, so that it takes no processor time from them. While
 * a list is flung past, nothing is sent: its tiles would be gone before their
 * thumbnails were made. A request not yet sent can be taken back. Requests
 * for a photo already asked for join that request: one is sent, every tile
 * that asked gets the answer (a grid that lays its tiles out anew asks again).
 * While a screen asked for ahead is being made, one worker fewer is used: the
 * page, which draws that screen meanwhile, keeps a processor of its own.
 */
interface Waiter {
  done: (thumbPath: string | null) => void;
  onScreen?: () => boolean;
}

interface Job {
  path: string;
  waiters: Waiter[];
  /** Part of a screen asked for ahead and not answered yet. */
  ahead: boolean;
}

/** The native pool has one worker per hardware thread, at least 2. */
export const maxInFlight = (): number => Math.max(2, (typeof navigator !== 'undefined' && navigator.hardwareConcurrency) || 2);

const waiting: Job[] = [];
const inFlight = new Set<Job>();
let aheadLeft = 0;
let pausedUntil = 0;
let resume: ReturnType<typeof setTimeout> | undefined;

// A job is on screen when any tile waiting for it is; one without an on-screen test counts as on screen.
const shown = (job: Job): boolean => job.waiters.some((w) => w.onScreen?.() ?? true);

/**
 * The latest queued request whose tile is on screen; else, when no tile on
 * screen is being made, the latest queued; else none.
 */
function takeNext(): Job | undefined {
  for (let i = waiting.length - 1; i >= 0; i--) {
    if (shown(waiting[i])) return waiting.splice(i, 1)[0];
  }
  for (const job of inFlight) if (shown(job)) return undefined;
  return waiting.pop();
}

/** How many requests may be in flight now: every worker but one while a screen asked for ahead is being made. */
const limit = (): number => (aheadLeft > 0 ? Math.max(1, maxInFlight() - 1) : maxInFlight());

/** Sends `path` at once; a request that throws before it is sent fails like one that is answered with an error. */
function send(path: string): Promise<string> {
  try {
    return api.thumbnail(path);
  } catch (e) {
    return Promise.reject(e);
  }
}

function pump(): void {
  if (Date.now() < pausedUntil) return;
  while (inFlight.size < limit() && waiting.length > 0) {
    const job = takeNext();
    if (!job) return;
    inFlight.add(job);
    const settle = (thumbPath: string | null) => {
      inFlight.delete(job);
      if (job.ahead) {
        job.ahead = false;
        aheadLeft--;
      }
      for (const w of job.waiters) w.done(thumbPath);
      pump();
    };
    send(job.path).then(settle, () => settle(null));
  }
}

/** The job for `path` with `waiter` added: the one already asked for, else a new one queued last. */
function enqueue(path: string, waiter: Waiter): Job {
  const job = [...inFlight].find((j) => j.path === path) ?? waiting.find((j) => j.path === path);
  if (job) {
    job.waiters.push(waiter);
    return job;
  }
  const fresh = { path, waiters: [waiter], ahead: false };
  waiting.push(fresh);
  return fresh;
}

/**
 * Asks ahead for the thumbnails of a screen about to be drawn, the first of
 * `paths` first, so that they are being made while its tiles are laid out.
 * They count as off screen: a tile that asks for one of them joins its
 * request, and a tile on screen goes before the rest. Until every one of them
 * is answered, one worker is left to the page that draws the screen. `done`
 * gets each path with its thumbnail's file path, or null when it cannot be made.
 */
export function prefetchThumbnails(paths: readonly string[], done: (path: string, thumbPath: string | null) => void): void {
  const offScreen = () => false;
  // Queued last to first: the latest queued is sent first.
  for (let i = paths.length - 1; i >= 0; i--) {
    const path = paths[i];
    const job = enqueue(path, { done: (thumbPath) => done(path, thumbPath), onScreen: offScreen });
    if (!job.ahead) {
      job.ahead = true;
      aheadLeft++;
    }
  }
  pump();
}

/**
 * Asks for the thumbnail of `path`; `done` gets its file path, or null when it
 * cannot be made. `onScreen`, asked when a place frees up, says whether the
 * tile is in the visible part now. The returned function drops the request if
 * it has not been sent yet and says whether it did (a request already sent
 * still completes and calls `done`).
 */
export function queueThumbnail(path: string, done: (thumbPath: string | null) => void, onScreen?: () => boolean): () => boolean {
  const waiter: Waiter = { done, onScreen };
  const mine = enqueue(path, waiter);
  pump();
  return () => {
    if (inFlight.has(mine)) return false;
    const at = mine.waiters.indexOf(waiter);
    if (at < 0) return false;
    mine.waiters.splice(at, 1);
    // Nobody left waiting for it: it is not sent at all.
    if (mine.waiters.length === 0) {
      const queued = waiting.indexOf(mine);
      if (queued >= 0) waiting.splice(queued, 1);
    }
    return true;
  };
}

/**
 * Sends nothing more for `ms` from now (a later call may extend it); requests
 * keep queueing meanwhile and go out, in the usual order, when it ends.
 */
export function pauseThumbnails(ms: number): void {
  pausedUntil = Math.max(pausedUntil, Date.now() + ms);
  clearTimeout(resume);
  resume = setTimeout(pump, pausedUntil - Date.now());
}

/** Only for tests: forgets waiting requests, those in flight and any pause. */
export function resetThumbnailQueue(): void {
  waiting.length = 0;
  inFlight.clear();
  aheadLeft = 0;
  pausedUntil = 0;
  clearTimeout(resume);
  resume = undefined;
}
