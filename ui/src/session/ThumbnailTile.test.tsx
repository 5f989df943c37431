import { act, fireEvent, render } from '@testing-library/react';
import { useLayoutEffect } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

vi.mock('../bridge', async () => (await import('../test/fakeBridge')).fakeBridgeModule());

import { invoke, resetFakeBridge } from '../test/fakeBridge';
import { cacheThumbnail, cachedThumbnail, resetThumbnailCache } from '../test/thumbnails';
import { ThumbnailTile } from './ThumbnailTile';
import type { Photo } from './types';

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

  it('stops watching a tile that goes before coming near', () => {
    const { unmount } = render(<ThumbnailTile photo={photo} />);
    expect(FakeObserver.watching()).toBe(1);
    unmount();
    expect(FakeObserver.watching()).toBe(0);
    FakeObserver.bringNear();
    expect(thumbCalls()).toHaveLength(0);
  });
});
