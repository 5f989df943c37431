import { useEffect } from 'react';
import { isFullscreen, setFullscreen } from '../bridge';

/** A double click toggles the window's full screen; Escape leaves it. Refusals are ignored. */
export function useFullscreenToggle(): () => void {
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== 'Escape') return;
      isFullscreen()
        .then((full) => (full ? setFullscreen(false) : null))
        .catch(() => {});
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, []);
  return () => {
    isFullscreen()
      .then((full) => setFullscreen(!full))
      .catch(() => {});
  };
}
