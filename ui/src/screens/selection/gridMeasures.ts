import type { CSSProperties } from 'react';

/**
 * The grid's measures, in px: at least this wide a column, this gap between
 * tiles, this padding on each side of the scroller. The style sheet reads them
 * from the custom properties the grid's scroller carries (`gridMeasureStyle`);
 * the first screen counts its tiles with them.
 */
export const GRID_MIN_COLUMN = 180;
export const GRID_GAP = 16;
export const GRID_SIDE_PADDING = 28;

export const gridMeasureStyle = {
  '--grid-min-column': `${GRID_MIN_COLUMN}px`,
  '--grid-gap': `${GRID_GAP}px`,
  '--grid-side-padding': `${GRID_SIDE_PADDING}px`,
} as CSSProperties;
