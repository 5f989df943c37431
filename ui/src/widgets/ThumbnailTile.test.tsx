import { act, fireEvent, render } from '@testing-library/react';
import { useLayoutEffect } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

vi.mock('../bridge', async () => (await import('../test/fakeBridge')).fakeBridgeModule());

import { deferred } from '../test/deferred';
import { invoke, resetFakeBridge } from '../test/fakeBridge';
import { cacheThumbnail, cachedThumbnail, resetThumbnailCache } from '../test/thumbnails';
import { resetThumbnailQueue } from '../session/thumbnailQueue';
import { ThumbnailTile } from './ThumbnailTile';
import type { Photo } from '../session/types';

/** A controllable IntersectionObserver: `bringNear` reports every watched element as within the margin. */
class FakeObserver {
  static all: FakeObserver[] = [];
  watched = new Set<Element>();
  constructor(
    private callback: IntersectionObserverCallback,
    public options?: IntersectionObserverInit,
  ) {
    FakeObserver.all.push(this);
  }
  observe(el: Element) {
    this.watched.add(el);
  }
  unobserve(el: Element) {
    this.watched.delete(el);
  }
  disconnect() {
    this.watched.clear();
  }
  takeRecords() {
    return [];
  }
  static bringNear() {
    for (const o of FakeObserver.all) {
      const entries = [...o.watched].map((target) => ({ target, isIntersecting: true }) as IntersectionObserverEntry);
      if (entries.length) o.callback(entries, o as unknown as IntersectionObserver);
    }
  }
  /** Reports one element as entering (`near`) or leaving the margin, as a scroll would. */
  static report(el: Element, near: boolean) {
    for (const o of FakeObserver.all) {
      if (o.watched.has(el)) o.callback([{ target: el, isIntersecting: near } as IntersectionObserverEntry], o as unknown as IntersectionObserver);
    }
  }
  static watching() {
    return FakeObserver.all.reduce((n, o) => n + o.watched.size, 0);
  }
}

const photo: Photo = { name: 'a.jpg', path: '/shoot/a b.jpg', mtime: 1700000000250 };
const thumbCalls = () => invoke.mock.calls.filter(([cmd]) => cmd === 'thumbnail');
const img = (c: HTMLElement) => c.querySelector('img');

beforeEach(() => {
  resetFakeBridge();
  resetThumbnailCache();
  resetThumbnailQueue();
  FakeObserver.all = [];
  vi.stubGlobal('IntersectionObserver', FakeObserver);
});
afterEach(() => vi.unstubAllGlobals());

