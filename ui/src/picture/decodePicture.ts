/**
 * Loads a photo and decodes it, so that it can be drawn whole at once; the
 * picture it resolves with holds the decoded photo while it is kept. Rejects
 * when the file cannot be loaded or is not a picture. `loaded` is called when
 * the file is in and the decode begins. Aborting the signal before that lets
 * go of the file, so that a photo overtaken by a newer one is never decoded;
 * a decode once begun runs to its end.
 */
export function decodePicture(src: string, signal?: AbortSignal, loaded?: () => void): Promise<HTMLImageElement> {
  const image = new Image();
  signal?.addEventListener('abort', () => image.removeAttribute('src'), { once: true });
  return new Promise<void>((resolve, reject) => {
    image.addEventListener('load', () => resolve(), { once: true });
    image.addEventListener('error', () => reject(new Error('the photo could not be loaded')), { once: true });
    image.src = src;
  }).then(() => {
    if (signal?.aborted) throw new Error('let go');
    loaded?.();
    return image.decode().then(() => image);
  });
}
