import { vi } from 'vitest';

/**
 * Stands in for the decoding of photos in tests:
 *   vi.mock('../picture/decodePicture', async () => (await import('../test/fakePictures')).fakePicturesModule());
 * Every picture loads and decodes at once unless `holdPictures()` was called:
 * then each waits for `pictureLoaded(src)` (its decode begins) and
 * `pictureDecoded(src)`, or `pictureFailed(src)`. A source listed by
 * `unreadable` fails either way.
 */
interface Decoding {
  src: string;
  signal: AbortSignal;
  /** The file is in and its decode has begun. */
  loaded: boolean;
  load: () => void;
  resolve: () => void;
  reject: () => void;
}

const state = { hold: false, unreadable: new Set<string>(), decodings: [] as Decoding[] };

export const decodePicture = vi.fn((src: string, signal: AbortSignal, loaded: () => void = () => {}) => {
  return new Promise<unknown>((resolve, reject) => {
    const d: Decoding = {
      src,
      signal,
      loaded: false,
      load: () => {
        if (d.loaded || signal.aborted) return;
        d.loaded = true;
        loaded();
      },
      resolve: () => {
        d.load();
        resolve({ src });
      },
      reject: () => reject(new Error('EncodingError')),
    };
    state.decodings.push(d);
    if (state.unreadable.has(src)) d.reject();
    else if (!state.hold) d.resolve();
  });
});

export function fakePicturesModule() {
  return { decodePicture };
}

/**
 * Stands in for the screen-size copies, with the fake decode under them:
 *   vi.mock('../picture/screenPicture', async () => (await import('../test/fakePictures')).fakeScreenPicturesModule());
 */
export function fakeScreenPicturesModule() {
  return {
    decodeScreenPicture: (src: string, signal: AbortSignal, loaded?: () => void) =>
      decodePicture(src, signal, loaded).then((image) => ({ image, scaled: document.createElement('canvas') })),
  };
}

export function holdPictures(): void {
  state.hold = true;
}

export function unreadable(src: string): void {
  state.unreadable.add(src);
}

/** The sources asked for, in order. */
export const decodesAsked = (): string[] => state.decodings.map((d) => d.src);

/** The sources whose load was let go before their decode began. */
export const decodesDropped = (): string[] => state.decodings.filter((d) => d.signal.aborted && !d.loaded).map((d) => d.src);

/** The sources let go of, loaded or not. */
export const picturesLetGo = (): string[] => state.decodings.filter((d) => d.signal.aborted).map((d) => d.src);

/** The sources whose decode began, in order. */
export const decodesBegun = (): string[] => state.decodings.filter((d) => d.loaded).map((d) => d.src);

function last(src: string): Decoding {
  const d = state.decodings.findLast((x) => x.src === src);
  if (!d) throw new Error(`no decoding of ${src} was asked for`);
  return d;
}

export const pictureLoaded = (src: string): void => last(src).load();
export const pictureDecoded = (src: string): void => last(src).resolve();
export const pictureFailed = (src: string): void => last(src).reject();

export function resetFakePictures(): void {
  state.hold = false;
  state.unreadable.clear();
  state.decodings = [];
  decodePicture.mockClear();
}
