import { describe, expect, it } from 'vitest';
import { centredLeft, sameTiles, spacerWidth, tilesToDraw } from './stripWindow';

describe('the strip window', () => {
  it.each([
    ['the start of a short list: all of it', [10, 0, 0, 1000], [{ first: 0, end: 10 }]],
    ['the start of a long list: the visible part and its margin', [3000, 0, 0, 1000], [{ first: 0, end: 16 }]],
    ['scrolled far in: a window around the view', [3000, 1500, 150028, 1000], [{ first: 1494, end: 1516 }]],
    ['the current tile far from the view: a run of its own after it', [3000, 2900, 0, 1000], [{ first: 0, end: 16 }, { first: 2900, end: 2901 }]],
    ['the current tile far before the view: a run of its own before it', [3000, 3, 150028, 1000], [{ first: 3, end: 4 }, { first: 1494, end: 1516 }]],
    ['the current tile just after the view joins it', [3000, 16, 0, 1000], [{ first: 0, end: 17 }]],
    ['the end of the list', [3000, 2999, 299900, 1000], [{ first: 2992, end: 3000 }]],
    ['not measured yet: the first tiles and the current one', [3000, 1999, 0, 0], [{ first: 0, end: 6 }, { first: 1999, end: 2000 }]],
    ['an empty list', [0, -1, 0, 1000], []],
  ] as const)('%s', (_, [count, current, left, width], expected) => {
    expect(tilesToDraw(count, current, left, width)).toEqual(expected);
  });

  it('leaves the gaps of the tiles it stands for, and centres a tile', () => {
    expect(spacerWidth(0)).toBe(0);
    expect(spacerWidth(3)).toBe(3 * 100 - 8);
    expect(centredLeft(0, 1000)).toBe(0);
    expect(centredLeft(100, 1000)).toBe(28 + 100 * 100 + 46 - 500);
  });

  it('draws anew only when a scroll brings tiles into its margin or takes them out', () => {
    expect(sameTiles({ left: 150040, width: 1000 }, { left: 150070, width: 1000 })).toBe(true);
    expect(sameTiles({ left: 150040, width: 1000 }, { left: 150140, width: 1000 })).toBe(false);
    expect(sameTiles({ left: 0, width: 1000 }, { left: 0, width: 1200 })).toBe(false);
  });
});
