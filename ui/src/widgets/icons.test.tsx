import { render } from '@testing-library/react';
import type { ComponentType } from 'react';
import { describe, expect, it } from 'vitest';
import * as icons from './icons';

type Icon = ComponentType<{ size?: number }>;

describe('icons', () => {
  it.each<[string, number, string]>([
    ['IconBack', 18, '2'],
    ['IconForward', 18, '2'],
    ['IconPlay', 22, '2'],
    ['IconPause', 14, '2'],
    ['IconTv', 26, '1.8'],
    ['IconPalette', 18, '2'],
    ['IconGrid', 18, '2'],
    ['IconSend', 18, '2'],
    ['IconComment', 14, '2'],
    ['IconCheck', 16, '3'],
    ['IconClose', 18, '2'],
    ['IconGlobe', 18, '2'],
    ['IconHeart', 16, '2'],
    ['IconLock', 18, '2'],
    ['IconMaximize', 18, '2'],
    ['IconRestore', 18, '2'],
    ['IconPeople', 16, '2'],
    ['IconSocial', 14, '2'],
  ])('%s: %d px, stroke %s, current colour, hidden from assistive technology', (name, size, stroke) => {
    const Component = (icons as unknown as Record<string, Icon>)[name];
    const { container } = render(<Component />);
    const svg = container.querySelector('svg')!;
    expect(svg.getAttribute('viewBox')).toBe('0 0 24 24');
    expect(svg.getAttribute('width')).toBe(String(size));
    expect(svg.getAttribute('height')).toBe(String(size));
    expect(svg.getAttribute('stroke')).toBe('currentColor');
    expect(svg.getAttribute('stroke-width')).toBe(stroke);
    expect(svg.getAttribute('stroke-linecap')).toBe('round');
    expect(svg.getAttribute('stroke-linejoin')).toBe('round');
    expect(svg.getAttribute('aria-hidden')).toBe('true');
    expect(svg.childElementCount).toBeGreaterThan(0);
    const resized = render(<Component size={40} />).container.querySelector('svg')!;
    expect(resized.getAttribute('width')).toBe('40');
  });

  it('covers the whole set', () => {
    expect(Object.keys(icons)).toHaveLength(18);
  });
});
