import { describe, expect, it } from 'vitest';
import { FLING_PX_PER_S, flung, rowsInView, rowsToDraw } from './gridWindow';

describe('rowsInView', () => {
  // 6 columns, a row every 200 px, a box 700 px high, 300 px of margin.
  const grid = { columns: 6, pitch: 200 };
  it.each([
    ['at the top: the visible rows and the margin below', 3000, 0, { first: 0, end: 5 }],
    ['scrolled: the margin above too', 3000, 10000, { first: 48, end: 55 }],
    ['a row partly in the margin is drawn', 3000, 10050, { first: 48, end: 56 }],
    ['at the bottom: nothing past the last row', 3000, 500 * 200 - 700, { first: 495, end: 500 }],
    ['a last row not full counts as a row', 7, 0, { first: 0, end: 2 }],
    ['an empty list', 0, 0, { first: 0, end: 0 }],
    ['scrolled past the end of a list that shrank', 12, 10000, { first: 2, end: 2 }],
  ])('%s', (_, count, top, rows) => {
    expect(rowsInView(count, grid, top, 700)).toEqual(rows);
  });
});

describe('rowsToDraw', () => {
  // 100 photos in 4 columns: 25 rows.
  it.each([
    ['no focus: the rows in view', { first: 3, end: 6 }, null, [3, 4, 5]],
    ['a focus in view adds nothing', { first: 3, end: 6 }, 17, [3, 4, 5]],
    ['a focus next to the view joins it', { first: 3, end: 6 }, 27, [3, 4, 5, 6, 7]],
    ['a focus far away: its row and its neighbours, in order', { first: 10, end: 13 }, 5, [0, 1, 2, 10, 11, 12]],
    ['a focus on the last photo: no row past the end', { first: 0, end: 2 }, 99, [0, 1, 23, 24]],
    ['a focus outside the list is ignored', { first: 0, end: 2 }, 100, [0, 1]],
    ['a view past the end of a list that shrank', { first: 30, end: 33 }, null, []],
  ])('%s', (_, view, focused, rows) => {
    expect(rowsToDraw(view, 100, 4, focused)).toEqual(rows);
  });
});

describe('flung', () => {
  const fast = FLING_PX_PER_S / 50; // px in 16 ms, a little faster than the limit
  it.each([
    ['steps of a fast scroll, down', { at: 0, top: 0 }, { at: 16, top: fast }, true],
    ['steps of a fast scroll, up', { at: 0, top: 5000 }, { at: 16, top: 5000 - fast }, true],
    ['steps of a slow scroll', { at: 0, top: 0 }, { at: 16, top: 20 }, false],
    ['steps 200 ms apart on a busy machine', { at: 0, top: 0 }, { at: 200, top: 800 }, true],
    ['two steps in the same millisecond', { at: 5, top: 0 }, { at: 5, top: 10 }, true],
    ['one jump after a pause', { at: 0, top: 0 }, { at: 1000, top: 90000 }, false],
    ['no move', { at: 0, top: 300 }, { at: 16, top: 300 }, false],
  ])('%s', (_, prev, next, expected) => {
    expect(flung(prev, next)).toBe(expected);
  });
});
