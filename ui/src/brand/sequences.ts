import { useEffect, useRef, useState } from 'react';

/** The idle sequences of the logo mark, in order; each is one set of keyframes in logo.css. */
export const LOGO_SEQUENCES = [
  'focus',
  'scan',
  'shutter',
  'reframe',
  'zoom',
  'blink',
  'orbit',
  'turn',
  'heartbeat',
  'sketch',
  'chase',
  'hop',
  'lock',
] as const;

export type LogoSequence = (typeof LOGO_SEQUENCES)[number];

export const SEQUENCE_FIRST_MS = 900;
export const SEQUENCE_EVERY_MS = 3600;
export const SEQUENCE_LENGTH_MS = 2400;

/** A uniformly drawn index, moved on by one when it would repeat the previous sequence. */
export function nextSequenceIndex(previous: number | null, random: () => number = Math.random): number {
  const n = LOGO_SEQUENCES.length;
  const drawn = Math.min(n - 1, Math.floor(random() * n));
  return drawn === previous ? (drawn + 1) % n : drawn;
}

/**
 * The sequence playing now, or null. While enabled, one starts 900 ms after
 * mounting (or after the conditions changed) and then every 3,600 ms counted
 * from that same moment, and each plays for 2,400 ms.
 */
export function useIdleSequence(enabled: boolean): LogoSequence | null {
  const [current, setCurrent] = useState<LogoSequence | null>(null);
  const previous = useRef<number | null>(null);

  useEffect(() => {
    // A change of conditions drops the sequence playing at once.
    // eslint-disable-next-line react-hooks/set-state-in-effect -- the timers below start from this reset
    setCurrent(null);
    if (!enabled) return;
    let end: ReturnType<typeof setTimeout> | undefined;
    const play = () => {
      const i = nextSequenceIndex(previous.current);
      previous.current = i;
      setCurrent(LOGO_SEQUENCES[i]);
      clearTimeout(end);
      end = setTimeout(() => setCurrent(null), SEQUENCE_LENGTH_MS);
    };
    const first = setTimeout(play, SEQUENCE_FIRST_MS);
    const every = setInterval(play, SEQUENCE_EVERY_MS);
    return () => {
      clearTimeout(first);
      clearInterval(every);
      clearTimeout(end);
    };
  }, [enabled]);

  return current;
}
