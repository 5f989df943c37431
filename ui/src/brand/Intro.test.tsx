import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeReducedMotion } from '../test/reducedMotion';
import { Intro } from './Intro';

const intro = () => screen.getByTestId('intro');
const leaving = () => intro().hasAttribute('data-leaving');
const advance = (ms: number) => act(() => vi.advanceTimersByTime(ms));

describe('Intro', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('shows the mark at 150 px, the wordmark and the tagline, as a drag region', () => {
    render(<Intro onDone={() => {}} />);
    expect(intro().querySelector('svg.logo')!.getAttribute('width')).toBe('150');
    expect(intro().querySelector('svg.logo')!.hasAttribute('data-animated')).toBe(false);
    expect(screen.getByRole('img', { name: 'Morrowfell' }).style.fontSize).toBe('34px');
    expect(screen.getByText('Chaque photo, en direct sur la TV.')).toBeTruthy();
    expect(intro().hasAttribute('data-drag-region')).toBe(true);
  });

  it.each([
    ['its time runs out', 2299, () => advance(1)],
    ['a key is pressed anywhere', 1000, () => fireEvent.keyDown(document.body, { key: 'a' })],
    ['it is clicked', 1000, () => fireEvent.click(intro())],
    ['a button is pressed on it', 1000, () => fireEvent.mouseDown(intro())],
  ])('leaves once when %s, and calls onDone 450 ms after leaving began', (_name, before, wayOut) => {
    const onDone = vi.fn();
    render(<Intro onDone={onDone} />);
    advance(before);
    expect(leaving()).toBe(false);
    wayOut();
    expect(leaving()).toBe(true);
    // Every other way out is now spent.
    fireEvent.keyDown(window, { key: 'Enter' });
    fireEvent.click(intro());
    advance(449);
    expect(onDone).not.toHaveBeenCalled();
    advance(1);
    expect(onDone).toHaveBeenCalledOnce();
    advance(5000);
    fireEvent.keyDown(window, { key: 'x' });
    advance(1000);
    expect(onDone).toHaveBeenCalledOnce();
  });

  it('leaves after 300 ms under reduced motion', () => {
    const motion = fakeReducedMotion(true);
    try {
      const onDone = vi.fn();
      render(<Intro onDone={onDone} />);
      advance(299);
      expect(leaving()).toBe(false);
      advance(1);
      expect(leaving()).toBe(true);
      advance(450);
      expect(onDone).toHaveBeenCalledOnce();
    } finally {
      motion.restore();
    }
  });

  it('calls the latest onDone it was given', () => {
    const first = vi.fn();
    const second = vi.fn();
    const { rerender } = render(<Intro onDone={first} />);
    fireEvent.keyDown(window, { key: ' ' });
    rerender(<Intro onDone={second} />);
    advance(450);
    expect(first).not.toHaveBeenCalled();
    expect(second).toHaveBeenCalledOnce();
  });

  it('leaves no timer or listener behind when unmounted', () => {
    const onDone = vi.fn();
    const { unmount } = render(<Intro onDone={onDone} />);
    unmount();
    fireEvent.keyDown(window, { key: 'a' });
    advance(5000);
    expect(onDone).not.toHaveBeenCalled();
    expect(vi.getTimerCount()).toBe(0);
  });
});
