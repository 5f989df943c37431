import { useEffect, useRef, useState } from 'react';
import { api } from './api';
import { photoSrc } from './helpers';
import { thumbnailCache, thumbnailKey } from './thumbnailCache';
import type { Photo } from './types';

/** Calls `onNear` once, the first time the element comes within 300 px of the visible area. */
function watchNear(element: Element, onNear: () => void): () => void {
  if (typeof IntersectionObserver === 'undefined') {
    onNear();
    return () => {};
  }
  const observer = new IntersectionObserver(
    (entries) => {
      if (entries.some((e) => e.isIntersecting)) {
        observer.disconnect();
        onNear();
      }
    },
    { rootMargin: '300px' },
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
      setSrc(cached);
      return;
    }
    if (!box.current) return;
    let alive = true;
    const path = photo.path;
    const stop = watchNear(box.current, () => {
      api.thumbnail(path).then(
        (thumbPath) => {
          const url = photoSrc(thumbPath);
          thumbnailCache.set(key, url);
          if (alive) setSrc(url);
        },
        () => {
          if (alive) setSrc(photoSrc(path));
        },
      );
    });
    return () => {
      alive = false;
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
