import { memo, useCallback, useLayoutEffect, useRef, useState, type FocusEvent, type KeyboardEvent } from 'react';
import type { Mark, Photo } from '../../session/types';
import { markOf } from '../../session/helpers';
import { pauseThumbnails } from '../../session/thumbnailQueue';
import { gridMeasureStyle } from './gridMeasures';
import { FIRST_DRAW, FLING_SETTLE_MS, flung, rowsInView, rowsToDraw, sameRows, type GridGeometry, type RowRange, type ScrollStep } from './gridWindow';
import { PhotoTile } from './PhotoTile';

export interface PhotoGridProps {
  photos: readonly Photo[];
  marks: Readonly<Record<string, Mark>>;
  onOpen: (photo: Photo) => void;
}

interface Layout extends GridGeometry {
  tileHeight: number;
  tileWidth: number;
}

/** The layout and the rows drawn with it. */
interface View {
  layout: Layout;
  rows: RowRange;
}

const sameLayout = (a: Layout, b: Layout) =>
  a.columns === b.columns && a.pitch === b.pitch && a.tileHeight === b.tileHeight && a.tileWidth === b.tileWidth;

/**
 * The columns, row pitch and tile size the style sheet gives a row of tiles,
 * read from a fresh copy of the first drawn row's first tile: WebKit keeps the
 * height of a tile already laid out when only its width changes. Null while
 * nothing is laid out.
 */
function measure(space: HTMLElement): Layout | null {
  const tile = space.firstElementChild?.firstElementChild;
  if (!tile) return null;
  const probe = document.createElement('div');
  probe.className = 'sel-grid sel-row';
  probe.style.visibility = 'hidden';
  probe.append(tile.cloneNode(true));
  space.append(probe);
  try {
    const style = getComputedStyle(probe);
    const tracks = style.gridTemplateColumns;
    const columns = tracks && tracks !== 'none' ? tracks.split(' ').filter(Boolean).length : 0;
    const box = probe.firstElementChild!.getBoundingClientRect();
    const pitch = box.height + (parseFloat(style.rowGap) || 0);
    return columns > 0 && box.height > 0 ? { columns, pitch, tileHeight: box.height, tileWidth: box.width } : null;
  } finally {
    probe.remove();
  }
}

/** The name of the photo whose tile holds `target`, if any. */
function tileName(target: EventTarget | null): string | null {
  const tile = target instanceof Element ? target.closest<HTMLElement>('.sel-tile') : null;
  return tile?.dataset.name ?? null;
}

/**
 * The photo grid in its scrolling box. Only the rows near the visible part
 * are in the page, each placed on its own where it belongs in a space as tall
 * as the whole grid: a session of thousands of photos opens, filters and
 * scrolls at the cost of a few screens of tiles, and a row that comes or goes
 * while scrolling leaves the others where they are, so they are not painted
 * again. The keyboard still reaches every photo: Tab and Shift+Tab go from
 * tile to tile in list order, drawing the next tile's row and scrolling it
 * into view, and the focused tile's row stays drawn wherever the view goes.
 */
