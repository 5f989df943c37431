import { useEffect, useLayoutEffect, useState, useSyncExternalStore } from 'react';
import { photoSrc } from '../session/helpers';
import type { Photo } from '../session/types';
import { createPictureGate, type Decode, type Settled } from './pictureGate';

/** After the frame that draws what just came up. */
const afterNextFrame = (fn: () => void) => requestAnimationFrame(() => requestAnimationFrame(fn));

/**
 * The photo whose picture is on a stage, for the photo the screen wants
 * there: it changes when the wanted photo's picture is decoded (or could
 * not be), and a newer wish overtakes one still loading. The photos `ahead`
 * are decoded once the wanted one is up, and come up in the frame they are
 * wanted in. `decode` makes what the stage draws (`decodePicture`, or a copy
 * made from it); it is read once.
 */
export function useStagePicture<P>(wanted: Photo | null, ahead: readonly Photo[], decode: Decode<P>): Settled<Photo, P> | null {
  // One gate for the stage's life: its decode is the first one given.
  const [gate] = useState(() => createPictureGate<Photo, P>(decode, (p) => photoSrc(p.path), { later: afterNextFrame }));
  const settled = useSyncExternalStore(gate.subscribe, gate.settled, gate.settled);
  // Before the frame is drawn: a picture made ahead shows in that very frame.
  useLayoutEffect(() => gate.want(wanted, ahead), [gate, wanted, ahead]);
  useEffect(() => gate.stop, [gate]);
  return settled;
}
