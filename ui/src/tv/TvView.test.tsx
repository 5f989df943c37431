import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

vi.mock('../bridge', async () => (await import('../test/fakeBridge')).fakeBridgeModule());

// Each picture decodes when the test says so (or at once in auto mode), or fails.
const decoding = vi.hoisted(() => {
  const waiting = new Map<string, { resolve: () => void; reject: (e: unknown) => void; loaded: () => void }>();
  const state = { auto: true, calls: [] as string[] };
  const signals = new Map<string, AbortSignal>();
  return { waiting, state, signals };
});
vi.mock('../picture/decodePicture', () => ({
  decodePicture: (src: string, signal: AbortSignal, loaded: () => void) => {
    decoding.state.calls.push(src);
    decoding.signals.set(src, signal);
    if (decoding.state.auto) return Promise.resolve();
    return new Promise<void>((resolve, reject) => decoding.waiting.set(src, { resolve, reject, loaded }));
  },
}));

import { argsOf, emit, fire, invoke, listen, listenerCount, resetFakeBridge } from '../test/fakeBridge';
import { IDLE_MS, TvView } from './TvView';
import { BADGE_MS } from './tvStage';
import type { TvShow } from './tvShow';

const A = 'asset://localhost/%2Fshoot%2Fa.jpg';
const B = 'asset://localhost/%2Fshoot%2Fb.jpg';
const C = 'asset://localhost/%2Fshoot%2Fc.jpg';

async function mount() {
  const r = render(<TvView />);
  await act(async () => {}); // the listener is registered
  return r;
}

async function send(message: Partial<TvShow> | unknown) {
  const payload =
    message !== null && typeof message === 'object' ? { src: null, name: null, level: null, fresh: false, ...message } : message;
  await act(async () => fire('tv-show', payload));
}

async function decoded(src: string) {
  await act(async () => decoding.waiting.get(src)!.resolve());
}

async function failed(src: string) {
  await act(async () => decoding.waiting.get(src)!.reject(new Error('EncodingError')));
}

const pictures = () => [...document.querySelectorAll<HTMLImageElement>('.tv-picture')];
const sources = () => pictures().map((img) => img.getAttribute('src'));
const badge = () => document.querySelector('.tv-badge');
const pill = () => document.querySelector<HTMLElement>('.tv-level');
const waiting = () => document.querySelector('.tv-wait');
const advance = (ms: number) => act(() => vi.advanceTimersByTime(ms));
const fadeEnds = (img: HTMLImageElement) => act(() => fireEvent.animationEnd(img));

beforeEach(() => {
  vi.useFakeTimers();
  resetFakeBridge();
  decoding.waiting.clear();
  decoding.signals.clear();
  decoding.state.auto = true;
  decoding.state.calls = [];
});
afterEach(() => {
  vi.useRealTimers();
});

describe('TvView start', () => {
  it('waits for the first photo with a spinner and announces itself once it listens', async () => {
    let registered!: () => void;
    listen.mockImplementationOnce(
      (_event, handler) =>
        new Promise((resolve) => {
          registered = () => resolve(() => {});
          void handler;
        }),
    );
    render(<TvView />);
    expect(screen.getByText('En attente de la première photo')).toBeTruthy();
    expect(document.querySelector('.tv-wait .spinner')).not.toBeNull();
    expect(listen).toHaveBeenCalledWith('tv-show', expect.any(Function));
    await act(async () => {});
    expect(emit).not.toHaveBeenCalled();
    await act(async () => registered());
    expect(emit).toHaveBeenCalledTimes(1);
    expect(emit).toHaveBeenCalledWith('tv-ready');
  });

  it('gone before its listener is registered: stops listening and announces nothing', async () => {
    const unlisten = vi.fn();
    let registered!: () => void;
    listen.mockImplementationOnce(() => new Promise((resolve) => (registered = () => resolve(unlisten))));
    const { unmount } = render(<TvView />);
    unmount();
    await act(async () => registered());
    expect(unlisten).toHaveBeenCalledTimes(1);
    expect(emit).not.toHaveBeenCalled();
  });

  it('stops listening when it goes', async () => {
    const { unmount } = await mount();
    expect(listenerCount('tv-show')).toBe(1);
    unmount();
    expect(listenerCount('tv-show')).toBe(0);
  });

  it('a refused listener leaves the waiting state up and raises nothing', async () => {
    listen.mockImplementationOnce(async () => {
      throw 'plugin:event|listen not allowed';
    });
    await mount();
    expect(waiting()).not.toBeNull();
    expect(emit).not.toHaveBeenCalled();
  });
});

