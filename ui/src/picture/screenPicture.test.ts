import { describe, expect, it } from 'vitest';
import { screenSize } from './screenPicture';

describe('the screen-size copy of a photo', () => {
  it.each([
    ['a 24-megapixel landscape photo fits the screen', [6000, 4000, 1920, 1920], { width: 1920, height: 1280 }],
    ['a portrait photo fits by its height', [4000, 6000, 1920, 1920], { width: 1280, height: 1920 }],
    ['a photo smaller than the screen is never enlarged', [800, 600, 1920, 1920], { width: 800, height: 600 }],
    ['a very long panorama keeps at least one pixel of height', [100000, 10, 1920, 1920], { width: 1920, height: 1 }],
    ['a double-density screen gets twice the pixels', [6000, 4000, 3840, 3840], { width: 3840, height: 2560 }],
  ] as const)('%s', (_, [w, h, sw, sh], expected) => {
    expect(screenSize(w, h, sw, sh)).toEqual(expected);
  });
});
