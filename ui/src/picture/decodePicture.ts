/**
 * Loads a photo and decodes it, so that it can be drawn whole at once; the
 * picture it resolves with holds the decoded photo while it is kept. Rejects
 * when the file cannot be loaded or is not a picture. Aborting the signal lets
 * go of the file: a photo overtaken by a newer one stops taking its share of
 * the loading and decoding the newer one needs.
 */
export function decodePicture(src: string, signal?: AbortSignal): Promise<HTMLImageElement> {
  const image = new Image();
  signal?.addEventListener('abort', () => image.removeAttribute('src'), { once: true });
  image.src = src;
  return image.decode().then(() => image);
}
