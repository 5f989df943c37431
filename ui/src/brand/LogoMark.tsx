import { useEffect, useRef, useState, type CSSProperties } from 'react';
import { useReducedMotion } from '../theme/reducedMotion';
import { useIdleSequence } from './sequences';
import { useLookAtPointer } from './useLookAtPointer';
import './logo.css';

export type LogoState = 'idle' | 'live' | 'paused';

export interface LogoMarkProps {
  /** Width and height in pixels. */
  size?: number;
  state?: LogoState;
  /** Any value; each change after the first drawing plays the snap. */
  snapKey?: unknown;
  /** The breathing dot and the idle sequences. */
  animated?: boolean;
  /** The mark leans toward the pointer. */
  look?: boolean;
}

export const SNAP_MS = 600;
/** Below this size the mark draws heavier lines and a bigger dot, so it stays crisp. */
const SMALL_PX = 40;

/** Corners clockwise from the top-left, each with its outward direction. */
const CORNERS = [
  { d: 'M22 42V22H42', dx: -1, dy: -1 },
  { d: 'M78 22H98V42', dx: 1, dy: -1 },
  { d: 'M98 78V98H78', dx: 1, dy: 1 },
  { d: 'M42 98H22V78', dx: -1, dy: 1 },
] as const;

/** Ticks top, bottom, left, right, each with its outward direction. */
const TICKS = [
  { d: 'M60 36V44', dx: 0, dy: -1 },
  { d: 'M60 76V84', dx: 0, dy: 1 },
  { d: 'M36 60H44', dx: -1, dy: 0 },
  { d: 'M76 60H84', dx: 1, dy: 0 },
] as const;

/** The ring as a path that starts at the top and runs clockwise, so it draws itself from there. */
const RING = 'M60 43A17 17 0 1 1 60 77A17 17 0 1 1 60 43';

const vars = (v: Record<string, number>) => Object.fromEntries(Object.entries(v).map(([k, n]) => [`--${k}`, n])) as CSSProperties;

/** Redraws the mark on each change of snapKey after the first drawing and flags the snap for 600 ms. */
function useSnap(snapKey: unknown): { drawing: number; snapping: boolean } {
  const last = useRef(snapKey);
  const [drawing, setDrawing] = useState(0);
  const [snapping, setSnapping] = useState(false);
  useEffect(() => {
    if (Object.is(last.current, snapKey)) return;
    last.current = snapKey;
    setDrawing((n) => n + 1);
    setSnapping(true);
    const timer = setTimeout(() => setSnapping(false), SNAP_MS);
    return () => clearTimeout(timer);
  }, [snapKey]);
  return { drawing, snapping };
}

/** The camera-focus mark: four corners, a ring with ticks and a red dot. */
export function LogoMark({ size = 36, state = 'idle', snapKey, animated = true, look = false }: LogoMarkProps) {
  const reduced = useReducedMotion();
  const svg = useRef<SVGSVGElement>(null);
  const sequence = useIdleSequence(animated && state !== 'paused' && !reduced);
  const bounce = useLookAtPointer(svg, look && !reduced);
  const { drawing, snapping } = useSnap(snapKey);
  const small = size < SMALL_PX;
  const frameWidth = small ? 4 : 2.4;
  const focusWidth = small ? 3 : 1.6;

  return (
    <svg
      ref={svg}
      className="logo"
      width={size}
      height={size}
      viewBox="0 0 120 120"
      fill="none"
      strokeLinecap="round"
      strokeLinejoin="round"
      aria-hidden="true"
      focusable="false"
      data-state={state}
      data-animated={animated && !reduced ? '' : undefined}
      data-seq={sequence ?? undefined}
      data-snap={snapping ? '' : undefined}
      data-bounce={bounce || undefined}
    >
      <g key={drawing}>
        <g className="logo-lean-frame">
          <g className="logo-corners" stroke="currentColor" strokeWidth={frameWidth}>
            {CORNERS.map((c, k) => (
              <g key={k} className="logo-corner" style={vars({ dx: c.dx, dy: c.dy, k })}>
                <path className="logo-corner-line" d={c.d} />
              </g>
            ))}
          </g>
        </g>
        <g className="logo-lean-focus">
          <g className="logo-inner">
            <g className="logo-focus" stroke="currentColor" strokeWidth={focusWidth}>
              <path className="logo-ring" d={RING} pathLength={100} />
              <g className="logo-ticks">
                {TICKS.map((tk, k) => (
                  <path key={k} className="logo-tick" d={tk.d} style={vars({ dx: tk.dx, dy: tk.dy })} />
                ))}
              </g>
            </g>
            <circle className="logo-flash" cx={60} cy={60} r={34} fill="currentColor" />
            <circle className="logo-pulse" cx={60} cy={60} r={5} stroke="#ff5a6e" strokeWidth={3} />
            <g className="logo-dot-move">
              <circle className="logo-dot" cx={60} cy={60} r={small ? 6 : 4.5} fill="#ff5a6e" />
            </g>
          </g>
        </g>
      </g>
    </svg>
  );
}
