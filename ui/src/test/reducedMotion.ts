/**
 * Stands in for the system's reduced-motion setting, which jsdom lacks:
 *   const motion = fakeReducedMotion(true); ... motion.set(false); motion.restore();
 */
export function fakeReducedMotion(initial = false) {
  let matches = initial;
  const listeners = new Set<() => void>();
  const list = {
    media: '(prefers-reduced-motion: reduce)',
    get matches() {
      return matches;
    },
    addEventListener: (_type: string, fn: () => void) => listeners.add(fn),
    removeEventListener: (_type: string, fn: () => void) => listeners.delete(fn),
  };
  window.matchMedia = ((query: string) => (query === list.media ? list : { ...list, matches: false })) as unknown as typeof window.matchMedia;
  return {
    set(value: boolean) {
      matches = value;
      for (const fn of [...listeners]) fn();
    },
    restore() {
      delete (window as { matchMedia?: unknown }).matchMedia;
    },
  };
}
