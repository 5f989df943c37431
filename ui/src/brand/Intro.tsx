import { useEffect } from 'react';

/** The opening animation (to come): done at once. */
export function Intro({ onDone }: { onDone: () => void }) {
  useEffect(() => {
    onDone();
  }, [onDone]);
  return null;
}
