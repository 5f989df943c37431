// Page script spent appending a burst of 300 announced photos into a session
// of 50,000, in the session model as the page runs it (the model re-renders once
// per photo, as each announcement arrives in its own task). Run by hand:
//
//   cd ui && npx vitest bench --run --dir bench session_append
//
// The session is opened once; each iteration times one more burst of new photos.

import { act, renderHook } from '@testing-library/react';
import { bench, describe, vi } from 'vitest';

vi.mock('../src/bridge', async () => (await import('../src/test/fakeBridge')).fakeBridgeModule());

import { fire, invoke, resetFakeBridge } from '../src/test/fakeBridge';
import type { OpenResult, Photo } from '../src/session/types';
import { useSession } from '../src/session/useSession';

const LISTED = 50_000;
const BURST = 300;

const photo = (name: string, mtime: number): Photo => ({ name, path: `/shoot/${name}`, mtime });
const listed = Array.from({ length: LISTED }, (_, i) => photo(`IMG_${i}.jpg`, i));

let hook: ReturnType<typeof renderHook<ReturnType<typeof useSession>, { result: OpenResult }>> | null = null;
let round = 0;

async function open() {
  resetFakeBridge();
  invoke.mockResolvedValue(null);
  const result: OpenResult = { folder: '/shoot', photos: listed, session: { version: 1, photos: {} } };
  hook = renderHook(({ result: r }) => useSession(r), { initialProps: { result } });
  await act(async () => {});
}

describe(`burst of ${BURST} into ${LISTED} photos`, () => {
  bench(
    'useSession',
    () => {
      round += 1;
      const before = hook!.result.current!.photos.length;
      for (let i = 0; i < BURST; i++) act(() => fire('photo-added', photo(`NEW_${round}_${i}.jpg`, LISTED + i)));
      if (hook!.result.current!.photos.length !== before + BURST) throw new Error('burst not appended once each');
    },
    { time: 0, iterations: 20, warmupIterations: 0, setup: async () => void (hook ?? (await open())) },
  );
});
