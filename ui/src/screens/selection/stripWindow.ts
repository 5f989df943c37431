import type { CSSProperties } from 'react';

/**
 * The detail view's strip: tiles this wide, this far apart, this far in from
 * the strip's ends, in px. The style sheet reads them from the custom
 * properties the strip carries (`stripMeasureStyle`).
 */
const STRIP_TILE = 92;
const STRIP_GAP = 8;
const STRIP_PADDING = 28;
const PITCH = STRIP_TILE + STRIP_GAP;

export const stripMeasureStyle = {
  '--strip-tile': `${STRIP_TILE}px`,
  '--strip-gap': `${STRIP_GAP}px`,
  '--strip-padding': `${STRIP_PADDING}px`,
} as CSSProperties;

/** How far beyond the visible part tiles are drawn. */
const STRIP_MARGIN = 600;

/** Tiles `first` (included) to `end` (excluded). */
interface TileRun {
  first: number;
  end: number;
}

/** The tiles within `margin` of the visible part, in a list long enough. */
function tilesNear(left: number, width: number, margin: number): TileRun {
  const first = Math.max(0, Math.floor((left - STRIP_PADDING - margin) / PITCH));
  return { first, end: Math.max(first, Math.ceil((left - STRIP_PADDING + width + margin) / PITCH)) };
}

/** Whether two views of the strip draw the same tiles: a scroll within a tile's width changes nothing. */
export function sameTiles(a: { left: number; width: number }, b: { left: number; width: number }): boolean {
  const x = tilesNear(a.left, a.width, STRIP_MARGIN);
  const y = tilesNear(b.left, b.width, STRIP_MARGIN);
  return x.first === y.first && x.end === y.end;
}

/**
 * The runs of tiles to draw, in order: those within `margin` of the strip's
 * visible part (`left` its scroll position, `width` its visible width), and
 * the current tile wherever it is. A list of thousands draws a few dozen
 * tiles, whichever part of it is in view.
 */
export function tilesToDraw(count: number, current: number, left: number, width: number, margin = STRIP_MARGIN): TileRun[] {
  const near = tilesNear(left, width, margin);
  const first = Math.min(count, near.first);
  const end = Math.min(count, Math.max(first, near.end));
  const runs = first < end ? [{ first, end }] : [];
  if (current < 0 || current >= count || (current >= first && current < end)) return runs;
  // Beside the view, it joins it; elsewhere it is a run of its own.
  if (current === end) return [{ first, end: end + 1 }];
  if (current === first - 1) return [{ first: current, end }];
  const own = { first: current, end: current + 1 };
  return current < first ? [own, ...runs] : [...runs, own];
}

/** The width standing in for `tiles` tiles not drawn, so that the strip keeps its length. */
export const spacerWidth = (tiles: number): number => (tiles > 0 ? tiles * PITCH - STRIP_GAP : 0);

/** The scroll position that centres tile `index` in a strip `width` wide. */
export const centredLeft = (index: number, width: number): number => Math.max(0, STRIP_PADDING + index * PITCH + STRIP_TILE / 2 - width / 2);