describe('TvView messages', () => {
  it('a fresh photo comes up once decoded, with the badge for 2,500 ms', async () => {
    decoding.state.auto = false;
    await mount();
    await send({ src: A, name: 'a.jpg', fresh: true });
    expect(waiting()).not.toBeNull();
    expect(badge()).toBeNull();
    await decoded(A);
    expect(waiting()).toBeNull();
    expect(sources()).toEqual([A]);
    expect(badge()?.textContent).toBe(' Nouvelle photo');
    expect(badge()?.querySelector('.tv-badge-dot')).not.toBeNull();
    expect(pill()).toBeNull();
    await advance(BADGE_MS - 1);
    expect(badge()).not.toBeNull();
    await advance(1);
    expect(badge()).toBeNull();
    expect(sources()).toEqual([A]);
  });

  it('two fresh photos 1 s apart: the badge stays until 2,500 ms after the second', async () => {
    await mount();
    await send({ src: A, fresh: true });
    await advance(1000);
    await send({ src: B, fresh: true });
    await advance(BADGE_MS - 1);
    expect(badge()).not.toBeNull();
    await advance(1);
    expect(badge()).toBeNull();
  });

  it('a new photo that is not fresh fades in over the previous one without a badge', async () => {
    await mount();
    await send({ src: A });
    const [first] = pictures();
    await fadeEnds(first);
    await send({ src: B });
    expect(sources()).toEqual([A, B]);
    expect(pictures()[0]).toBe(first);
    expect(badge()).toBeNull();
    await fadeEnds(first); // the picture underneath finishing changes nothing
    expect(sources()).toEqual([A, B]);
    await fadeEnds(pictures()[1]);
    expect(sources()).toEqual([B]);
  });

  it('the same photo again: no new fade; only the level changes, and null removes it', async () => {
    await mount();
    await send({ src: A, level: 'coeur' });
    const [img] = pictures();
    expect(pill()?.textContent).toBe('Coup de cœur');
    await send({ src: A, level: 'non' });
    expect(pictures()).toEqual([img]);
    expect(pill()?.textContent).toBe('Non');
    await send({ src: A, level: null });
    expect(pictures()).toEqual([img]);
    expect(pill()).toBeNull();
    expect(decoding.state.calls).toEqual([A]);
  });

  it.each([
    ['coeur', 'Coup de cœur', 'rgb(61, 214, 140)', 'rgb(7, 33, 15)'],
    ['peut', 'Peut-être', 'rgb(245, 197, 66)', 'rgb(42, 32, 5)'],
    ['non', 'Non', 'rgb(229, 72, 77)', 'rgb(255, 255, 255)'],
  ])('the %s pill: its name, colour and ink', async (level, name, background, color) => {
    await mount();
    await send({ src: A, level });
    expect(pill()?.textContent).toBe(name);
    expect(pill()?.style.background).toBe(background);
    expect(pill()?.style.color).toBe(color);
  });

  it.each([['super'], ['Coeur'], [''], [5]])('no pill for the level %j', async (level) => {
    await mount();
    await send({ src: A, level });
    expect(sources()).toEqual([A]);
    expect(pill()).toBeNull();
  });

  it.each([[null], ['']])('a fresh message without a photo (src %j) shows no badge and keeps waiting', async (src) => {
    await mount();
    await send({ src, fresh: true, level: 'coeur' });
    expect(badge()).toBeNull();
    expect(pill()).toBeNull();
    expect(waiting()).not.toBeNull();
    expect(decoding.state.calls).toEqual([]);
  });

  it.each([[null], ['text'], [{ src: 7, level: ['coeur'], fresh: 'yes' }]])(
    'a malformed payload %j shows nothing and breaks nothing',
    async (payload) => {
      await mount();
      await act(async () => fire('tv-show', payload));
      expect(waiting()).not.toBeNull();
      await send({ src: A, fresh: true });
      expect(sources()).toEqual([A]);
      expect(badge()).not.toBeNull();
    },
  );

  it('a message without a photo after one: back to waiting, nothing left underneath', async () => {
    await mount();
    await send({ src: A, level: 'peut' });
    await send({ src: B });
    await send({ src: null, name: null });
    expect(sources()).toEqual([]);
    expect(pill()).toBeNull();
    expect(waiting()).not.toBeNull();
    await send({ src: A });
    expect(sources()).toEqual([A]);
  });

  it('a second photo during a fade: the first goes underneath and the one before it at once', async () => {
    await mount();
    await send({ src: A });
    await fadeEnds(pictures()[0]);
    await send({ src: B, fresh: true });
    const fading = pictures()[1];
    expect(sources()).toEqual([A, B]);
    await send({ src: C, fresh: true });
    expect(sources()).toEqual([B, C]);
    expect(pictures()[0]).toBe(fading);
    await fadeEnds(pictures()[1]);
    expect(sources()).toEqual([C]);
  });

  it('a photo shown again later is a new picture with a fade of its own', async () => {
    await mount();
    await send({ src: A });
    const first = pictures()[0];
    await send({ src: B });
    await send({ src: A });
    expect(sources()).toEqual([B, A]);
    expect(pictures()[1]).not.toBe(first);
  });
});

