import type { Item } from '../session/types';

/**
 * The Items that go to Lightroom: those with a level or a comment that is
 * not only blanks (addresses and the social tick alone have nothing to
 * write), without the `non` ones unless asked for.
 */
export function exportList(items: readonly Item[], includeNon: boolean): Item[] {
  return items.filter(
    (item) => (includeNon || item.level !== 'non') && (item.level !== undefined || item.comment.trim() !== ''),
  );
}

/** How many Items carry the level. */
export const countWithLevel = (items: readonly Item[], level: string): number =>
  items.filter((item) => item.level === level).length;
