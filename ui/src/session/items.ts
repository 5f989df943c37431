import { markOf } from './helpers';
import type { Item, Mark, Photo } from './types';

/**
 * The export rows: the photos in list order whose marks say something (a
 * level, a comment that is not only blanks, an address, or the social tick).
 * Marks of photos no longer in the list never become rows.
 */
export function buildItems(photos: readonly Photo[], marks: Readonly<Record<string, Mark>>): Item[] {
  const items: Item[] = [];
  for (const photo of photos) {
    const mark = markOf(marks, photo.name);
    const item: Item = {
      name: photo.name,
      ...(mark?.level !== undefined ? { level: mark.level } : {}),
      comment: mark?.comment ?? '',
      emails: mark?.emails ?? [],
      social: mark?.social === true,
    };
    if (item.level !== undefined || item.comment.trim() !== '' || item.emails.length > 0 || item.social) {
      items.push(item);
    }
  }
  return items;
}
