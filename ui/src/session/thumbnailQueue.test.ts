import { beforeEach, describe, expect, it, vi } from 'vitest';

vi.mock('../bridge', async () => (await import('../test/fakeBridge')).fakeBridgeModule());

import { deferred } from '../test/deferred';
import { invoke, resetFakeBridge } from '../test/fakeBridge';
import { maxInFlight, pauseThumbnails, prefetchThumbnails, queueThumbnail, resetThumbnailQueue } from './thumbnailQueue';

const sent = () => invoke.mock.calls.filter(([c]) => c === 'thumbnail').map(([, a]) => (a as { path: string }).path);

describe('thumbnail queue', () => {
  let answers: Map<string, ReturnType<typeof deferred<string>>>;
  beforeEach(() => {
    resetFakeBridge();
    resetThumbnailQueue();
    vi.stubGlobal('navigator', { hardwareConcurrency: 2 });
    answers = new Map();
    invoke.mockImplementation((_cmd: string, args?: Record<string, unknown>) => {
      const d = deferred<string>();
      answers.set(String(args?.path), d);
      return d.promise;
    });
    return () => vi.unstubAllGlobals();
  });

  it('keeps as many in flight as the native workers, then serves the latest queued first', async () => {
    expect(maxInFlight()).toBe(2);
    const done = vi.fn();
    for (const p of ['a', 'b', 'c', 'd', 'e']) queueThumbnail(p, done);
    await vi.waitFor(() => expect(sent()).toEqual(['a', 'b']));
    answers.get('a')!.resolve('/t/a.jpg');
    await vi.waitFor(() => expect(sent()).toEqual(['a', 'b', 'e']));
    expect(done).toHaveBeenCalledWith('/t/a.jpg');
    answers.get('b')!.reject(new Error('unreadable'));
    await vi.waitFor(() => expect(sent()).toEqual(['a', 'b', 'e', 'd']));
    expect(done).toHaveBeenCalledWith(null);
  });

  it('sends the latest request whose tile is on screen when a place frees up, before later ones only near it', async () => {
    const done = vi.fn();
    let onScreen = new Set(['c', 'd']);
    for (const p of ['a', 'b', 'c', 'd', 'e', 'f']) queueThumbnail(p, done, () => onScreen.has(p));
    await vi.waitFor(() => expect(sent()).toEqual(['a', 'b']));
    answers.get('a')!.resolve('/t/a.jpg');
    await vi.waitFor(() => expect(sent()).toEqual(['a', 'b', 'd']));
    // The grid has scrolled meanwhile: what is on screen is asked again at each free place.
    onScreen = new Set(['e']);
    answers.get('b')!.resolve('/t/b.jpg');
    await vi.waitFor(() => expect(sent()).toEqual(['a', 'b', 'd', 'e']));
    answers.get('d')!.resolve('/t/d.jpg');
    answers.get('e')!.resolve('/t/e.jpg');
    await vi.waitFor(() => expect(sent()).toEqual(['a', 'b', 'd', 'e', 'f', 'c']));
  });

  it('drops a request taken back before it is sent, and keeps one already sent', async () => {
    const done = vi.fn();
    const takeA = queueThumbnail('a', done);
    queueThumbnail('b', done);
    const takeC = queueThumbnail('c', done);
    queueThumbnail('d', done);
    await vi.waitFor(() => expect(sent()).toEqual(['a', 'b']));
    expect(takeC()).toBe(true);
    expect(takeA()).toBe(false);
    answers.get('a')!.resolve('/t/a.jpg');
    answers.get('b')!.resolve('/t/b.jpg');
    await vi.waitFor(() => expect(sent()).toEqual(['a', 'b', 'd']));
    answers.get('d')!.resolve('/t/d.jpg');
    await vi.waitFor(() => expect(done).toHaveBeenCalledTimes(3));
    expect(sent()).not.toContain('c');
  });

  it('joins a request for a photo already asked for: one request, every tile answered', async () => {
    const first = vi.fn();
    const second = vi.fn();
    const third = vi.fn();
    const fourth = vi.fn();
    queueThumbnail('a', first);
    queueThumbnail('b', vi.fn());
    queueThumbnail('c', vi.fn());
    // a in flight, c waiting: both are joined rather than asked again.
    queueThumbnail('a', second);
    const takeThird = queueThumbnail('c', third);
    queueThumbnail('c', fourth);
    await vi.waitFor(() => expect(sent()).toEqual(['a', 'b']));
    // One tile of c leaves the margin: the request stays for the other.
    expect(takeThird()).toBe(true);
    answers.get('a')!.resolve('/t/a.jpg');
    await vi.waitFor(() => expect(sent()).toEqual(['a', 'b', 'c']));
    expect(first).toHaveBeenCalledWith('/t/a.jpg');
    expect(second).toHaveBeenCalledWith('/t/a.jpg');
    answers.get('c')!.resolve('/t/c.jpg');
    await vi.waitFor(() => expect(fourth).toHaveBeenCalledWith('/t/c.jpg'));
    expect(third).not.toHaveBeenCalled();
  });

  it('sends a request again once every tile that asked for it took it back, and a later one anew', async () => {
    const done = vi.fn();
    queueThumbnail('a', done);
    queueThumbnail('b', done);
    const takeC1 = queueThumbnail('c', vi.fn());
    const takeC2 = queueThumbnail('c', vi.fn());
    expect(takeC1()).toBe(true);
    expect(takeC2()).toBe(true);
    expect(takeC2()).toBe(false);
    await vi.waitFor(() => expect(sent()).toEqual(['a', 'b']));
    answers.get('a')!.resolve('/t/a.jpg');
    answers.get('b')!.resolve('/t/b.jpg');
    await vi.waitFor(() => expect(done).toHaveBeenCalledTimes(2));
    await Promise.resolve();
    expect(sent()).toEqual(['a', 'b']);
    // Answered photos are asked anew (the native side answers from its cache).
    const again = vi.fn();
    queueThumbnail('a', again);
    await vi.waitFor(() => expect(sent()).toEqual(['a', 'b', 'a']));
  });

  it('keeps tiles only near the screen waiting while a tile on screen is still being made', async () => {
    const done = vi.fn();
    const onScreen = new Set(['a', 'b', 'c']);
    for (const p of ['a', 'b', 'c', 'x', 'y']) queueThumbnail(p, done, () => onScreen.has(p));
    await vi.waitFor(() => expect(sent()).toEqual(['a', 'b']));
    answers.get('a')!.resolve('/t/a.jpg');
    await vi.waitFor(() => expect(sent()).toEqual(['a', 'b', 'c']));
    // b and c on screen in flight: the free place stays free rather than go to y.
    answers.get('b')!.resolve('/t/b.jpg');
    await vi.waitFor(() => expect(done).toHaveBeenCalledTimes(2));
    await Promise.resolve();
    expect(sent()).toEqual(['a', 'b', 'c']);
    // c scrolled out of view while being made: the near tiles go ahead.
    onScreen.delete('c');
    answers.get('c')!.resolve('/t/c.jpg');
    await vi.waitFor(() => expect(sent()).toEqual(['a', 'b', 'c', 'y', 'x']));
  });

  it('asks ahead for a screen first photo first; its tiles join those requests, and one on screen goes before the rest', async () => {
    // Three workers, one of them left to the page while the screen is made.
    vi.stubGlobal('navigator', { hardwareConcurrency: 3 });
    const ahead = vi.fn();
    prefetchThumbnails(['a', 'b', 'c', 'd', 'e'], ahead);
    await vi.waitFor(() => expect(sent()).toEqual(['a', 'b']));
    // The grid is drawn: the tile of b (in flight) and of d (waiting) join; d is on screen.
    const tileB = vi.fn();
    const tileD = vi.fn();
    queueThumbnail('b', tileB, () => true);
    queueThumbnail('d', tileD, () => true);
    answers.get('a')!.resolve('/t/a.jpg');
    await vi.waitFor(() => expect(sent()).toEqual(['a', 'b', 'd']));
    answers.get('b')!.resolve('/t/b.jpg');
    answers.get('d')!.resolve('/t/d.jpg');
    await vi.waitFor(() => expect(sent()).toEqual(['a', 'b', 'd', 'c', 'e']));
    expect(tileB).toHaveBeenCalledWith('/t/b.jpg');
    expect(tileD).toHaveBeenCalledWith('/t/d.jpg');
    answers.get('c')!.reject(new Error('unreadable'));
    answers.get('e')!.resolve('/t/e.jpg');
    await vi.waitFor(() => expect(ahead).toHaveBeenCalledTimes(5));
    expect(ahead.mock.calls).toEqual(
      expect.arrayContaining([['a', '/t/a.jpg'], ['b', '/t/b.jpg'], ['c', null], ['d', '/t/d.jpg'], ['e', '/t/e.jpg']]),
    );
  });

  it('keeps asking-ahead behind a tile near the screen queued meanwhile', async () => {
    vi.stubGlobal('navigator', { hardwareConcurrency: 3 });
    prefetchThumbnails(['a', 'b', 'c'], vi.fn());
    await vi.waitFor(() => expect(sent()).toEqual(['a', 'b']));
    // A tile in the grid's margin: queued after the screen asked ahead, it is the latest.
    queueThumbnail('x', vi.fn(), () => false);
    answers.get('a')!.resolve('/t/a.jpg');
    await vi.waitFor(() => expect(sent()).toEqual(['a', 'b', 'x']));
  });

  it('leaves one worker to the page until every thumbnail asked for ahead is answered, then uses them all', async () => {
    vi.stubGlobal('navigator', { hardwareConcurrency: 4 });
    prefetchThumbnails(['a', 'b', 'c', 'd'], vi.fn());
    // Sent as they are asked for, before anything else runs (the screen's first render).
    expect(sent()).toEqual(['a', 'b', 'c']);
    answers.get('a')!.resolve('/t/a.jpg');
    await vi.waitFor(() => expect(sent()).toEqual(['a', 'b', 'c', 'd']));
    queueThumbnail('x', vi.fn());
    queueThumbnail('y', vi.fn());
    await new Promise((r) => setTimeout(r, 10));
    expect(sent()).toHaveLength(4);
    // b and c still on their way: three in flight at most.
    answers.get('d')!.resolve('/t/d.jpg');
    await vi.waitFor(() => expect(sent()).toEqual(['a', 'b', 'c', 'd', 'y']));
    answers.get('b')!.resolve('/t/b.jpg');
    answers.get('c')!.reject(new Error('unreadable'));
    await vi.waitFor(() => expect(sent()).toEqual(['a', 'b', 'c', 'd', 'y', 'x']));
    // The screen is answered: every worker again, four in flight.
    for (const p of ['p', 'q', 'r']) queueThumbnail(p, vi.fn());
    await vi.waitFor(() => expect(sent()).toEqual(['a', 'b', 'c', 'd', 'y', 'x', 'p', 'q']));
  });

  it('holds every request while paused, a later pause extending it, then sends them in the usual order', async () => {
    vi.useFakeTimers();
    try {
      const done = vi.fn();
      pauseThumbnails(150);
      for (const p of ['a', 'b', 'c']) queueThumbnail(p, done);
      await vi.advanceTimersByTimeAsync(100);
      pauseThumbnails(150);
      await vi.advanceTimersByTimeAsync(100);
      expect(sent()).toEqual([]);
      await vi.advanceTimersByTimeAsync(60);
      expect(sent()).toEqual(['c', 'b']);
      // A pause leaves the requests in flight alone; the next place frees up after it.
      pauseThumbnails(150);
      answers.get('c')!.resolve('/t/c.jpg');
      await vi.advanceTimersByTimeAsync(100);
      expect(sent()).toEqual(['c', 'b']);
      await vi.advanceTimersByTimeAsync(60);
      expect(sent()).toEqual(['c', 'b', 'a']);
    } finally {
      vi.useRealTimers();
    }
  });
});
