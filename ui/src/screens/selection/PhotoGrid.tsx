import { useCallback, useLayoutEffect, useRef, useState } from 'react';
import type { Mark, Photo } from '../../session/types';
import { FIRST_DRAW, rowsInView, type GridGeometry, type RowRange } from './gridWindow';
import { PhotoTile } from './PhotoTile';

export interface PhotoGridProps {
  photos: readonly Photo[];
  marks: Readonly<Record<string, Mark>>;
  onOpen: (photo: Photo) => void;
}

/** What is drawn: the rows, and the geometry they were placed with. */
interface Drawn extends RowRange, GridGeometry {
  tileHeight: number;
}

const sameDrawn = (a: Drawn, b: Drawn) =>
  a.first === b.first && a.end === b.end && a.columns === b.columns && a.pitch === b.pitch && a.tileHeight === b.tileHeight;

/** The columns and row pitch as the style sheet lays the drawn tiles out; null while there is nothing laid out. */
function measure(grid: HTMLElement): (GridGeometry & { tileHeight: number }) | null {
  const style = getComputedStyle(grid);
  const tracks = style.gridTemplateColumns;
  const columns = tracks && tracks !== 'none' ? tracks.split(' ').filter(Boolean).length : 0;
  const tiles = grid.children;
  if (columns === 0 || tiles.length === 0) return null;
  const first = tiles[0].getBoundingClientRect();
  const pitch = tiles.length > columns ? tiles[columns].getBoundingClientRect().top - first.top : first.height + (parseFloat(style.rowGap) || 0);
  return pitch > 0 && first.height > 0 ? { columns, pitch, tileHeight: first.height } : null;
}

/**
 * The photo grid in its scrolling box. Only the rows near the visible part
 * are in the page, placed where they belong in a space as tall as the whole
 * grid: a session of thousands of photos opens, filters and scrolls at the
 * cost of a few screens of tiles.
 */
export function PhotoGrid({ photos, marks, onOpen }: PhotoGridProps) {
  const scroller = useRef<HTMLElement>(null);
  const space = useRef<HTMLDivElement>(null);
  const grid = useRef<HTMLDivElement>(null);
  const geometry = useRef<ReturnType<typeof measure>>(null);
  const [drawn, setDrawn] = useState<Drawn | null>(null);
  const count = photos.length;

  const refresh = useCallback(() => {
    const box = scroller.current;
    if (!box || !space.current || !grid.current || box.clientHeight === 0) return;
    geometry.current = measure(grid.current) ?? geometry.current;
    const g = geometry.current;
    if (!g) return;
    const next = { ...g, ...rowsInView(count, g, box.scrollTop - space.current.offsetTop, box.clientHeight) };
    setDrawn((prev) => (prev && sameDrawn(prev, next) ? prev : next));
  }, [count]);

  // After each drawing (new rows, another list) and whenever the box changes size.
  useLayoutEffect(refresh);
  useLayoutEffect(() => {
    if (!scroller.current || typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(refresh);
    observer.observe(scroller.current);
    return () => observer.disconnect();
  }, [refresh]);

  const shown = drawn ? photos.slice(drawn.first * drawn.columns, drawn.end * drawn.columns) : photos.slice(0, FIRST_DRAW);
  const rows = drawn ? Math.ceil(count / drawn.columns) : 0;
  return (
    <main className="sel-scroll" ref={scroller} onScroll={refresh}>
      <div className="sel-grid-space" ref={space} style={drawn ? { height: rows > 0 ? (rows - 1) * drawn.pitch + drawn.tileHeight : 0 } : undefined}>
        <div className={drawn ? 'sel-grid placed' : 'sel-grid'} ref={grid} style={drawn ? { top: drawn.first * drawn.pitch } : undefined}>
          {shown.map((photo) => (
            <PhotoTile key={photo.path} photo={photo} mark={marks[photo.name]} onOpen={onOpen} />
          ))}
        </div>
      </div>
    </main>
  );
}
