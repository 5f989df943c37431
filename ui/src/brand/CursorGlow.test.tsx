import { act, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { leavePage, movePointer } from '../test/pointer';
import { fakeReducedMotion } from '../test/reducedMotion';
import { CursorGlow } from './CursorGlow';

const disc = () => screen.getByTestId('cursor-glow');
const offset = () => {
  const m = /translate\((-?\d+\.\d)px, (-?\d+\.\d)px\)/.exec(disc().style.transform);
  return m ? [Number(m[1]) + 300, Number(m[2]) + 300] : null;
};

describe('CursorGlow', () => {
  let frames: ReturnType<typeof vi.spyOn>;
  beforeEach(() => {
    vi.useFakeTimers();
    frames = vi.spyOn(window, 'requestAnimationFrame');
  });
  afterEach(() => {
    vi.useRealTimers();
    document.documentElement.style.colorScheme = '';
  });

  it('starts invisible, half across and a third down, and takes no pointer events', () => {
    render(<CursorGlow />);
    expect(offset()).toEqual([window.innerWidth / 2, window.innerHeight / 3]);
    expect(disc().dataset.glow).toBeUndefined();
    expect(disc().parentElement!.getAttribute('aria-hidden')).toBe('true');
    expect(frames).not.toHaveBeenCalled();
  });

  it('eases 12 % of the way each frame and stops asking for frames once within 0.5 px', () => {
    render(<CursorGlow />);
    const [x0, y0] = offset()!;
    const [tx, ty] = [x0 + 400, y0 + 100];
    movePointer(tx, ty);
    expect(disc().dataset.glow).toBe('dark');
    expect(frames).toHaveBeenCalledTimes(1);
    act(() => vi.advanceTimersToNextFrame());
    expect(offset()).toEqual([x0 + 48, y0 + 12]);
    // More moves in the same frame ask for no second frame.
    movePointer(tx, ty);
    movePointer(tx, ty);
    expect(frames).toHaveBeenCalledTimes(2);
    act(() => vi.advanceTimersByTime(5000));
    // The remaining distance shrinks by 0.88 a frame: from 500 px to 0.5 px takes 55 frames.
    const steps = Math.ceil(Math.log(0.5 / 500) / Math.log(0.88));
    expect(frames).toHaveBeenCalledTimes(steps);
    const [x, y] = offset()!;
    expect(Math.abs(tx - x) + Math.abs(ty - y)).toBeLessThanOrEqual(0.6);
    act(() => vi.advanceTimersByTime(5000));
    expect(frames).toHaveBeenCalledTimes(steps);
  });

  it('is a little stronger on a light theme, and fades out where it is when the pointer leaves', () => {
    document.documentElement.style.colorScheme = 'light';
    render(<CursorGlow />);
    movePointer(100, 100);
    expect(disc().dataset.glow).toBe('light');
    act(() => vi.advanceTimersByTime(100));
    const place = disc().style.transform;
    const asked = frames.mock.calls.length;
    leavePage();
    expect(disc().dataset.glow).toBeUndefined();
    act(() => vi.advanceTimersByTime(3000));
    expect(disc().style.transform).toBe(place);
    expect(frames).toHaveBeenCalledTimes(asked);
    // The next move takes it on from there.
    movePointer(100, 100);
    act(() => vi.advanceTimersToNextFrame());
    expect(disc().style.transform).not.toBe(place);
    expect(disc().dataset.glow).toBe('light');
  });

  it('does nothing under reduced motion', () => {
    const motion = fakeReducedMotion(true);
    try {
      render(<CursorGlow />);
      movePointer(100, 100);
      act(() => vi.advanceTimersByTime(3000));
      expect(disc().dataset.glow).toBeUndefined();
      expect(disc().style.transform).toBe('');
      expect(frames).not.toHaveBeenCalled();
    } finally {
      motion.restore();
    }
  });

  it('stops its frames and listeners when unmounted', () => {
    const { unmount } = render(<CursorGlow />);
    movePointer(900, 700);
    unmount();
    act(() => vi.advanceTimersByTime(3000));
    movePointer(10, 10);
    expect(frames).toHaveBeenCalledTimes(1);
  });
});
