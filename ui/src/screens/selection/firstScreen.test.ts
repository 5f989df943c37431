import { beforeEach, describe, expect, it, vi } from 'vitest';

vi.mock('../../bridge', async () => (await import('../../test/fakeBridge')).fakeBridgeModule());

import { invoke, resetFakeBridge } from '../../test/fakeBridge';
import { photoSrc } from '../../session/helpers';
import { thumbnailCache } from '../../session/thumbnailCache';
import { resetThumbnailQueue } from '../../session/thumbnailQueue';
import { prefetchFirstScreen, tilesInFirstScreen } from './firstScreen';

describe('tilesInFirstScreen', () => {
  // Columns of at least 180 px with 16 px gaps in the width less 28 px padding each side and the
  // 10 px scroll bar; rows of the shortest tile (135 px box + gap) in the window height.
  it.each([
    [1280, 820, 6 * 6],
    [1000, 680, 4 * 5],
    [1920, 1080, 9 * 8],
    [120, 90, 1],
  ])('%i x %i: %i tiles', (width, height, tiles) => {
    expect(tilesInFirstScreen(width, height)).toBe(tiles);
  });
});

describe('prefetchFirstScreen', () => {
  beforeEach(() => {
    resetFakeBridge();
    resetThumbnailQueue();
    thumbnailCache.clear();
    vi.stubGlobal('navigator', { hardwareConcurrency: 8 });
    invoke.mockImplementation((_cmd: string, args?: Record<string, unknown>) => Promise.resolve(`/thumbs/${String(args?.path).slice(3)}`));
    return () => vi.unstubAllGlobals();
  });

  it('asks for the first screen only, skips what is known, and files the answers for the tiles', async () => {
    const photos = Array.from({ length: 40 }, (_, i) => ({ name: `p${i}.jpg`, path: `/s/p${i}.jpg`, mtime: 7 }));
    thumbnailCache.set('/s/p1.jpg7', 'asset://localhost/known');
    // 300 x 200: one column, two rows; the second photo is known already.
    prefetchFirstScreen(photos, 300, 200);
    await vi.waitFor(() => expect(thumbnailCache.get('/s/p0.jpg7')).toBe(photoSrc('/thumbs/p0.jpg')));
    const asked = invoke.mock.calls.filter(([c]) => c === 'thumbnail').map(([, a]) => (a as { path: string }).path);
    expect(asked).toEqual(['/s/p0.jpg']);
    expect(thumbnailCache.get('/s/p1.jpg7')).toBe('asset://localhost/known');
  });
});
