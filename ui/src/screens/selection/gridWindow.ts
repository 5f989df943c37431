/**
 * Which rows of the photo grid are drawn: a session of thousands of photos
 * keeps only the rows near the visible part of the scrolling box in the page.
 */

/** How far beyond the visible part rows are drawn, as far as tiles ask for their thumbnails. */
export const GRID_MARGIN = 300;

/** Tiles drawn where the page lays nothing out, so that rows cannot be placed. */
export const FIRST_DRAW = 48;

/** The grid as laid out: columns, and the distance from one row's top to the next. */
export interface GridGeometry {
  columns: number;
  pitch: number;
}

/** Rows `first` (included) to `end` (excluded). */
export interface RowRange {
  first: number;
  end: number;
}

/**
 * The rows within `margin` of the visible part, `top` being the scroll
 * position measured from the grid's first row and `height` the visible height.
 */
export function rowsInView(count: number, { columns, pitch }: GridGeometry, top: number, height: number, margin = GRID_MARGIN): RowRange {
  const rows = Math.ceil(count / columns);
  const first = Math.min(rows, Math.max(0, Math.floor((top - margin) / pitch)));
  const end = Math.min(rows, Math.max(first, Math.ceil((top + height + margin) / pitch)));
  return { first, end };
}

export const sameRows = (a: RowRange, b: RowRange): boolean => a.first === b.first && a.end === b.end;

/** How many rows on each side of the focused tile's row are drawn with it. */
export const FOCUS_MARGIN_ROWS = 1;

/**
 * The rows to draw, in order: those in `view`, and, wherever the keyboard
 * focus is (tile `focused`), that tile's row and its neighbours, so that the
 * focus keeps its tile while the view is elsewhere and moves on to a tile
 * that was not drawn yet.
 */
export function rowsToDraw(view: RowRange, count: number, columns: number, focused: number | null): number[] {
  const rows = Math.ceil(count / columns);
  const drawn = new Set<number>();
  for (let r = view.first; r < Math.min(view.end, rows); r++) drawn.add(r);
  if (focused !== null && focused >= 0 && focused < count) {
    const at = Math.floor(focused / columns);
    for (let r = Math.max(0, at - FOCUS_MARGIN_ROWS); r <= Math.min(rows - 1, at + FOCUS_MARGIN_ROWS); r++) drawn.add(r);
  }
  return [...drawn].sort((a, b) => a - b);
}

/**
 * Faster than this the grid is flung past rather than looked at: a tile
 * crosses the visible part and its margin in well under a second, less than
 * the workers need for the thumbnails of a screen.
 */
export const FLING_PX_PER_S = 2500;

/** How long after the last fast scroll step thumbnails are held back. */
export const FLING_SETTLE_MS = 200;

/** Scroll steps further apart than this are not one continuous scroll (a busy machine draws a frame in 100-200 ms). */
const STEP_GAP_MS = 250;

/** One scroll position of the grid and when it was reached (milliseconds). */
export interface ScrollStep {
  at: number;
  top: number;
}

/**
 * Whether going from `prev` to `next` is part of a fling: steps of one
 * continuous scroll faster than FLING_PX_PER_S. A single jump after a pause
 * (a key, a click on the scroll bar) is not.
 */
export function flung(prev: ScrollStep, next: ScrollStep): boolean {
  const elapsed = next.at - prev.at;
  if (elapsed > STEP_GAP_MS) return false;
  return (Math.abs(next.top - prev.top) * 1000) / Math.max(elapsed, 1) > FLING_PX_PER_S;
}
