import { act, renderHook } from '@testing-library/react';
import { StrictMode } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

vi.mock('../bridge', async () => (await import('../test/fakeBridge')).fakeBridgeModule());

import { closeWindow, fire, invoke, listenerCount, resetFakeBridge } from '../test/fakeBridge';
import type { OpenResult, Photo } from './types';
import { pathIn } from './helpers';
import { openPhotoFeed, type PhotoFeed } from './photoFeed';
import { useSession, type SessionModel } from './useSession';

const photo = (name: string, mtime = 1, folder = '/shoot'): Photo => ({ name, path: `${folder}/${name}`, mtime });

function opened(folder = '/shoot', marks: OpenResult['session']['photos'] = {}): OpenResult {
  return { folder, photos: [photo('a.jpg', 1, folder), photo('b.jpg', 2, folder)], session: { version: 1, photos: marks } };
}

/** The save_session calls made so far, as [folder, session] pairs. */
const saves = () => invoke.mock.calls.filter(([cmd]) => cmd === 'save_session').map(([, args]) => args);

function mount(initial: OpenResult | null) {
  return renderHook<SessionModel | null, { result: OpenResult | null; feed?: PhotoFeed }>(({ result, feed }) => useSession(result, feed), {
    initialProps: { result: initial },
    wrapper: StrictMode,
  });
}

beforeEach(() => {
  resetFakeBridge();
  invoke.mockResolvedValue(null);
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
});

