import { act, fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { beforeEach, describe, expect, it, vi } from 'vitest';

vi.mock('../../bridge', async () => (await import('../../test/fakeBridge')).fakeBridgeModule());
vi.mock('../../picture/decodePicture', async () => (await import('../../test/fakePictures')).fakePicturesModule());
vi.mock('../../picture/screenPicture', async () => (await import('../../test/fakePictures')).fakeScreenPicturesModule());

import { setLanguage } from '../../i18n';
import { photoSrc } from '../../session/helpers';
import type { Mark, Photo } from '../../session/types';
import { argsOf, invoke, resetFakeBridge } from '../../test/fakeBridge';
import { decodesAsked, decodesBegun, decodesDropped, holdPictures, pictureDecoded, pictureFailed, picturesLetGo, resetFakePictures } from '../../test/fakePictures';
import { DetailView } from './DetailView';

const photo = (n: number): Photo => ({ name: `p${n}.jpg`, path: `/shoot/p${n}.jpg`, mtime: n });
const LIST = [1, 2, 3, 4].map(photo);
const src = (n: number) => photoSrc(`/shoot/p${n}.jpg`);

const setLevel = vi.fn<(name: string, level: string | null) => void>();

function Harness({ start, marks = {}, list = LIST }: { start: number; marks?: Record<string, Mark>; list?: readonly Photo[] }) {
  const [current, setCurrent] = useState(list[start - 1]);
  return (
    <DetailView
      photo={current}
      list={list}
      marks={marks}
      saveError={null}
      knownEmails={[]}
      onGo={setCurrent}
      onLevel={(p, level) => setLevel(p.name, level)}
      onComment={() => {}}
      onEmails={() => {}}
      onSocial={() => {}}
      onClose={() => {}}
    />
  );
}

async function open(start: number, marks?: Record<string, Mark>, list?: readonly Photo[]) {
  render(<Harness start={start} marks={marks} list={list} />);
  await act(async () => {});
}

const key = (k: string) => act(async () => void fireEvent.keyDown(window, { key: k }));
// The neighbours are asked for after the frame that draws the photo just up.
const frames = () => act(() => new Promise((r) => setTimeout(r, 50)));
const title = () => document.querySelector('.sel-detail h2')?.textContent ?? null;
const position = () => screen.queryByTestId('position')?.textContent ?? null;
const current = () => document.querySelector('.sel-strip-tile.current')?.getAttribute('aria-label');
const stage = () => document.querySelector('.sel-stage-picture, .sel-stage-photo');
const tvNames = () => argsOf('plugin:event|emit_to').filter((a) => a.event === 'tv-show').map((a) => (a.payload as { name: string }).name);

beforeEach(() => {
  resetFakeBridge();
  resetFakePictures();
  invoke.mockResolvedValue(null);
  setLevel.mockClear();
  setLanguage('fr');
});

describe('DetailView: the neighbours made ahead', () => {
  it('asks for its two neighbours once its photo is up, shows one in the frame of the arrow press, and lets go of the old ones', async () => {
    holdPictures();
    await open(2);
    expect(decodesAsked()).not.toContain(src(1));
    await act(async () => pictureDecoded(src(2)));
    await frames();
    expect(decodesAsked().slice(-2).sort()).toEqual([src(1), src(3)]);
    await act(async () => {
      pictureDecoded(src(1));
      pictureDecoded(src(3));
    });
    // No promise to wait for: the photo is up within the key's own task.
    act(() => void fireEvent.keyDown(window, { key: 'ArrowRight' }));
    expect([title(), position(), stage()?.getAttribute('aria-label')]).toEqual(['p3.jpg', '3 / 4', 'p3.jpg']);
    // p1 is no longer a neighbour: let go; p4 is asked for, p2 is still held.
    expect(picturesLetGo()).toEqual([src(1)]);
    await frames();
    expect(decodesAsked().filter((s) => s === src(4))).toHaveLength(1);
    expect(decodesAsked().filter((s) => s === src(2))).toHaveLength(1);
    await act(async () => pictureDecoded(src(4)));
    act(() => void fireEvent.keyDown(window, { key: 'ArrowLeft' }));
    expect(title()).toBe('p2.jpg');
    expect(picturesLetGo()).toEqual([src(1), src(4)]);
  });

  it('a neighbour still loading when the arrow is pressed comes up once decoded; the other waits its turn', async () => {
    holdPictures();
    await open(2);
    await act(async () => pictureDecoded(src(2)));
    await key('ArrowRight');
    expect(title()).toBe('p2.jpg');
    // While p3 is on its way, p4 is not asked for yet.
    expect(decodesAsked()).not.toContain(src(4));
    await act(async () => pictureDecoded(src(3)));
    expect(title()).toBe('p3.jpg');
    await frames();
    expect(decodesAsked()).toContain(src(4));
  });
});

describe('DetailView: what is on the stage is what is rated', () => {
  it('a key between an arrow press and the next picture rates the photo on the stage; all moves together', async () => {
    holdPictures();
    await open(2);
    await act(async () => pictureDecoded(src(2)));
    await key('ArrowRight');
    expect([title(), position(), current(), stage()?.getAttribute('aria-label')]).toEqual(['p2.jpg', '2 / 4', 'p2.jpg', 'p2.jpg']);
    await key('1');
    expect(setLevel).toHaveBeenLastCalledWith('p2.jpg', 'coeur');
    expect(tvNames()).toEqual(['p2.jpg']);
    await act(async () => pictureDecoded(src(3)));
    expect([title(), position(), current(), stage()?.getAttribute('aria-label')]).toEqual(['p3.jpg', '3 / 4', 'p3.jpg', 'p3.jpg']);
    expect(tvNames()).toEqual(['p2.jpg', 'p3.jpg']);
    await key('2');
    expect(setLevel).toHaveBeenLastCalledWith('p3.jpg', 'peut');
  });

  it('moves one photo per arrow press while pictures load; only the last one is decoded', async () => {
    holdPictures();
    await open(1);
    await act(async () => pictureDecoded(src(1)));
    await key('ArrowRight');
    await key('ArrowRight');
    await key('ArrowRight');
    expect(title()).toBe('p1.jpg');
    expect(decodesAsked()).toEqual(expect.arrayContaining([src(2), src(3), src(4)]));
    expect(decodesDropped()).toEqual(expect.arrayContaining([src(2), src(3)]));
    expect(decodesDropped()).not.toContain(src(4));
    await act(async () => pictureDecoded(src(4)));
    expect(position()).toBe('4 / 4');
    expect(decodesBegun()).toEqual([src(1), src(4)]);
  });

  it('a picture that cannot be loaded counts as shown, on an empty stage', async () => {
    holdPictures();
    await open(1);
    // Nothing to rate until the first picture is up.
    expect(title()).toBeNull();
    await key('1');
    expect(setLevel).not.toHaveBeenCalled();
    await act(async () => pictureFailed(src(1)));
    expect(title()).toBe('p1.jpg');
    expect(stage()?.tagName).toBe('DIV');
    expect(stage()?.getAttribute('aria-label')).toBe('p1.jpg');
    await key('3');
    expect(setLevel).toHaveBeenLastCalledWith('p1.jpg', 'non');
  });
});

describe('DetailView: the strip', () => {
  it('draws the tiles near its visible part and always the current one, in a list of thousands', async () => {
    const many = Array.from({ length: 3000 }, (_, i) => photo(i + 1));
    await open(2000, { 'p2001.jpg': { level: 'coeur' } }, many);
    const tiles = () => [...document.querySelectorAll('.sel-strip-tile')].map((t) => t.getAttribute('aria-label'));
    expect(tiles().length).toBeLessThan(60);
    expect(tiles()).toContain('p2000.jpg');
    expect(current()).toBe('p2000.jpg');
    await key('ArrowRight');
    expect(current()).toBe('p2001.jpg');
    expect(document.querySelector('.sel-strip-tile.current .sel-strip-dot')).not.toBeNull();
    // The tiles not drawn keep their place: the strip is as long as with every tile.
    const spaces = [...document.querySelectorAll<HTMLElement>('.sel-strip-space')].map((s) => parseFloat(s.style.width));
    expect(spaces.reduce((a, b) => a + b, 0) + tiles().length * 100).toBeCloseTo(3000 * 100 - 8 * (spaces.length > 1 ? 2 : 1), 0);
  });
});
