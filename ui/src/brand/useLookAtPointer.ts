import { useEffect, useState, type RefObject } from 'react';

/** The distance at which the mark looks fully toward the pointer. */
export const LOOK_REACH_PX = 420;
/** How long the pointer must rest before the mark bounces, and how long a bounce is shown. */
export const REST_MS = 380;
export const BOUNCE_MS = 600;

/** The look direction for a pointer offset from the mark's centre: its length grows to 1 at 420 px. */
export function lookVector(dx: number, dy: number): [number, number] {
  const d = Math.hypot(dx, dy) || 1;
  const k = Math.min(1, d / LOOK_REACH_PX) / d;
  return [dx * k, dy * k];
}

function setLook(el: HTMLElement | SVGElement, lx: number, ly: number): void {
  el.style.setProperty('--lx', lx.toFixed(3));
  el.style.setProperty('--ly', ly.toFixed(3));
}

/**
 * Leans the element toward the pointer through --lx and --ly, reading its
 * place at most once per animation frame. Returns the bounce played after the
 * pointer rests: 0 for none, else 1 or 2, alternating so that a new rest
 * restarts the animation.
 */
export function useLookAtPointer(ref: RefObject<HTMLElement | SVGElement | null>, active: boolean): 0 | 1 | 2 {
  const [bounce, setBounce] = useState<0 | 1 | 2>(0);

  useEffect(() => {
    if (!active) return;
    let frame = 0;
    let x = 0;
    let y = 0;
    let rest: ReturnType<typeof setTimeout> | undefined;
    let clear: ReturnType<typeof setTimeout> | undefined;

    const apply = () => {
      frame = 0;
      const el = ref.current;
      if (!el) return;
      const box = el.getBoundingClientRect();
      const [lx, ly] = lookVector(x - (box.left + box.width / 2), y - (box.top + box.height / 2));
      setLook(el, lx, ly);
    };
    const onMove = (e: PointerEvent) => {
      x = e.clientX;
      y = e.clientY;
      if (!frame) frame = requestAnimationFrame(apply);
      clearTimeout(rest);
      rest = setTimeout(() => {
        setBounce((b) => (b === 1 ? 2 : 1));
        clearTimeout(clear);
        clear = setTimeout(() => setBounce(0), BOUNCE_MS);
      }, REST_MS);
    };
    const onLeave = (e: MouseEvent) => {
      if (e.relatedTarget) return;
      if (frame) cancelAnimationFrame(frame);
      frame = 0;
      if (ref.current) setLook(ref.current, 0, 0);
    };

    window.addEventListener('pointermove', onMove, { passive: true });
    document.documentElement.addEventListener('mouseleave', onLeave);
    return () => {
      window.removeEventListener('pointermove', onMove);
      document.documentElement.removeEventListener('mouseleave', onLeave);
      if (frame) cancelAnimationFrame(frame);
      clearTimeout(rest);
      clearTimeout(clear);
      setBounce(0);
      if (ref.current) setLook(ref.current, 0, 0);
    };
  }, [active, ref]);

  return bounce;
}