describe('useSession', () => {
  it('is nothing until a folder is opened, then the opened photos and marks', () => {
    const hook = mount(null);
    expect(hook.result.current).toBeNull();
    hook.rerender({ result: opened('/shoot', { 'a.jpg': { level: 'coeur', emails: ['b@x.org', 'a@x.org'] }, 'gone.jpg': { emails: ['a@x.org', 'Z@x.org'] } }) });
    const s = hook.result.current!;
    expect(s.folder).toBe('/shoot');
    expect(s.photos.map((p) => p.name)).toEqual(['a.jpg', 'b.jpg']);
    expect(s.marks['a.jpg']).toEqual({ level: 'coeur', emails: ['b@x.org', 'a@x.org'] });
    expect(s.knownEmails).toEqual(['Z@x.org', 'a@x.org', 'b@x.org']);
    expect(s.saveError).toBeNull();
  });

  it('gives three changes within 300 ms one save holding all three', async () => {
    const hook = mount(opened('/shoot', { 'old.jpg': { comment: 'kept' } }));
    act(() => hook.result.current!.setLevel('a.jpg', 'coeur'));
    act(() => vi.advanceTimersByTime(100));
    act(() => hook.result.current!.setComment('b.jpg', 'flou'));
    act(() => vi.advanceTimersByTime(199));
    act(() => hook.result.current!.setEmails('a.jpg', ['ana@example.com']));
    act(() => vi.advanceTimersByTime(299));
    expect(saves()).toEqual([]);
    await act(async () => vi.advanceTimersByTime(1));
    expect(saves()).toEqual([
      {
        folder: '/shoot',
        session: {
          version: 1,
          photos: {
            'old.jpg': { comment: 'kept' },
            'a.jpg': { level: 'coeur', emails: ['ana@example.com'] },
            'b.jpg': { comment: 'flou' },
          },
        },
      },
    ]);
    expect(hook.result.current!.knownEmails).toEqual(['ana@example.com']);
  });

  it('sends a level set then cleared within 300 ms without a level key', async () => {
    const hook = mount(opened());
    act(() => hook.result.current!.setLevel('a.jpg', 'peut'));
    act(() => hook.result.current!.setLevel('a.jpg', undefined));
    await act(async () => vi.advanceTimersByTime(300));
    const sent = saves() as { session: { photos: Record<string, object> } }[];
    expect(sent).toHaveLength(1);
    expect(sent[0].session.photos['a.jpg']).toEqual({});
    expect('level' in sent[0].session.photos['a.jpg']).toBe(false);
    // The blank mark stays in the map.
    expect(hook.result.current!.marks).toHaveProperty(['a.jpg']);
  });

  it('saves a level, then, pressed again later, the mark without level', async () => {
    const hook = mount(opened('/shoot', { 'a.jpg': { comment: 'c', social: true } }));
    act(() => hook.result.current!.setLevel('a.jpg', 'non'));
    await act(async () => vi.advanceTimersByTime(400));
    act(() => hook.result.current!.setLevel('a.jpg', null));
    await act(async () => vi.advanceTimersByTime(400));
    expect(saves().map((a) => (a as { session: { photos: object } }).session.photos)).toEqual([
      { 'a.jpg': { comment: 'c', social: true, level: 'non' } },
      { 'a.jpg': { comment: 'c', social: true } },
    ]);
  });

  it('keeps a failed save as saveError until a later save succeeds', async () => {
    const hook = mount(opened());
    invoke.mockRejectedValueOnce('save_notes::No space left on device (os error 28)');
    act(() => hook.result.current!.setSocial('a.jpg', true));
    await act(async () => vi.advanceTimersByTime(300));
    expect(hook.result.current!.saveError).toBe('save_notes::No space left on device (os error 28)');
    expect(hook.result.current!.marks['a.jpg']).toEqual({ social: true });
    // No retry on its own.
    await act(async () => vi.advanceTimersByTime(5000));
    expect(saves()).toHaveLength(1);
    act(() => hook.result.current!.setSocial('b.jpg', false));
    await act(async () => vi.advanceTimersByTime(300));
    expect(saves()).toHaveLength(2);
    expect(hook.result.current!.saveError).toBeNull();
  });

  it('runs a waiting save for its own folder when another folder is opened', async () => {
    const hook = mount(opened('/first'));
    act(() => hook.result.current!.setLevel('a.jpg', 'coeur'));
    const second = opened('/second', { 'x.jpg': { level: 'peut' } });
    hook.rerender({ result: second });
    expect(hook.result.current!.folder).toBe('/second');
    expect(hook.result.current!.marks).toEqual({ 'x.jpg': { level: 'peut' } });
    await act(async () => vi.advanceTimersByTime(300));
    expect(saves()).toEqual([{ folder: '/first', session: { version: 1, photos: { 'a.jpg': { level: 'coeur' } } } }]);
  });

  it('appends announced photos once by path, even with a known name', async () => {
    const hook = mount(opened());
    await act(async () => {});
    expect(listenerCount('photo-added')).toBe(1);
    act(() => fire('photo-added', photo('c.jpg', 3)));
    act(() => fire('photo-added', photo('c.jpg', 4)));
    act(() => fire('photo-added', photo('a.jpg')));
    act(() => fire('photo-added', { name: 'a.jpg', path: '/elsewhere/a.jpg', mtime: 5 }));
    expect(hook.result.current!.photos.map((p) => p.path)).toEqual(['/shoot/a.jpg', '/shoot/b.jpg', '/shoot/c.jpg', '/elsewhere/a.jpg']);
  });

  it('appends a burst into a long session once each, in arrival order, and leaves the open result alone', async () => {
    const listed = Array.from({ length: 5000 }, (_, i) => photo(`l${i}.jpg`, i));
    const result: OpenResult = { folder: '/shoot', photos: listed, session: { version: 1, photos: {} } };
    const hook = mount(result);
    await act(async () => {});
    const before = hook.result.current!;
    const burst = Array.from({ length: 300 }, (_, i) => photo(`n${i}.jpg`, 10000 + i));
    act(() => {
      for (const p of burst) fire('photo-added', p);
      for (const p of burst.slice(0, 50)) fire('photo-added', p); // announced again
      fire('photo-added', listed[42]);
    });
    const after = hook.result.current!;
    expect(after).not.toBe(before); // the model object changes, so its readers render again
    expect(after.photos).toHaveLength(5300);
    expect(after.photos.slice(5000)).toEqual(burst);
    expect(new Set(after.photos.map((p) => p.path)).size).toBe(5300);
    expect(result.photos).toHaveLength(5000);
  });

  it('a new session grows its own list, even to the length the previous one reached', async () => {
    const hook = mount(opened('/first'));
    await act(async () => {});
    act(() => fire('photo-added', photo('c.jpg', 3, '/first')));
    const first = hook.result.current!.photos;
    hook.rerender({ result: opened('/second') });
    await act(async () => {});
    act(() => fire('photo-added', photo('z.jpg', 9, '/second')));
    expect(hook.result.current!.photos.map((p) => p.path)).toEqual(['/second/a.jpg', '/second/b.jpg', '/second/z.jpg']);
    expect(first.map((p) => p.name)).toEqual(['a.jpg', 'b.jpg', 'c.jpg']);
  });

  it('listens for the current session only, and stops when it goes', async () => {
    const hook = mount(opened('/first'));
    await act(async () => {});
    hook.rerender({ result: opened('/second') });
    await act(async () => {});
    expect(listenerCount('photo-added')).toBe(1);
    act(() => fire('photo-added', photo('n.jpg', 9, '/second')));
    expect(hook.result.current!.photos.map((p) => p.name)).toEqual(['a.jpg', 'b.jpg', 'n.jpg']);
    hook.unmount();
    expect(listenerCount('photo-added')).toBe(0);
  });

  describe('photos announced while the folder opens', () => {
    it('keeps what arrives for the folder before the answer and puts it after the listed photos', async () => {
      const feed = openPhotoFeed('/shoot');
      act(() => fire('photo-added', photo('c.jpg', 3)));
      act(() => fire('photo-added', photo('old.jpg', 1, '/previous'))); // a previous folder's late photo
      act(() => fire('photo-added', photo('a.jpg'))); // also in the listing
      act(() => fire('photo-added', { nonsense: true }));
      const result = opened();
      act(() => fire('photo-added', photo('d.jpg', 4))); // during open_tv, before the screen shows
      const hook = mount(null);
      hook.rerender({ result, feed });
      expect(hook.result.current!.photos.map((p) => p.name)).toEqual(['a.jpg', 'b.jpg', 'c.jpg', 'd.jpg']);
      await act(async () => {});
      // The session listens through the same feed: one listener, and it keeps receiving.
      expect(listenerCount('photo-added')).toBe(1);
      act(() => fire('photo-added', photo('e.jpg', 5)));
      expect(hook.result.current!.photos.map((p) => p.name)).toEqual(['a.jpg', 'b.jpg', 'c.jpg', 'd.jpg', 'e.jpg']);
      hook.unmount();
      expect(listenerCount('photo-added')).toBe(0);
    });

    it('a closed feed (a start that failed) listens no more and keeps nothing', async () => {
      const feed = openPhotoFeed('/shoot');
      act(() => fire('photo-added', photo('c.jpg', 3)));
      feed.close();
      await act(async () => {});
      expect(listenerCount('photo-added')).toBe(0);
      expect(feed.waiting).toEqual([]);
    });

    it.each([
      ['/shoot', 'a.jpg', '/shoot/a.jpg'],
      ['/shoot/', 'a.jpg', '/shoot/a.jpg'],
      ['/', 'a.jpg', '/a.jpg'],
      ['shoot', 'é #1.png', 'shoot/é #1.png'],
    ])('names a photo of %s as the native side does', (folder, name, path) => {
      expect(pathIn(folder, name)).toBe(path);
    });
  });

  it('keeps a waiting save of the previous folder when the new folder changes within 300 ms', async () => {
    const hook = mount(opened('/first'));
    act(() => hook.result.current!.setLevel('a.jpg', 'coeur'));
    act(() => vi.advanceTimersByTime(100));
    hook.rerender({ result: opened('/second') });
    act(() => hook.result.current!.setLevel('b.jpg', 'non'));
    await act(async () => vi.advanceTimersByTime(300));
    expect(saves()).toEqual([
      { folder: '/first', session: { version: 1, photos: { 'a.jpg': { level: 'coeur' } } } },
      { folder: '/second', session: { version: 1, photos: { 'b.jpg': { level: 'non' } } } },
    ]);
  });

  it('writes every waiting save when the window is about to close, and closes once they are answered', async () => {
    const pending: (() => void)[] = [];
    invoke.mockImplementation((cmd) =>
      cmd === 'save_session' ? new Promise<null>((r) => pending.push(() => r(null))) : Promise.resolve(null),
    );
    const hook = mount(opened('/first'));
    act(() => hook.result.current!.setLevel('a.jpg', 'coeur'));
    hook.rerender({ result: opened('/second') });
    act(() => hook.result.current!.setSocial('b.jpg', true));

    let closed = false;
    const closing = closeWindow().then(() => (closed = true));
    await act(async () => {});
    // Both written at once, without waiting for their timers.
    expect(saves()).toEqual([
      { folder: '/first', session: { version: 1, photos: { 'a.jpg': { level: 'coeur' } } } },
      { folder: '/second', session: { version: 1, photos: { 'b.jpg': { social: true } } } },
    ]);
    pending[0]();
    await act(async () => {});
    expect(closed).toBe(false);
    pending[1]();
    await act(async () => closing);
    expect(closed).toBe(true);
    // Their timers are gone: nothing is written twice.
    await act(async () => vi.advanceTimersByTime(1000));
    expect(saves()).toHaveLength(2);
  });

  it('lets the window close at once with nothing waiting, and after a failed save', async () => {
    const hook = mount(opened());
    await act(async () => closeWindow());
    expect(saves()).toEqual([]);
    invoke.mockRejectedValue('save_notes::Read-only file system (os error 30)');
    act(() => hook.result.current!.setLevel('a.jpg', 'peut'));
    await act(async () => closeWindow());
    expect(saves()).toHaveLength(1);
    expect(hook.result.current!.saveError).toBe('save_notes::Read-only file system (os error 30)');
  });
});
