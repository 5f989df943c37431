import type { Mark } from './types';

export type SaveFn = (folder: string, marks: Record<string, Mark>) => Promise<void>;

export interface SaveQueue {
  /** Replaces the folder's waiting save and writes it after the delay; other folders' saves are untouched. */
  schedule(folder: string, marks: Record<string, Mark>): void;
  /** Writes every waiting save now; resolves once those and the saves already under way have ended. */
  flush(): Promise<void>;
}

/**
 * Debounced saving, one waiting save per folder: a burst of changes gives
 * one save carrying all of them, and a change in another folder never
 * cancels this one's.
 */
export function createSaveQueue(save: SaveFn, delayMs: number): SaveQueue {
  const waiting = new Map<string, { timer: ReturnType<typeof setTimeout>; marks: Record<string, Mark> }>();
  const underWay = new Set<Promise<void>>();

  const write = (folder: string, marks: Record<string, Mark>) => {
    const run = save(folder, marks).catch(() => {});
    underWay.add(run);
    void run.then(() => underWay.delete(run));
  };

  const fire = (folder: string) => {
    const entry = waiting.get(folder);
    if (!entry) return;
    clearTimeout(entry.timer);
    waiting.delete(folder);
    write(folder, entry.marks);
  };

  return {
    schedule(folder, marks) {
      const old = waiting.get(folder);
      if (old) clearTimeout(old.timer);
      waiting.set(folder, { timer: setTimeout(() => fire(folder), delayMs), marks });
    },
    async flush() {
      for (const folder of [...waiting.keys()]) fire(folder);
      await Promise.all([...underWay]);
    },
  };
}
