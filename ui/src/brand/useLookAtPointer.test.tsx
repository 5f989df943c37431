import { act, render } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { leavePage, movePointer } from '../test/pointer';
import { fakeReducedMotion } from '../test/reducedMotion';
import { LogoMark } from './LogoMark';
import { lookVector } from './useLookAtPointer';

const svg = () => document.querySelector('svg.logo') as SVGSVGElement;
const look = () => [svg().style.getPropertyValue('--lx'), svg().style.getPropertyValue('--ly')];
const advance = (ms: number) => act(() => vi.advanceTimersByTime(ms));
const move = movePointer;

describe('lookVector', () => {
  it.each([
    [210, 0, 0.5, 0],
    [420, 0, 1, 0],
    [840, 0, 1, 0],
    [-300, -400, -0.6, -0.8],
    [0, 0, 0, 0],
  ])('(%s, %s) gives (%s, %s)', (dx, dy, lx, ly) => {
    const [x, y] = lookVector(dx, dy);
    expect(x).toBeCloseTo(lx, 9);
    expect(y).toBeCloseTo(ly, 9);
  });
});

describe('useLookAtPointer', () => {
  let rects: ReturnType<typeof vi.fn>;
  beforeEach(() => {
    vi.useFakeTimers();
    // The mark's centre is at (120, 120).
    rects = vi.fn(() => ({ left: 100, top: 100, width: 40, height: 40, right: 140, bottom: 140, x: 100, y: 100 }) as DOMRect);
    SVGElement.prototype.getBoundingClientRect = rects as unknown as () => DOMRect;
  });
  afterEach(() => {
    vi.useRealTimers();
    delete (SVGElement.prototype as { getBoundingClientRect?: unknown }).getBoundingClientRect;
  });

  it('reads the layout at most once per frame and sets the direction with three decimals', () => {
    render(<LogoMark look animated={false} />);
    move(200, 120);
    move(260, 120);
    move(420, 520);
    expect(rects).not.toHaveBeenCalled();
    advance(16);
    expect(rects).toHaveBeenCalledTimes(1);
    expect(look()).toEqual(['0.600', '0.800']);
    move(225, 120);
    advance(16);
    expect(rects).toHaveBeenCalledTimes(2);
    expect(look()).toEqual(['0.250', '0.000']);
  });

  it('bounces once the pointer has rested 380 ms, clears it 600 ms later, and a later rest bounces again', () => {
    render(<LogoMark look animated={false} />);
    move(10, 10);
    advance(300);
    move(20, 10);
    advance(379);
    expect(svg().dataset.bounce).toBeUndefined();
    advance(1);
    expect(svg().dataset.bounce).toBe('1');
    advance(599);
    expect(svg().dataset.bounce).toBe('1');
    advance(1);
    expect(svg().dataset.bounce).toBeUndefined();
    move(30, 10);
    advance(380);
    expect(svg().dataset.bounce).toBe('1');
    // A new rest during a bounce restarts it under the other name.
    move(40, 10);
    advance(380);
    expect(svg().dataset.bounce).toBe('2');
  });

  it('looks straight ahead again when the pointer leaves the page', () => {
    render(<LogoMark look animated={false} />);
    move(540, 120);
    advance(16);
    expect(look()).toEqual(['1.000', '0.000']);
    leavePage();
    expect(look()).toEqual(['0.000', '0.000']);
  });

  it('does not follow the pointer without look, nor under reduced motion', () => {
    render(<LogoMark animated={false} />);
    move(540, 120);
    advance(1000);
    expect(look()).toEqual(['', '']);
    expect(svg().dataset.bounce).toBeUndefined();
    const motion = fakeReducedMotion(true);
    try {
      render(<LogoMark look animated={false} />);
      const marks = document.querySelectorAll<SVGSVGElement>('svg.logo');
      move(540, 120);
      advance(1000);
      expect(marks[1].style.getPropertyValue('--lx')).toBe('');
      expect(rects).not.toHaveBeenCalled();
    } finally {
      motion.restore();
    }
  });
});

describe('several marks looking at once', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => {
    vi.useRealTimers();
    delete (SVGElement.prototype as { getBoundingClientRect?: unknown }).getBoundingClientRect;
  });

  it('share one frame, in which every place is read before any mark moves', () => {
    const order: string[] = [];
    SVGElement.prototype.getBoundingClientRect = function (this: SVGElement) {
      order.push(`read ${this.getAttribute('width')}`);
      const left = this.getAttribute('width') === '34' ? 0 : 400;
      return { left, top: 0, width: 40, height: 40, right: left + 40, bottom: 40, x: left, y: 0 } as DOMRect;
    };
    const setProperty = CSSStyleDeclaration.prototype.setProperty;
    const spy = vi.spyOn(CSSStyleDeclaration.prototype, 'setProperty').mockImplementation(function (this: CSSStyleDeclaration, name: string, value: string | null) {
      if (name === '--lx') order.push('write');
      return setProperty.call(this, name, value);
    });
    const frames = vi.spyOn(window, 'requestAnimationFrame');
    render(
      <>
        <LogoMark size={34} look animated={false} />
        <LogoMark size={56} look animated={false} />
      </>,
    );
    movePointer(420, 20);
    movePointer(440, 20);
    expect(frames).toHaveBeenCalledTimes(1);
    advance(16);
    spy.mockRestore();
    expect(order).toEqual(['read 34', 'read 56', 'write', 'write']);
    const marks = document.querySelectorAll<SVGSVGElement>('svg.logo');
    expect(marks[0].style.getPropertyValue('--lx')).toBe('1.000');
    expect(marks[1].style.getPropertyValue('--lx')).toBe('0.048');
  });
});
