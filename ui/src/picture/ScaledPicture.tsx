import { useLayoutEffect, useRef } from 'react';

interface ScaledPictureProps {
  /** The screen-size copy to show; the same canvas moves here, nothing is drawn again. */
  canvas: HTMLCanvasElement;
  /** The wrapper's class: style the picture as `.class > canvas`. */
  className: string;
  label: string;
}

/**
 * Shows a picture made ahead as a canvas. The wrapper has no box of its own
 * (`display: contents`), so the canvas is laid out as the stage's child, as a
 * picture would be; each time it comes in, its fade-in starts anew.
 */
export function ScaledPicture({ canvas, className, label }: ScaledPictureProps) {
  const box = useRef<HTMLSpanElement>(null);
  useLayoutEffect(() => {
    const wrapper = box.current;
    wrapper?.replaceChildren(canvas);
    return () => wrapper?.replaceChildren();
  }, [canvas]);
  return <span ref={box} className={className} style={{ display: 'contents' }} role="img" aria-label={label} />;
}
