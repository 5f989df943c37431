import { useEffect, useRef } from 'react';
import { listen } from './index';

/**
 * Listens to a native or page event while the calling component lives and
 * `active` is truthy; a new truthy `active` value registers anew. The latest
 * handler is always the one called.
 */
export function useEvent<T>(name: string, handler: (payload: T) => void, active: unknown = true): void {
  const current = useRef(handler);
  current.current = handler;
  useEffect(() => {
    if (!active) return;
    let gone = false;
    let unlisten: (() => void) | undefined;
    listen<T>(name, ({ payload }) => {
      if (!gone) current.current(payload);
    }).then(
      (off) => {
        if (gone) off();
        else unlisten = off;
      },
      () => {},
    );
    return () => {
      gone = true;
      unlisten?.();
    };
  }, [name, active]);
}
