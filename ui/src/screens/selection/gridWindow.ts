/**
 * Which rows of the photo grid are drawn: a session of thousands of photos
 * keeps only the rows near the visible part of the scrolling box in the page.
 */

/** How far beyond the visible part rows are drawn, as far as tiles ask for their thumbnails. */
export const GRID_MARGIN = 300;

/** Tiles drawn before the box has been laid out once. */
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
