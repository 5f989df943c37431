import { useEffect, useRef } from 'react';
import { useReducedMotion } from '../theme/reducedMotion';
import './glow.css';

/** Share of the remaining way the glow moves each frame, and the distance at which it has caught up. */
export const GLOW_EASE = 0.12;
export const GLOW_REST_PX = 0.5;
const GLOW_RADIUS = 300;

function place(disc: HTMLElement, x: number, y: number): void {
  disc.style.transform = `translate(${(x - GLOW_RADIUS).toFixed(1)}px, ${(y - GLOW_RADIUS).toFixed(1)}px)`;
}

/**
 * A soft disc of the accent colour behind the screens that eases after the
 * pointer. It asks for animation frames only while it has not caught up.
 */
export function CursorGlow() {
  const reduced = useReducedMotion();
  const disc = useRef<HTMLDivElement>(null);

  useEffect(() => {
    const el = disc.current;
    if (reduced || !el) return;
    let x = window.innerWidth / 2;
    let y = window.innerHeight / 3;
    let tx = x;
    let ty = y;
    let frame = 0;
    place(el, x, y);

    const step = () => {
      x += (tx - x) * GLOW_EASE;
      y += (ty - y) * GLOW_EASE;
      place(el, x, y);
      frame = Math.abs(tx - x) + Math.abs(ty - y) > GLOW_REST_PX ? requestAnimationFrame(step) : 0;
    };
    const onMove = (e: PointerEvent) => {
      tx = e.clientX;
      ty = e.clientY;
      // Light themes need a little more of the accent to show.
      el.dataset.glow = document.documentElement.style.colorScheme === 'light' ? 'light' : 'dark';
      if (!frame) frame = requestAnimationFrame(step);
    };
    // The disc fades out where it is; the next move takes it on from there.
    const onLeave = (e: MouseEvent) => {
      if (e.relatedTarget) return;
      delete el.dataset.glow;
      if (frame) cancelAnimationFrame(frame);
      frame = 0;
      tx = x;
      ty = y;
    };

    window.addEventListener('pointermove', onMove, { passive: true });
    document.documentElement.addEventListener('mouseleave', onLeave);
    return () => {
      window.removeEventListener('pointermove', onMove);
      document.documentElement.removeEventListener('mouseleave', onLeave);
      if (frame) cancelAnimationFrame(frame);
      delete el.dataset.glow;
    };
  }, [reduced]);

  return (
    <div className="glow" aria-hidden="true">
      <div className="glow-disc" ref={disc} data-testid="cursor-glow" />
    </div>
  );
}