// Drawn again only when its photos, marks or opener change: not for each photo the detail view over it brings up.
export const PhotoGrid = memo(function PhotoGrid({ photos, marks, onOpen }: PhotoGridProps) {
  const scroller = useRef<HTMLElement>(null);
  const space = useRef<HTMLDivElement>(null);
  // No layout until a first tile is laid out: it is drawn alone to measure it.
  const [view, setView] = useState<View | null>(null);
  // Where nothing is laid out at all, the first tiles are drawn as one plain grid.
  const [unplaced, setUnplaced] = useState(false);
  const current = useRef(view);
  current.current = view;
  const count = photos.length;
  const counted = useRef(count);
  counted.current = count;

  // The rows in view; `remeasure` reads the layout from the first drawn row first.
  const refresh = useCallback((remeasure: boolean) => {
    const box = scroller.current;
    const prev = current.current;
    if (!box || !space.current) return;
    let layout = prev?.layout ?? null;
    if (remeasure || !layout) {
      const fresh = measure(space.current);
      if (fresh && !(layout && sameLayout(layout, fresh))) layout = fresh;
    }
    if (!layout) {
      setUnplaced(true);
      return;
    }
    if (box.clientHeight === 0) return;
    const rows = rowsInView(counted.current, layout, box.scrollTop - space.current.offsetTop, box.clientHeight);
    if (prev && prev.layout === layout && sameRows(prev.rows, rows)) return;
    current.current = { layout, rows };
    setView(current.current);
  }, []);

  // On the first drawing and whenever the box changes size the layout is read
  // again; scrolling only works out the rows.
  useLayoutEffect(() => {
    refresh(true);
    if (!scroller.current || typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(() => refresh(true));
    observer.observe(scroller.current);
    return () => observer.disconnect();
  }, [refresh]);
  // A list of another length: other rows may be in view.
  useLayoutEffect(() => refresh(false), [count, refresh]);

  const tileOf = (name: string) => [...(space.current?.querySelectorAll<HTMLElement>('.sel-tile') ?? [])].find((t) => t.dataset.name === name);

  // The photo whose tile has the keyboard focus, and each move of it by Tab.
  const [focused, setFocused] = useState<string | null>(null);
  const [moves, setMoves] = useState(0);
  const moveTo = useRef<string | null>(null);
  const focusedTile = useRef<HTMLElement | null>(null);
  const onFocus = (e: FocusEvent) => {
    const name = tileName(e.target);
    if (name === null) return;
    focusedTile.current = e.target as HTMLElement;
    setFocused(name);
  };
  // Kept when the focus only leaves the window, so that it finds its tile on return.
  const onBlur = (e: FocusEvent) => {
    if (e.relatedTarget instanceof Node && !scroller.current?.contains(e.relatedTarget)) setFocused(null);
  };
  const onKeyDown = (e: KeyboardEvent) => {
    if (e.key !== 'Tab' || e.altKey || e.ctrlKey || e.metaKey || !current.current) return;
    const name = tileName(e.target);
    const at = name === null ? -1 : photos.findIndex((p) => p.name === name);
    const to = at + (e.shiftKey ? -1 : 1);
    // Before the first photo and after the last the focus leaves the grid as usual.
    if (at < 0 || to < 0 || to >= count) return;
    e.preventDefault();
    moveTo.current = photos[to].name;
    setFocused(photos[to].name);
    setMoves((n) => n + 1);
  };
  // Once the row is drawn: the focus onto the tile, and the tile into view.
  useLayoutEffect(() => {
    const name = moveTo.current;
    moveTo.current = null;
    const tile = name === null ? undefined : tileOf(name);
    if (!tile) return;
    tile.focus({ preventScroll: true });
    tile.scrollIntoView?.({ block: 'nearest' });
  }, [moves]);

  // A row drawn afresh (another tile width) takes the focused tile with it: the focus goes to its new tile.
  useLayoutEffect(() => {
    const lost = focusedTile.current;
    if (!lost || lost.isConnected || focused === null) return;
    focusedTile.current = null;
    if (document.activeElement !== null && document.activeElement !== document.body) return;
    tileOf(focused)?.focus({ preventScroll: true });
  });

  // While the grid is flung past, its tiles' thumbnails wait until it slows down.
  const lastStep = useRef<ScrollStep | null>(null);
  const onScroll = () => {
    const box = scroller.current;
    if (box) {
      const step = { at: performance.now(), top: box.scrollTop };
      if (lastStep.current && flung(lastStep.current, step)) pauseThumbnails(FLING_SETTLE_MS);
      lastStep.current = step;
    }
    refresh(false);
  };

  const tile = (photo: Photo) => <PhotoTile key={photo.path} photo={photo} mark={markOf(marks, photo.name)} onOpen={onOpen} />;
  const drawn = [];
  const layout = view?.layout;
  if (view && layout) {
    const focusedAt = focused === null ? -1 : photos.findIndex((p) => p.name === focused);
    for (const r of rowsToDraw(view.rows, count, layout.columns, focusedAt < 0 ? null : focusedAt)) {
      drawn.push(
        // Rows of another tile width are drawn afresh: WebKit would keep their tiles' old height.
        <div key={`${r}@${layout.tileWidth}`} className="sel-grid sel-row" style={{ top: r * layout.pitch }}>
          {photos.slice(r * layout.columns, (r + 1) * layout.columns).map(tile)}
        </div>,
      );
    }
  } else {
    drawn.push(
      <div key={0} className="sel-grid">
        {photos.slice(0, unplaced ? FIRST_DRAW : 1).map(tile)}
      </div>,
    );
  }
  const total = layout ? Math.ceil(count / layout.columns) : 0;
  return (
    <main className="sel-scroll" style={gridMeasureStyle} ref={scroller} onScroll={onScroll} onFocus={onFocus} onBlur={onBlur} onKeyDown={onKeyDown}>
      <div className="sel-grid-space" ref={space} style={layout ? { height: total > 0 ? (total - 1) * layout.pitch + layout.tileHeight : 0 } : undefined}>
        {drawn}
      </div>
    </main>
  );
});
