import { act, fireEvent, render } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

vi.mock('../../bridge', async () => (await import('../../test/fakeBridge')).fakeBridgeModule());

import { invoke, resetFakeBridge } from '../../test/fakeBridge';
import type { Photo } from '../../session/types';
import { PhotoGrid } from './PhotoGrid';

// A laid-out grid: 4 columns of tiles 150 px high, 16 px apart, in a box 100 px high.
const COLUMNS = 4;
const TILE_HEIGHT = 150;
const BOX_HEIGHT = 100;

// 6 rows, twice what the box and its margin draw.
const photos: Photo[] = Array.from({ length: 24 }, (_, i) => ({ name: `IMG_${String(i + 1).padStart(4, '0')}.jpg`, path: `/s/${i}.jpg`, mtime: 1 }));

const focusedName = () => (document.activeElement as HTMLElement | null)?.dataset.name ?? null;
const drawnTiles = () => document.querySelectorAll('.sel-tile').length;
/** Presses Tab (or Shift+Tab) on the focused element; true when the grid took the key. */
const tab = (shift = false) => !fireEvent.keyDown(document.activeElement!, { key: 'Tab', shiftKey: shift });

let tileWidth = 180;
let resized: (() => void) | null = null;

beforeEach(() => {
  resetFakeBridge();
  tileWidth = 180;
  vi.stubGlobal(
    'ResizeObserver',
    class {
      constructor(callback: () => void) {
        resized = callback;
      }
      observe() {}
      disconnect() {}
    },
  );
  invoke.mockImplementation(async () => null);
  const computed = window.getComputedStyle.bind(window);
  vi.spyOn(window, 'getComputedStyle').mockImplementation((el: Element) =>
    el.classList.contains('sel-row')
      ? ({ gridTemplateColumns: Array(COLUMNS).fill('180px').join(' '), rowGap: '16px' } as CSSStyleDeclaration)
      : computed(el),
  );
  vi.spyOn(Element.prototype, 'getBoundingClientRect').mockImplementation(
    () => ({ x: 0, y: 0, top: 0, left: 0, width: tileWidth, height: TILE_HEIGHT, right: tileWidth, bottom: TILE_HEIGHT, toJSON: () => ({}) }) as DOMRect,
  );
  vi.spyOn(HTMLElement.prototype, 'clientHeight', 'get').mockImplementation(function (this: HTMLElement) {
    return this.classList.contains('sel-scroll') ? BOX_HEIGHT : 0;
  });
});
afterEach(() => {
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
});

describe('PhotoGrid keyboard', () => {
  it('Tab goes from the first photo to the last in order, drawing each next row, and Shift+Tab comes back', () => {
    render(<PhotoGrid photos={photos} marks={{}} onOpen={() => {}} />);
    const atStart = drawnTiles();
    expect(atStart).toBeLessThanOrEqual(photos.length / 2);
    expect(document.querySelector(`.sel-tile[data-name="${photos[photos.length - 1].name}"]`)).toBeNull();
    act(() => (document.querySelector('.sel-tile') as HTMLElement).focus());
    expect(focusedName()).toBe(photos[0].name);

    for (let i = 1; i < photos.length; i++) {
      expect(tab()).toBe(true);
      expect(focusedName()).toBe(photos[i].name);
    }
    // Only the rows in view and those around the focused tile are in the page.
    expect(drawnTiles()).toBeLessThanOrEqual(atStart + 3 * COLUMNS);
    // Past the last photo, Tab leaves the grid as usual.
    expect(tab()).toBe(false);

    for (let i = photos.length - 2; i >= photos.length - 2 * COLUMNS; i--) {
      expect(tab(true)).toBe(true);
      expect(focusedName()).toBe(photos[i].name);
    }
    // A busy machine runs this file beside many others.
  }, 20000);

  it('Shift+Tab on the first photo and keys with Control or Alt are left to the page', () => {
    render(<PhotoGrid photos={photos} marks={{}} onOpen={() => {}} />);
    act(() => (document.querySelector('.sel-tile') as HTMLElement).focus());
    expect(tab(true)).toBe(false);
    for (const modifier of [{ ctrlKey: true }, { altKey: true }]) {
      expect(fireEvent.keyDown(document.activeElement!, { key: 'Tab', ...modifier })).toBe(true);
      expect(focusedName()).toBe(photos[0].name);
    }
  });

  it('keeps the focus on its photo when the rows are drawn afresh at another width', () => {
    render(<PhotoGrid photos={photos} marks={{}} onOpen={() => {}} />);
    act(() => (document.querySelector('.sel-tile') as HTMLElement).focus());
    tab();
    const before = document.activeElement;
    tileWidth = 200;
    act(() => resized!());
    expect(document.activeElement).not.toBe(before);
    expect(focusedName()).toBe(photos[1].name);
    expect(tab()).toBe(true);
    expect(focusedName()).toBe(photos[2].name);
  });

  it('keeps the focused tile drawn while the view goes elsewhere', () => {
    render(<PhotoGrid photos={photos} marks={{}} onOpen={() => {}} />);
    const box = document.querySelector('.sel-scroll') as HTMLElement;
    act(() => (document.querySelector('.sel-tile') as HTMLElement).focus());
    tab();
    Object.defineProperty(box, 'scrollTop', { configurable: true, value: 4 * (TILE_HEIGHT + 16) });
    fireEvent.scroll(box);
    const names = [...document.querySelectorAll<HTMLElement>('.sel-tile')].map((t) => t.dataset.name);
    // The rows in view at row 4, and the focused tile's row with the one after it.
    expect(names).toContain(photos[4 * COLUMNS].name);
    expect(names.slice(0, 2 * COLUMNS)).toEqual(photos.slice(0, 2 * COLUMNS).map((p) => p.name));
    expect(focusedName()).toBe(photos[1].name);
    // Once the focus is elsewhere in the page, its row goes.
    const outside = document.body.appendChild(document.createElement('button'));
    act(() => outside.focus());
    expect(document.querySelector(`.sel-tile[data-name="${photos[1].name}"]`)).toBeNull();
    outside.remove();
  });
});
