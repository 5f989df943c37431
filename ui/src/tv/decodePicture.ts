/**
 * Loads a photo and decodes it, so that it can be drawn whole at once.
 * Rejects when the file cannot be loaded or is not a picture.
 */
export function decodePicture(src: string): Promise<void> {
  const image = new Image();
  image.src = src;
  return image.decode();
}
