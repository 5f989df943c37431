import { act, fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { beforeEach, describe, expect, it, vi } from 'vitest';

vi.mock('../../bridge', async () => (await import('../../test/fakeBridge')).fakeBridgeModule());
vi.mock('../../picture/decodePicture', async () => (await import('../../test/fakePictures')).fakePicturesModule());

import { setLanguage } from '../../i18n';
import { photoSrc } from '../../session/helpers';
import type { Mark, Photo } from '../../session/types';
import { argsOf, invoke, resetFakeBridge } from '../../test/fakeBridge';
import { decodesAsked, decodesDropped, holdPictures, pictureDecoded, pictureFailed, resetFakePictures } from '../../test/fakePictures';
import { DetailView } from './DetailView';

const photo = (n: number): Photo => ({ name: `p${n}.jpg`, path: `/shoot/p${n}.jpg`, mtime: n });
const LIST = [1, 2, 3, 4].map(photo);
const src = (n: number) => photoSrc(`/shoot/p${n}.jpg`);

const setLevel = vi.fn<(name: string, level: string | null) => void>();

function Harness({ start, marks = {} }: { start: number; marks?: Record<string, Mark> }) {
  const [current, setCurrent] = useState(LIST[start - 1]);
  return (
    <DetailView
      photo={current}
      list={LIST}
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

async function open(start: number, marks?: Record<string, Mark>) {
  render(<Harness start={start} marks={marks} />);
  await act(async () => {});
}

const key = (k: string) => act(async () => void fireEvent.keyDown(window, { key: k }));
const title = () => document.querySelector('.sel-detail h2')?.textContent ?? null;
const position = () => screen.queryByTestId('position')?.textContent ?? null;
const current = () => document.querySelector('.sel-strip-tile.current')?.getAttribute('aria-label');
const stage = () => document.querySelector('.sel-stage-photo');
const tvNames = () => argsOf('plugin:event|emit_to').filter((a) => a.event === 'tv-show').map((a) => (a.payload as { name: string }).name);

beforeEach(() => {
  resetFakeBridge();
  resetFakePictures();
  invoke.mockResolvedValue(null);
  setLevel.mockClear();
  setLanguage('fr');
});

describe('DetailView: what is on the stage is what is rated', () => {
  it('a key between an arrow press and the next picture rates the photo on the stage; all moves together', async () => {
    await open(2);
    holdPictures();
    await key('ArrowRight');
    expect([title(), position(), current(), stage()?.getAttribute('src')]).toEqual(['p2.jpg', '2 / 4', 'p2.jpg', src(2)]);
    await key('1');
    expect(setLevel).toHaveBeenLastCalledWith('p2.jpg', 'coeur');
    expect(tvNames()).toEqual(['p2.jpg']);
    await act(async () => pictureDecoded(src(3)));
    expect([title(), position(), current(), stage()?.getAttribute('src')]).toEqual(['p3.jpg', '3 / 4', 'p3.jpg', src(3)]);
    expect(tvNames()).toEqual(['p2.jpg', 'p3.jpg']);
    await key('2');
    expect(setLevel).toHaveBeenLastCalledWith('p3.jpg', 'peut');
  });

  it('moves one photo per arrow press while pictures decode; only the last one is decoded', async () => {
    await open(1);
    holdPictures();
    await key('ArrowRight');
    await key('ArrowRight');
    await key('ArrowRight');
    expect(title()).toBe('p1.jpg');
    expect(decodesAsked().slice(-3)).toEqual([src(2), src(3), src(4)]);
    expect(decodesDropped()).toEqual(expect.arrayContaining([src(2), src(3)]));
    await act(async () => pictureDecoded(src(4)));
    expect(position()).toBe('4 / 4');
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
