import { act, render } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeReducedMotion } from '../test/reducedMotion';
import { LogoMark } from './LogoMark';
import { LOGO_SEQUENCES, nextSequenceIndex } from './sequences';

const seq = () => (document.querySelector('svg.logo') as SVGSVGElement).dataset.seq ?? null;
const advance = (ms: number) => act(() => vi.advanceTimersByTime(ms));

describe('nextSequenceIndex', () => {
  it.each([
    [null, 0, 0],
    [null, 0.999999, 12],
    [3, 0.5, 6],
    // A draw equal to the previous index takes the next one, wrapping after the last.
    [6, 0.5, 7],
    [12, 0.99, 0],
    [0, 0, 1],
  ])('after %s with the draw %s gives %s', (previous, draw, expected) => {
    expect(nextSequenceIndex(previous, () => draw)).toBe(expected);
  });

  it('knows the thirteen sequences in order', () => {
    expect(LOGO_SEQUENCES).toEqual(['focus', 'scan', 'shutter', 'reframe', 'zoom', 'blink', 'orbit', 'turn', 'heartbeat', 'sketch', 'chase', 'hop', 'lock']);
  });
});

describe('idle sequences of the logo mark', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('start at 0.9 s, then every 3.6 s from the same moment, each for 2.4 s', () => {
    render(<LogoMark />);
    advance(899);
    expect(seq()).toBeNull();
    advance(1);
    expect(LOGO_SEQUENCES).toContain(seq());
    advance(2399);
    expect(seq()).not.toBeNull();
    advance(1);
    expect(seq()).toBeNull();
    // 3.3 s now; the next one at 3.6 s, then 7.2 s.
    advance(299);
    expect(seq()).toBeNull();
    advance(1);
    expect(seq()).not.toBeNull();
    advance(2400);
    expect(seq()).toBeNull();
    advance(1200);
    expect(seq()).not.toBeNull();
  });

  it('never plays the same sequence twice in a row, even when the draw repeats', () => {
    const random = vi.spyOn(Math, 'random').mockReturnValue(0.3);
    render(<LogoMark />);
    const played: string[] = [];
    advance(900);
    played.push(seq()!);
    for (let i = 0; i < 6; i++) {
      advance(3600);
      played.push(seq()!);
    }
    random.mockRestore();
    for (let i = 0; i < 40; i++) {
      advance(3600);
      played.push(seq()!);
    }
    expect(played.slice(0, 3)).toEqual(['reframe', 'zoom', 'reframe']);
    for (let i = 1; i < played.length; i++) expect(played[i]).not.toBe(played[i - 1]);
  });

  it.each([
    ['paused', { state: 'paused' as const }],
    ['not animated', { animated: false }],
  ])('do not run when %s', (_name, props) => {
    render(<LogoMark {...props} />);
    advance(20000);
    expect(seq()).toBeNull();
  });

  it('stop and clear when the mark is paused, and start over from 0.9 s when it runs again', () => {
    const { rerender } = render(<LogoMark state="live" />);
    advance(900);
    expect(seq()).not.toBeNull();
    rerender(<LogoMark state="paused" />);
    expect(seq()).toBeNull();
    advance(10000);
    expect(seq()).toBeNull();
    rerender(<LogoMark state="live" />);
    advance(899);
    expect(seq()).toBeNull();
    advance(1);
    expect(seq()).not.toBeNull();
  });

  it('do not run under reduced motion, and follow the setting when it changes', () => {
    const motion = fakeReducedMotion(true);
    try {
      render(<LogoMark />);
      advance(10000);
      expect(seq()).toBeNull();
      act(() => motion.set(false));
      advance(900);
      expect(seq()).not.toBeNull();
      act(() => motion.set(true));
      expect(seq()).toBeNull();
    } finally {
      motion.restore();
    }
  });

  it('cancel every timer when unmounted', () => {
    const { unmount } = render(<LogoMark />);
    advance(1000);
    unmount();
    expect(vi.getTimerCount()).toBe(0);
  });
});
