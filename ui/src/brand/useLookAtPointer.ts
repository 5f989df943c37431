import { useEffect, useState, type RefObject } from 'react';

/** The distance at which the mark looks fully toward the pointer. */
export const LOOK_REACH_PX = 420;
/** How long the pointer must rest before the mark bounces, and how long a bounce is shown. */
export const REST_MS = 380;
export const BOUNCE_MS = 600;

type Looking = HTMLElement | SVGElement;

/** The look direction for a pointer offset from the mark's centre: its length grows to 1 at 420 px. */
export function lookVector(dx: number, dy: number): [number, number] {
  const d = Math.hypot(dx, dy) || 1;
  const k = Math.min(1, d / LOOK_REACH_PX) / d;
  return [dx * k, dy * k];
}

function setLook(el: Looking, lx: number, ly: number): void {
  el.style.setProperty('--lx', lx.toFixed(3));
  el.style.setProperty('--ly', ly.toFixed(3));
}

interface Looker {
  ref: RefObject<Looking | null>;
  moved: () => void;
}

// Every mark that looks shares one pointer listener and one animation frame,
// in which all their places are read before any of them is moved: the page
// lays out at most once per frame however many marks look.
const lookers = new Set<Looker>();
let frame = 0;
let pointerX = 0;
let pointerY = 0;

function flush(): void {
  frame = 0;
  const boxes = [...lookers].map((l) => [l.ref.current, l.ref.current?.getBoundingClientRect()] as const);
  for (const [el, box] of boxes) {
    if (!el || !box) continue;
    const [lx, ly] = lookVector(pointerX - (box.left + box.width / 2), pointerY - (box.top + box.height / 2));
    setLook(el, lx, ly);
  }
}

function onMove(e: PointerEvent): void {
  pointerX = e.clientX;
  pointerY = e.clientY;
  if (!frame) frame = requestAnimationFrame(flush);
  for (const l of lookers) l.moved();
}

function onLeave(e: MouseEvent): void {
  if (e.relatedTarget) return;
  if (frame) cancelAnimationFrame(frame);
  frame = 0;
  for (const l of lookers) if (l.ref.current) setLook(l.ref.current, 0, 0);
}

function join(looker: Looker): () => void {
  if (lookers.size === 0) {
    window.addEventListener('pointermove', onMove, { passive: true });
    document.documentElement.addEventListener('mouseleave', onLeave);
  }
  lookers.add(looker);
  return () => {
    lookers.delete(looker);
    if (lookers.size > 0) return;
    window.removeEventListener('pointermove', onMove);
    document.documentElement.removeEventListener('mouseleave', onLeave);
    if (frame) cancelAnimationFrame(frame);
    frame = 0;
  };
}

/**
 * Leans the element toward the pointer through --lx and --ly. Returns the
 * bounce played after the pointer rests: 0 for none, else 1 or 2,
 * alternating so that a new rest restarts the animation.
 */
export function useLookAtPointer(ref: RefObject<Looking | null>, active: boolean): 0 | 1 | 2 {
  const [bounce, setBounce] = useState<0 | 1 | 2>(0);

  useEffect(() => {
    if (!active) return;
    let rest: ReturnType<typeof setTimeout> | undefined;
    let clear: ReturnType<typeof setTimeout> | undefined;
    const leave = join({
      ref,
      moved: () => {
        clearTimeout(rest);
        rest = setTimeout(() => {
          setBounce((b) => (b === 1 ? 2 : 1));
          clearTimeout(clear);
          clear = setTimeout(() => setBounce(0), BOUNCE_MS);
        }, REST_MS);
      },
    });
    return () => {
      leave();
      clearTimeout(rest);
      clearTimeout(clear);
      setBounce(0);
      // eslint-disable-next-line react-hooks/exhaustive-deps -- the element whose look is reset is the one shown now, if any
      if (ref.current) setLook(ref.current, 0, 0);
    };
  }, [active, ref]);

  return bounce;
}
