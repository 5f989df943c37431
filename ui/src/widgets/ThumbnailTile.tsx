import { useEffect, useRef, useState } from 'react';
import { photoSrc } from '../session/helpers';
import { fileThumbnail, thumbnailCache, thumbnailKey } from '../session/thumbnailCache';
import { queueThumbnail } from '../session/thumbnailQueue';
import type { Photo } from '../session/types';
import './thumbnail.css';

/** The nearest ancestor that scrolls: the margin is measured against what it shows, not only the window. */
function scrollParent(element: Element): Element | null {
  for (let el = element.parentElement; el; el = el.parentElement) {
    const overflow = getComputedStyle(el).overflowY;
    if (overflow === 'auto' || overflow === 'scroll') return el;
  }
  return null;
}

/** Whether any of the element lies in the visible part of `root` (the window when null). */
function onScreen(element: Element, root: Element | null): boolean {
  const r = element.getBoundingClientRect();
  const view = root ? root.getBoundingClientRect() : { top: 0, left: 0, bottom: window.innerHeight, right: window.innerWidth };
  return r.bottom > view.top && r.top < view.bottom && r.right > view.left && r.left < view.right;
}

/** Reports each time the element comes within 300 px of the visible part of `root`, or leaves it. */
function watchNear(element: Element, root: Element | null, onChange: (near: boolean) => void): () => void {
  if (typeof IntersectionObserver === 'undefined') {
    onChange(true);
    return () => {};
  }
  const observer = new IntersectionObserver(
    (entries) => {
      const last = entries[entries.length - 1];
      if (last) onChange(last.isIntersecting);
    },
    { root, rootMargin: '300px' },
  );
  observer.observe(element);
  return () => observer.disconnect();
}

/**
 * A photo's thumbnail, cover-cropped to fill its container. It is asked for
 * only when the tile comes near the visible area, shared through the page-wide
 * cache, and falls back to the photo itself when it cannot be made.
 */
export function ThumbnailTile({ photo }: { photo: Photo }) {
  const key = thumbnailKey(photo);
  const [src, setSrc] = useState<string | undefined>(() => thumbnailCache.get(key));
  const [shownKey, setShownKey] = useState(key);
  const [loaded, setLoaded] = useState(false);
  // A photo deleted or unreadable since it was announced: no broken-image sign.
  const [brokenSrc, setBrokenSrc] = useState<string | undefined>(undefined);
  const box = useRef<HTMLSpanElement>(null);

  // A different photo (or a rewritten one) starts over.
  if (shownKey !== key) {
    setShownKey(key);
    setSrc(thumbnailCache.get(key));
    setLoaded(false);
  }

  useEffect(() => {
    // Another tile may have filled the cache between this render and now.
    const cached = thumbnailCache.get(key);
    if (cached !== undefined) {
      // eslint-disable-next-line react-hooks/set-state-in-effect -- the picture is known only once the effect runs
      setSrc(cached);
      return;
    }
    const element = box.current;
    if (!element) return;
    const root = scrollParent(element);
    let alive = true;
    const path = photo.path;
    // Queued while near; taken back if the tile leaves the margin before its turn.
    let cancel: (() => boolean) | undefined;
    const stop = watchNear(element, root, (near) => {
      if (near && !cancel) {
        // Asked ahead for the screen and answered since the tile was drawn.
        const known = thumbnailCache.get(key);
        if (known !== undefined) {
          if (alive) setSrc(known);
          return;
        }
        cancel = queueThumbnail(
          path,
          (thumbPath) => {
            stop();
            const src = thumbPath !== null ? fileThumbnail(key, thumbPath) : photoSrc(path);
            if (alive) setSrc(src);
          },
          () => onScreen(element, root),
        );
      } else if (!near && cancel?.()) {
        cancel = undefined;
      }
    });
    return () => {
      alive = false;
      cancel?.();
      stop();
    };
  }, [key, photo.path]);

  return (
    <span className="thumb-tile" ref={box}>
      {src && src !== brokenSrc && (
        <img
          key={src}
          className={loaded ? 'thumb loaded' : 'thumb'}
          src={src}
          alt=""
          draggable={false}
          decoding="async"
          onLoad={() => setLoaded(true)}
          onError={() => setBrokenSrc(src)}
        />
      )}
    </span>
  );
}
