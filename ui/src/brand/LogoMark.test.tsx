import { act, render } from '@testing-library/react';
import { StrictMode } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { LogoMark } from './LogoMark';

const svg = () => document.querySelector('svg.logo') as SVGSVGElement;
const attr = (sel: string, name: string) => document.querySelector(sel)!.getAttribute(name);

describe('LogoMark geometry', () => {
  it('draws on a 120 × 120 view box at the given size, hidden from assistive technology', () => {
    render(<LogoMark size={150} />);
    expect(svg().getAttribute('viewBox')).toBe('0 0 120 120');
    expect(svg().getAttribute('width')).toBe('150');
    expect(svg().getAttribute('aria-hidden')).toBe('true');
    expect(document.querySelectorAll('.logo-corner-line')).toHaveLength(4);
    expect(document.querySelectorAll('.logo-tick')).toHaveLength(4);
    expect(attr('.logo-ring', 'pathLength')).toBe('100');
    expect(attr('.logo-flash', 'r')).toBe('34');
    expect(attr('.logo-pulse', 'r')).toBe('5');
    expect(attr('.logo-pulse', 'stroke')).toBe('#ff5a6e');
  });

  it.each([
    [34, '4', '3', '6'],
    [38, '4', '3', '6'],
    [39.9, '4', '3', '6'],
    [40, '2.4', '1.6', '4.5'],
    [56, '2.4', '1.6', '4.5'],
    [150, '2.4', '1.6', '4.5'],
  ])('at %s px: corners %s, ring %s, dot radius %s', (size, frame, focus, dot) => {
    render(<LogoMark size={size} />);
    expect(attr('.logo-corners', 'stroke-width')).toBe(frame);
    expect(attr('.logo-focus', 'stroke-width')).toBe(focus);
    expect(attr('.logo-dot', 'r')).toBe(dot);
  });

  it('gives each corner its outward direction, clockwise from the top-left', () => {
    render(<LogoMark />);
    const dirs = [...document.querySelectorAll<SVGGElement>('.logo-corner')].map((g) => [
      g.style.getPropertyValue('--dx'),
      g.style.getPropertyValue('--dy'),
    ]);
    expect(dirs).toEqual([
      ['-1', '-1'],
      ['1', '-1'],
      ['1', '1'],
      ['-1', '1'],
    ]);
    expect([...document.querySelectorAll('.logo-corner-line')].map((p) => p.getAttribute('d'))).toEqual([
      'M22 42V22H42',
      'M78 22H98V42',
      'M98 78V98H78',
      'M42 98H22V78',
    ]);
  });

  it.each(['idle', 'live', 'paused'] as const)('carries its state %s', (state) => {
    render(<LogoMark state={state} />);
    expect(svg().dataset.state).toBe(state);
  });
});

describe('LogoMark snap', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('plays no snap on the first drawing, even in strict mode', () => {
    render(
      <StrictMode>
        <LogoMark snapKey="a.jpg" animated={false} />
      </StrictMode>,
    );
    expect(svg().hasAttribute('data-snap')).toBe(false);
  });

  it('redraws and snaps for 600 ms on each change of snapKey', () => {
    const { rerender } = render(<LogoMark snapKey="a.jpg" animated={false} />);
    const firstDrawing = document.querySelector('.logo-corners');
    rerender(<LogoMark snapKey="b.jpg" animated={false} />);
    expect(svg().hasAttribute('data-snap')).toBe(true);
    expect(document.querySelector('.logo-corners')).not.toBe(firstDrawing);
    act(() => vi.advanceTimersByTime(599));
    expect(svg().hasAttribute('data-snap')).toBe(true);
    act(() => vi.advanceTimersByTime(1));
    expect(svg().hasAttribute('data-snap')).toBe(false);
    // The same key again changes nothing.
    const second = document.querySelector('.logo-corners');
    rerender(<LogoMark snapKey="b.jpg" animated={false} />);
    expect(svg().hasAttribute('data-snap')).toBe(false);
    expect(document.querySelector('.logo-corners')).toBe(second);
  });

  it('restarts the 600 ms when the key changes again during a snap', () => {
    const { rerender } = render(<LogoMark snapKey={1} animated={false} />);
    rerender(<LogoMark snapKey={2} animated={false} />);
    act(() => vi.advanceTimersByTime(400));
    rerender(<LogoMark snapKey={3} animated={false} />);
    act(() => vi.advanceTimersByTime(400));
    expect(svg().hasAttribute('data-snap')).toBe(true);
    act(() => vi.advanceTimersByTime(200));
    expect(svg().hasAttribute('data-snap')).toBe(false);
  });
});
