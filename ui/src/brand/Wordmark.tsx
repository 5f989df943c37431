import './brand.css';
import type { CSSProperties } from 'react';

const NAME = 'MORROWFELL';
/** The letter groups: MO, RROW (drawn in the accent mix) and FELL. */
const GROUPS: readonly [number, number][] = [
  [0, 2],
  [2, 6],
  [6, 10],
];

/** The product name in Jost, one span per letter so the intro can stagger them. */
export function Wordmark({ size = 20 }: { size?: number }) {
  return (
    <span className="wordmark" style={{ fontSize: size }} role="img" aria-label="Morrowfell">
      {GROUPS.map(([from, to], g) => (
        <span key={g} className={g === 1 ? 'wordmark-group wordmark-mid' : 'wordmark-group'}>
          {[...NAME.slice(from, to)].map((letter, k) => {
            const i = from + k;
            return (
              <span key={i} className="wordmark-letter" data-i={i} style={{ '--i': i } as CSSProperties}>
                {letter}
              </span>
            );
          })}
        </span>
      ))}
    </span>
  );
}
