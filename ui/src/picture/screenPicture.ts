import { decodePicture } from './decodePicture';

/**
 * A decoded photo with a copy at screen size. A stage draws the copy: drawing
 * a 24-megapixel picture scaled down costs a whole frame or more on a machine
 * that draws in software, the copy a few milliseconds. The photo itself stays
 * decoded while kept, so that another window showing the same file (the TV)
 * finds it decoded.
 */
export interface ScreenPicture {
  image: HTMLImageElement;
  scaled: HTMLCanvasElement;
}

/** The size of the copy: the photo fitted within the screen in device pixels, never enlarged. */
export function screenSize(width: number, height: number, screenWidth: number, screenHeight: number): { width: number; height: number } {
  const k = Math.min(1, screenWidth / width, screenHeight / height);
  return { width: Math.max(1, Math.round(width * k)), height: Math.max(1, Math.round(height * k)) };
}

/** Draws the decoded photo at screen size, once, with the best smoothing the page has. */
function scaleForScreen(image: HTMLImageElement): HTMLCanvasElement {
  const ratio = window.devicePixelRatio || 1;
  // Either way round: the window may be moved to a screen turned the other way.
  const long = Math.max(screen.width, screen.height) * ratio;
  const size = screenSize(image.naturalWidth, image.naturalHeight, long, long);
  const canvas = document.createElement('canvas');
  canvas.width = size.width;
  canvas.height = size.height;
  // A canvas kept in memory (not on the GPU): with software GL, WebKit's GPU
  // canvas made every frame of the page slower, even with the canvas covered.
  const context = canvas.getContext('2d', { willReadFrequently: true });
  if (context) {
    context.imageSmoothingQuality = 'high';
    context.drawImage(image, 0, 0, size.width, size.height);
  }
  return canvas;
}

/** `decodePicture`, with the screen-size copy made once the photo is decoded. */
export function decodeScreenPicture(src: string, signal?: AbortSignal, loaded?: () => void): Promise<ScreenPicture> {
  return decodePicture(src, signal, loaded).then((image) => ({ image, scaled: scaleForScreen(image) }));
}