describe('TvView decoding', () => {
  beforeEach(() => {
    decoding.state.auto = false;
  });

  it('the badge and the pill change when the new picture comes up, not before', async () => {
    await mount();
    await send({ src: A, level: 'coeur' });
    await decoded(A);
    await send({ src: B, level: 'non', fresh: true });
    expect(sources()).toEqual([A]);
    expect(pill()?.textContent).toBe('Coup de cœur');
    expect(badge()).toBeNull();
    await decoded(B);
    expect(sources()).toEqual([A, B]);
    expect(pill()?.textContent).toBe('Non');
    expect(badge()).not.toBeNull();
  });

  it('a picture overtaken before it decoded is dropped, in whatever order the decodes end', async () => {
    await mount();
    await send({ src: A });
    await decoded(A);
    await send({ src: B, fresh: true, level: 'peut' });
    await send({ src: C, level: 'non' });
    await decoded(C);
    expect(sources()).toEqual([A, C]);
    await decoded(B);
    expect(sources()).toEqual([A, C]);
    expect(pill()?.textContent).toBe('Non');
    expect(badge()).toBeNull();
  });

  it.each([
    ['a newer photo', C],
    ['the shown photo again', A],
    ['nothing to show', null],
  ])('a photo still loading lets go of its file when %s comes', async (_, next) => {
    await mount();
    await send({ src: A });
    await decoded(A);
    await send({ src: B });
    expect(decoding.signals.get(B)?.aborted).toBe(false);
    await send({ src: next });
    expect(decoding.signals.get(B)?.aborted).toBe(true);
    if (next === C) expect(decoding.signals.get(C)?.aborted).toBe(false);
  });

  it('a photo whose decode is under way when a newer one comes is not dropped: it comes up in passing', async () => {
    await mount();
    await send({ src: A });
    await decoded(A);
    await send({ src: B, fresh: true });
    decoding.waiting.get(B)!.loaded();
    await send({ src: C, level: 'non' });
    expect(decoding.signals.get(B)?.aborted).toBe(false);
    await decoded(B);
    expect(sources()).toEqual([A, B]);
    expect(badge()).not.toBeNull();
    await decoded(C);
    expect(sources()).toEqual([B, C]);
    expect(pill()?.textContent).toBe('Non');
  });

  it('the TV window closing lets go of the photo still loading', async () => {
    const { unmount } = await mount();
    await send({ src: B });
    unmount();
    expect(decoding.signals.get(B)?.aborted).toBe(true);
  });

  it('the shown photo again while another decodes: the other is dropped and the level changes at once', async () => {
    await mount();
    await send({ src: A, level: 'coeur' });
    await decoded(A);
    await send({ src: B, fresh: true });
    await send({ src: A, level: 'peut' });
    expect(pill()?.textContent).toBe('Peut-être');
    await decoded(B);
    expect(sources()).toEqual([A]);
    expect(badge()).toBeNull();
  });

  it('the photo being decoded sent again: decoded once, with the last level and the announcement kept', async () => {
    await mount();
    await send({ src: A, fresh: true, level: 'coeur' });
    await send({ src: A, fresh: false, level: 'peut' });
    await decoded(A);
    expect(decoding.state.calls).toEqual([A]);
    expect(pill()?.textContent).toBe('Peut-être');
    expect(badge()).not.toBeNull();
  });

  it('a photo that cannot be loaded leaves the picture and its pill, shows no badge; the next one shows', async () => {
    await mount();
    await send({ src: A, level: 'coeur' });
    await decoded(A);
    await send({ src: B, fresh: true, level: 'non' });
    await failed(B);
    expect(sources()).toEqual([A]);
    expect(pill()?.textContent).toBe('Coup de cœur');
    expect(badge()).toBeNull();
    await send({ src: C, fresh: true });
    await decoded(C);
    expect(sources()).toEqual([A, C]);
    expect(badge()).not.toBeNull();
    expect(pill()).toBeNull();
  });

  it('a first photo that cannot be loaded keeps the waiting state', async () => {
    await mount();
    await send({ src: A, fresh: true });
    await failed(A);
    expect(waiting()).not.toBeNull();
    expect(badge()).toBeNull();
    await send({ src: A, fresh: true });
    expect(decoding.state.calls).toEqual([A, A]);
  });

  it('a decode that ends after the view went changes nothing', async () => {
    const { unmount } = await mount();
    await send({ src: A, fresh: true });
    unmount();
    await decoded(A);
    expect(vi.getTimerCount()).toBe(0);
  });
});