describe('ThumbnailTile', () => {
  it('asks for the thumbnail only once the tile comes near the visible area', async () => {
    invoke.mockResolvedValue('/cache/thumbs/5450db2a356b2914.jpg');
    const { container } = render(<ThumbnailTile photo={photo} />);
    expect(img(container)).toBeNull();
    expect(thumbCalls()).toHaveLength(0);
    expect(FakeObserver.all.at(-1)!.options?.rootMargin).toBe('300px');
    await act(async () => FakeObserver.bringNear());
    expect(thumbCalls()).toEqual([['thumbnail', { path: '/shoot/a b.jpg' }]]);
    expect(FakeObserver.watching()).toBe(0);
    const image = img(container)!;
    expect(image.getAttribute('src')).toBe('asset://localhost/%2Fcache%2Fthumbs%2F5450db2a356b2914.jpg');
    expect(image.getAttribute('alt')).toBe('');
    expect(image.getAttribute('draggable')).toBe('false');
    expect(image.getAttribute('decoding')).toBe('async');
    expect(image.className).toBe('thumb');
    fireEvent.load(image);
    expect(image.className).toBe('thumb loaded');
  });

  it('shows a cached thumbnail at once in a second tile, without a new request', async () => {
    invoke.mockResolvedValue('/cache/thumbs/t.jpg');
    render(<ThumbnailTile photo={photo} />);
    await act(async () => FakeObserver.bringNear());
    const second = render(<ThumbnailTile photo={{ ...photo }} />);
    expect(img(second.container)!.getAttribute('src')).toBe('asset://localhost/%2Fcache%2Fthumbs%2Ft.jpg');
    await act(async () => FakeObserver.bringNear());
    expect(thumbCalls()).toHaveLength(1);
  });

  it('asks again for a rewritten photo (new mtime)', async () => {
    invoke.mockResolvedValueOnce('/cache/thumbs/old.jpg').mockResolvedValueOnce('/cache/thumbs/new.jpg');
    const { container, rerender } = render(<ThumbnailTile photo={photo} />);
    await act(async () => FakeObserver.bringNear());
    rerender(<ThumbnailTile photo={{ ...photo, mtime: photo.mtime + 1 }} />);
    expect(img(container)).toBeNull();
    await act(async () => FakeObserver.bringNear());
    expect(img(container)!.getAttribute('src')).toBe('asset://localhost/%2Fcache%2Fthumbs%2Fnew.jpg');
    expect(thumbCalls()).toHaveLength(2);
  });

  it('falls back to the photo itself and caches nothing when the thumbnail fails', async () => {
    invoke.mockRejectedValue('JPEG illisible');
    const { container } = render(<ThumbnailTile photo={photo} />);
    await act(async () => FakeObserver.bringNear());
    expect(img(container)!.getAttribute('src')).toBe('asset://localhost/%2Fshoot%2Fa%20b.jpg');
    expect(cachedThumbnail(photo)).toBeUndefined();
    const again = render(<ThumbnailTile photo={photo} />);
    await act(async () => FakeObserver.bringNear());
    expect(thumbCalls()).toHaveLength(2);
    expect(img(again.container)!.getAttribute('src')).toBe('asset://localhost/%2Fshoot%2Fa%20b.jpg');
  });

  it('shows nothing, not a broken picture, when the photo itself is gone too', async () => {
    invoke.mockRejectedValue('No such file or directory (os error 2)');
    const { container } = render(<ThumbnailTile photo={photo} />);
    await act(async () => FakeObserver.bringNear());
    fireEvent.error(img(container)!);
    expect(img(container)).toBeNull();
    expect(container.querySelector('.thumb-tile')).not.toBeNull();
  });

  it('still caches a thumbnail that arrives after its tile has gone', async () => {
    let answer!: (path: string) => void;
    invoke.mockImplementation(() => new Promise((resolve) => (answer = resolve as (p: string) => void)));
    const first = render(<ThumbnailTile photo={photo} />);
    await act(async () => FakeObserver.bringNear());
    first.unmount();
    await act(async () => answer('/cache/thumbs/late.jpg'));
    expect(cachedThumbnail(photo)).toBe('asset://localhost/%2Fcache%2Fthumbs%2Flate.jpg');
    const later = render(<ThumbnailTile photo={photo} />);
    expect(img(later.container)!.getAttribute('src')).toBe('asset://localhost/%2Fcache%2Fthumbs%2Flate.jpg');
  });

  it('shows a thumbnail that reached the cache after the tile was drawn but before it started watching', () => {
    // Layout effects run before the tile's own effect: the cache fills in between.
    function ArrivesMeanwhile() {
      useLayoutEffect(() => cacheThumbnail(photo, 'asset://localhost/%2Fcache%2Fthumbs%2Fmeanwhile.jpg'), []);
      return null;
    }
    const { container } = render(
      <>
        <ThumbnailTile photo={photo} />
        <ArrivesMeanwhile />
      </>,
    );
    expect(img(container)!.getAttribute('src')).toBe('asset://localhost/%2Fcache%2Fthumbs%2Fmeanwhile.jpg');
    expect(FakeObserver.watching()).toBe(0);
    expect(thumbCalls()).toHaveLength(0);
  });

  it('shows a thumbnail that reached the cache while the tile was watching, without asking again', async () => {
    // Asked ahead for the screen: the answer lands between the tile's drawing and its first report.
    const { container } = render(<ThumbnailTile photo={photo} />);
    expect(FakeObserver.watching()).toBe(1);
    cacheThumbnail(photo, 'asset://localhost/%2Fcache%2Fthumbs%2Fahead.jpg');
    await act(async () => FakeObserver.bringNear());
    expect(img(container)!.getAttribute('src')).toBe('asset://localhost/%2Fcache%2Fthumbs%2Fahead.jpg');
    expect(thumbCalls()).toHaveLength(0);
  });

  it('stops watching a tile that goes before coming near', () => {
    const { unmount } = render(<ThumbnailTile photo={photo} />);
    expect(FakeObserver.watching()).toBe(1);
    unmount();
    expect(FakeObserver.watching()).toBe(0);
    FakeObserver.bringNear();
    expect(thumbCalls()).toHaveLength(0);
  });
});

