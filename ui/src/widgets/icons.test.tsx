import { render } from '@testing-library/react';
import type { ComponentType } from 'react';
import { describe, expect, it } from 'vitest';
import * as icons from './icons';

type Icon = ComponentType<{ size?: number }>;

describe('icons', () => {
  it.each(Object.keys(icons))('%s: square, drawn in the current colour with round strokes, hidden from assistive technology, sized by `size`', (name) => {
    const Component = (icons as unknown as Record<string, Icon>)[name];
    const { container } = render(<Component />);
    const svg = container.querySelector('svg')!;
    expect(svg.getAttribute('viewBox')).toBe('0 0 24 24');
    expect(Number(svg.getAttribute('width'))).toBeGreaterThan(0);
    expect(svg.getAttribute('height')).toBe(svg.getAttribute('width'));
    expect(svg.getAttribute('stroke')).toBe('currentColor');
    expect(Number(svg.getAttribute('stroke-width'))).toBeGreaterThan(0);
    expect(svg.getAttribute('stroke-linecap')).toBe('round');
    expect(svg.getAttribute('stroke-linejoin')).toBe('round');
    expect(svg.getAttribute('aria-hidden')).toBe('true');
    expect(svg.childElementCount).toBeGreaterThan(0);
    const resized = render(<Component size={40} />).container.querySelector('svg')!;
    expect(resized.getAttribute('width')).toBe('40');
    expect(resized.getAttribute('height')).toBe('40');
  });
});