describe('TvView pointer and full screen', () => {
  it('hides the pointer after 2,000 ms without movement and shows it on the next move', async () => {
    const { container } = await mount();
    const stage = container.querySelector('.tv-stage')!;
    await advance(IDLE_MS - 1);
    expect(stage.classList.contains('idle')).toBe(false);
    await advance(1);
    expect(stage.classList.contains('idle')).toBe(true);
    await act(() => fireEvent.mouseMove(stage));
    expect(stage.classList.contains('idle')).toBe(false);
    await advance(IDLE_MS - 500);
    await act(() => fireEvent.mouseMove(stage));
    await advance(IDLE_MS - 1);
    expect(stage.classList.contains('idle')).toBe(false);
    await advance(1);
    expect(stage.classList.contains('idle')).toBe(true);
  });

  // The window answers is_fullscreen with `full`, or refuses it.
  const windowIs = (full: boolean | 'refused') =>
    invoke.mockImplementation(async (cmd) => {
      if (cmd !== 'plugin:window|is_fullscreen') return null;
      if (full === 'refused') throw 'plugin:window|is_fullscreen not allowed';
      return full;
    });
  const fullscreenSets = () => argsOf('plugin:window|set_fullscreen').map((args) => args.value);

  it.each([
    [false, true],
    [true, false],
  ])('a double click when full screen is %s sets it to %s', async (now, next) => {
    windowIs(now);
    const { container } = await mount();
    await act(async () => fireEvent.doubleClick(container.querySelector('.tv-stage')!));
    expect(fullscreenSets()).toEqual([next]);
  });

  it('Escape leaves full screen; it does nothing when not full screen, nor does another key', async () => {
    await mount();
    windowIs(true);
    await act(async () => fireEvent.keyDown(window, { key: 'Enter' }));
    expect(fullscreenSets()).toEqual([]);
    await act(async () => fireEvent.keyDown(window, { key: 'Escape' }));
    expect(fullscreenSets()).toEqual([false]);
    invoke.mockClear();
    windowIs(false);
    await act(async () => fireEvent.keyDown(window, { key: 'Escape' }));
    expect(fullscreenSets()).toEqual([]);
  });

  it('a refused window function is ignored', async () => {
    windowIs('refused');
    const { container } = await mount();
    await act(async () => fireEvent.doubleClick(container.querySelector('.tv-stage')!));
    await act(async () => fireEvent.keyDown(window, { key: 'Escape' }));
    expect(fullscreenSets()).toEqual([]);
  });
});
