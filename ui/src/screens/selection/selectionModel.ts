import { markOf } from '../../session/helpers';
import { LEVELS } from '../../session/levels';
import type { Mark, Photo } from '../../session/types';

export type FilterId = 'all' | 'coeur' | 'peut' | 'non' | 'none';

export type Counts = Record<FilterId, number>;

const isLevelId = (level: string): level is 'coeur' | 'peut' | 'non' => LEVELS.some((l) => l.id === level);

/** The level a photo is filed under: a known level id, "none" without level, or the foreign text itself. */
export function levelOf(marks: Readonly<Record<string, Mark>>, name: string): string {
  const level = markOf(marks, name)?.level;
  return level === undefined || level === null || level === '' ? 'none' : level;
}

/** Photos per filter; a photo with a level text of another program counts only in "all". */
export function countByFilter(photos: readonly Photo[], marks: Readonly<Record<string, Mark>>): Counts {
  const counts: Counts = { all: photos.length, coeur: 0, peut: 0, non: 0, none: 0 };
  for (const photo of photos) {
    const level = levelOf(marks, photo.name);
    if (level === 'none') counts.none += 1;
    else if (isLevelId(level)) counts[level] += 1;
  }
  return counts;
}

/** The photos shown under `filter`, in list order. */
export function filterPhotos(photos: readonly Photo[], marks: Readonly<Record<string, Mark>>, filter: FilterId): Photo[] {
  if (filter === 'all') return [...photos];
  return photos.filter((p) => levelOf(marks, p.name) === filter);
}
