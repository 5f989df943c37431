import { describe, expect, it } from 'vitest';
import { createPictureGate, type GateOptions } from './pictureGate';

/** A gate over plain sources, with every load held until the test moves it on. */
function setup(options?: GateOptions) {
  const loads: { src: string; signal: AbortSignal; loaded: () => void; ok: () => void; fail: () => void }[] = [];
  const gate = createPictureGate<string, string>(
    (src, signal, loaded) =>
      new Promise((resolve, reject) => loads.push({ src, signal, loaded, ok: () => (loaded(), resolve(src)), fail: () => reject(new Error('x')) })),
    (s) => s,
    options,
  );
  const last = (src: string) => loads.findLast((l) => l.src === src)!;
  const flush = () => new Promise((r) => setTimeout(r, 0));
  return {
    gate,
    up: () => gate.settled()?.src ?? null,
    asked: () => loads.map((l) => l.src),
    dropped: () => loads.filter((l) => l.signal.aborted).map((l) => l.src),
    loaded: (src: string) => last(src).loaded(),
    decoded: async (src: string) => (last(src).ok(), flush()),
    failed: async (src: string) => (last(src).fail(), flush()),
  };
}

describe('the picture gate', () => {
  it('drops a photo still loading when a newer one is wanted: nothing decoded for it', async () => {
    const g = setup();
    g.gate.want('a');
    await g.decoded('a');
    g.gate.want('b');
    g.gate.want('c');
    expect(g.dropped()).toEqual(['b']);
    await g.decoded('b'); // too late: ignored
    expect(g.up()).toBe('a');
    await g.decoded('c');
    expect(g.up()).toBe('c');
  });

  it('lets a decode under way run out and brings its photo up in passing; only then is the newest wish loaded, those overtaken meanwhile never', async () => {
    const g = setup();
    g.gate.want('a');
    await g.decoded('a');
    g.gate.want('b');
    g.loaded('b');
    g.gate.want('c');
    g.gate.want('d');
    // One decode at a time: c and d wait for b's.
    expect(g.asked()).toEqual(['a', 'b']);
    await g.decoded('b');
    expect(g.up()).toBe('b');
    expect(g.asked()).toEqual(['a', 'b', 'd']);
    await g.decoded('d');
    expect(g.up()).toBe('d');
  });

  it('a photo made ahead that is decoding does not hold a wish back', async () => {
    const g = setup();
    g.gate.want('a', ['b']);
    await g.decoded('a');
    expect(g.asked()).toEqual(['a', 'b']);
    g.loaded('b');
    g.gate.want('x');
    expect(g.asked()).toEqual(['a', 'b', 'x']);
    await g.decoded('x');
    expect(g.up()).toBe('x');
  });

  it('back to the photo that is up: nothing to decode, a wish waiting meanwhile is let go, and what was under way does not come up', async () => {
    const g = setup();
    g.gate.want('a');
    await g.decoded('a');
    g.gate.want('b');
    g.loaded('b');
    g.gate.want('c');
    g.gate.want('a');
    await g.decoded('b');
    expect(g.up()).toBe('a');
    expect(g.asked()).toEqual(['a', 'b']);
  });

  it.each<[GateOptions['failed'], string | null]>([
    ['comes up', 'b'],
    ['kept out', 'a'],
  ])('a picture that cannot be loaded %s', async (failed, up) => {
    const g = setup({ failed });
    g.gate.want('a');
    await g.decoded('a');
    g.gate.want('b');
    await g.failed('b');
    expect(g.up()).toBe(up);
    expect(g.gate.settled()?.ok).toBe(up === 'a');
  });

  it('makes the photos ahead once the wanted one is up, brings one up at once, and lets go of those no longer ahead', async () => {
    const g = setup();
    g.gate.want('b', ['a', 'c']);
    expect(g.asked()).toEqual(['b']);
    await g.decoded('b');
    expect(g.asked()).toEqual(['b', 'a', 'c']);
    await g.decoded('a');
    await g.decoded('c');
    g.gate.want('c', ['b', 'd']);
    expect(g.up()).toBe('c'); // no promise in between
    expect(g.dropped()).toEqual(['a']);
    expect(g.asked()).toEqual(['b', 'a', 'c', 'd']);
    // A photo made ahead never comes up unless wanted.
    await g.decoded('d');
    expect(g.up()).toBe('c');
  });

  it('starts the photos ahead when told to, after the wanted one is up', async () => {
    const starts: (() => void)[] = [];
    const g = setup({ later: (start) => starts.push(start) });
    g.gate.want('b', ['a', 'c']);
    await g.decoded('b');
    expect(g.asked()).toEqual(['b']);
    starts.forEach((start) => start());
    expect(g.asked()).toEqual(['b', 'a', 'c']);
  });

  it('holds back the photos ahead still loading while a wanted one is on its way', async () => {
    const g = setup();
    g.gate.want('b', ['a', 'c']);
    await g.decoded('b');
    g.gate.want('e', ['d', 'f']);
    expect(g.dropped()).toEqual(['a', 'c']);
    expect(g.asked()).toEqual(['b', 'a', 'c', 'e']);
    await g.decoded('e');
    expect(g.asked()).toEqual(['b', 'a', 'c', 'e', 'd', 'f']);
  });

  it('stop drops what is loading and ahead; the picture up stays', async () => {
    const g = setup();
    g.gate.want('a', ['b']);
    await g.decoded('a');
    g.gate.want('c');
    g.gate.stop();
    expect(g.dropped()).toEqual(['b', 'c']);
    expect(g.up()).toBe('a');
  });
});