describe('ThumbnailTile in a scrolling grid', () => {
  // Ten tiles in a scrolling box; two native workers; every answer held back until the test gives it.
  const photos: Photo[] = Array.from({ length: 10 }, (_, i) => ({ name: `p${i}.jpg`, path: `/shoot/p${i}.jpg`, mtime: 1700000000000 + i }));
  let answers: Map<string, ReturnType<typeof deferred<string>>>;
  let inFlight: number;
  let mostInFlight: number;

  beforeEach(() => {
    vi.stubGlobal('navigator', { ...navigator, hardwareConcurrency: 2 });
    answers = new Map();
    inFlight = 0;
    mostInFlight = 0;
    invoke.mockImplementation((_cmd, args) => {
      const d = deferred<string>();
      answers.set(String(args?.path), d);
      mostInFlight = Math.max(mostInFlight, ++inFlight);
      return d.promise.finally(() => (inFlight -= 1));
    });
  });

  const sent = () => thumbCalls().map(([, a]) => (a as { path: string }).path.replace('/shoot/', '').replace('.jpg', ''));
  const tile = (c: HTMLElement, i: number) => c.querySelectorAll('.thumb-tile')[i];
  const answer = async (name: string) => act(async () => answers.get(`/shoot/${name}.jpg`)!.resolve(`/cache/thumbs/${name}.jpg`));
  const renderGrid = () =>
    render(
      <div data-testid="scroller" style={{ overflowY: 'auto' }}>
        {photos.map((p) => (
          <ThumbnailTile key={p.path} photo={p} />
        ))}
      </div>,
    );

  it('measures the margin against the scrolling box, not the window', () => {
    const { getByTestId } = renderGrid();
    expect(FakeObserver.all).toHaveLength(photos.length);
    for (const o of FakeObserver.all) expect(o.options?.root).toBe(getByTestId('scroller'));
  });

  it('sends nothing for tiles scrolled past before their turn, the latest visible first, never more than the workers', async () => {
    const { container } = renderGrid();
    // A fast scroll: tiles 0 to 7 come near one after another; 2 to 5 leave again before any answer.
    await act(async () => {
      for (let i = 0; i <= 7; i++) FakeObserver.report(tile(container, i), true);
    });
    expect(sent()).toEqual(['p0', 'p1']);
    await act(async () => {
      for (let i = 2; i <= 5; i++) FakeObserver.report(tile(container, i), false);
    });
    // A tile already sent that leaves keeps its request and still shows its answer.
    await act(async () => FakeObserver.report(tile(container, 0), false));
    await answer('p0');
    expect(sent()).toEqual(['p0', 'p1', 'p7']);
    expect(tile(container, 0).querySelector('img')!.getAttribute('src')).toBe('asset://localhost/%2Fcache%2Fthumbs%2Fp0.jpg');
    await answer('p1');
    expect(sent()).toEqual(['p0', 'p1', 'p7', 'p6']);
    await answer('p7');
    await answer('p6');
    // Nothing left waiting: the tiles scrolled past asked for nothing and show nothing.
    expect(sent()).toEqual(['p0', 'p1', 'p7', 'p6']);
    for (let i = 2; i <= 5; i++) expect(tile(container, i).querySelector('img')).toBeNull();
    expect(mostInFlight).toBe(2);

    // Scrolling back brings a dropped tile near again: it asks once more.
    await act(async () => FakeObserver.report(tile(container, 3), true));
    expect(sent()).toEqual(['p0', 'p1', 'p7', 'p6', 'p3']);
    await answer('p3');
    expect(tile(container, 3).querySelector('img')!.getAttribute('src')).toBe('asset://localhost/%2Fcache%2Fthumbs%2Fp3.jpg');
  });

  it('serves the tiles on screen before those only in the margin below them', async () => {
    const { container, getByTestId } = renderGrid();
    // A box 400 px high; tiles 100 px high one under the other: 0 to 3 on screen, 4 to 6 in the margin.
    const place = (el: Element, top: number, height: number) =>
      Object.defineProperty(el, 'getBoundingClientRect', { value: () => ({ top, bottom: top + height, left: 0, right: 200, width: 200, height }) });
    place(getByTestId('scroller'), 0, 400);
    photos.forEach((_, i) => place(tile(container, i), i * 100, 100));
    await act(async () => {
      for (let i = 0; i <= 6; i++) FakeObserver.report(tile(container, i), true);
    });
    expect(sent()).toEqual(['p0', 'p1']);
    for (const name of ['p0', 'p1', 'p3', 'p2']) await answer(name);
    expect(sent()).toEqual(['p0', 'p1', 'p3', 'p2', 'p6', 'p5']);
  });

  it('lets the tiles now near overtake those queued earlier, and frees every place when tiles unmount', async () => {
    const { container, unmount } = renderGrid();
    await act(async () => {
      for (const i of [0, 1, 2, 3]) FakeObserver.report(tile(container, i), true);
    });
    // Jump to the end of the grid: the last tiles arrive after 2 and 3 and go first.
    await act(async () => {
      for (const i of [8, 9]) FakeObserver.report(tile(container, i), true);
    });
    await answer('p0');
    await answer('p1');
    expect(sent()).toEqual(['p0', 'p1', 'p9', 'p8']);
    // The grid goes (filter change, closing): the tiles still waiting never go out.
    unmount();
    await act(async () => {
      answers.get('/shoot/p9.jpg')!.resolve('/cache/thumbs/p9.jpg');
      answers.get('/shoot/p8.jpg')!.resolve('/cache/thumbs/p8.jpg');
    });
    expect(sent()).toEqual(['p0', 'p1', 'p9', 'p8']);
    // And the two places are free again for a new grid.
    const again = renderGrid();
    await act(async () => {
      for (const i of [4, 5]) FakeObserver.report(tile(again.container, i), true);
    });
    expect(sent().slice(4)).toEqual(['p4', 'p5']);
  });
});
