import { useLayoutEffect, useRef, useState, type ReactNode } from 'react';
import { markOf } from '../../session/helpers';
import { levelById } from '../../session/levels';
import type { Mark, Photo } from '../../session/types';
import { ThumbnailTile } from '../../widgets/ThumbnailTile';
import { centredLeft, sameTiles, spacerWidth, stripMeasureStyle, tilesToDraw } from './stripWindow';

interface DetailStripProps {
  list: readonly Photo[];
  /** The photo on the stage: its tile is marked and kept centred. */
  current: Photo;
  marks: Readonly<Record<string, Mark>>;
  onGo: (photo: Photo) => void;
}

/**
 * The detail list as a row of thumbnails under the stage. Only the tiles near
 * the visible part are drawn: an arrow press in a session of thousands of
 * photos redraws a few dozen.
 */
export function DetailStrip({ list, current, marks, onGo }: DetailStripProps) {
  const strip = useRef<HTMLDivElement>(null);
  const index = list.findIndex((p) => p.path === current.path);
  const [view, setView] = useState({ left: 0, width: 0 });

  // The current tile centred, smoothly once the strip is shown.
  const placed = useRef(false);
  const centred = useRef({ index, width: 0 });
  useLayoutEffect(() => {
    const el = strip.current;
    if (!el) return;
    centred.current = { index, width: el.clientWidth };
    if (index < 0) return;
    const left = centredLeft(index, el.clientWidth);
    el.scrollTo?.({ left, behavior: placed.current ? 'smooth' : 'instant' });
    placed.current = true;
    // The tiles where the strip goes are drawn in this frame, not after the scroll's first step.
    setView({ left, width: el.clientWidth });
  }, [index]);

  // The visible part follows the scrolling and the window's size.
  useLayoutEffect(() => {
    const el = strip.current;
    if (!el) return;
    // Drawn again only when tiles come into or leave the margin, not at every step of a scroll.
    const read = () => {
      const now = { left: el.scrollLeft, width: el.clientWidth };
      setView((v) => (sameTiles(v, now) ? v : now));
    };
    // A strip made wider or narrower keeps the current tile in its middle.
    const resized = () => {
      const { index: at, width } = centred.current;
      if (at >= 0 && el.clientWidth !== width) {
        centred.current = { index: at, width: el.clientWidth };
        el.scrollTo?.({ left: centredLeft(at, el.clientWidth), behavior: 'instant' });
      }
      read();
    };
    read();
    el.addEventListener('scroll', read, { passive: true });
    const observer = typeof ResizeObserver === 'undefined' ? null : new ResizeObserver(resized);
    observer?.observe(el);
    return () => {
      el.removeEventListener('scroll', read);
      observer?.disconnect();
    };
  }, []);

  const tile = (p: Photo) => {
    const dot = levelById(markOf(marks, p.name)?.level);
    return (
      <button
        key={p.path}
        type="button"
        className={p.path === current.path ? 'sel-strip-tile current' : 'sel-strip-tile'}
        aria-label={p.name}
        onClick={() => onGo(p)}
      >
        <ThumbnailTile photo={p} />
        {dot && <span className="sel-dot sel-strip-dot" style={{ background: dot.color }} />}
      </button>
    );
  };
  // Between the runs drawn, spaces as wide as the tiles they stand for.
  const drawn: ReactNode[] = [];
  let at = 0;
  for (const run of tilesToDraw(list.length, index, view.left, view.width)) {
    if (run.first > at) drawn.push(<span key={`space-${at}`} className="sel-strip-space" style={{ width: spacerWidth(run.first - at) }} />);
    drawn.push(...list.slice(run.first, run.end).map(tile));
    at = run.end;
  }
  if (at < list.length) drawn.push(<span key={`space-${at}`} className="sel-strip-space" style={{ width: spacerWidth(list.length - at) }} />);
  return (
    <div className="sel-strip" ref={strip} style={stripMeasureStyle}>
      {drawn}
    </div>
  );
}
