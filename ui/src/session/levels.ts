import type { TextKey } from '../i18n';
import type { LevelId } from './types';

export interface Level {
  id: LevelId;
  /** The key (as the key event reports it) that sets the level. */
  key: string;
  color: string;
  /** Text colour on a badge whose background is `color`. */
  ink: string;
  /** Looked up each time it is shown, so it follows the language. */
  labelKey: TextKey;
  stars: number;
}

export const LEVELS: readonly Level[] = [
  { id: 'coeur', key: '1', color: '#3DD68C', ink: '#07210F', labelKey: 'level.coeur', stars: 5 },
  { id: 'peut', key: '2', color: '#F5C542', ink: '#2A2005', labelKey: 'level.peut', stars: 3 },
  { id: 'non', key: '3', color: '#E5484D', ink: '#FFFFFF', labelKey: 'level.non', stars: 1 },
];

/** The level with exactly this id; nothing for an absent level or a foreign text. */
export function levelById(id: string | null | undefined): Level | undefined {
  return LEVELS.find((l) => l.id === id);
}

/** The level a photo gets when rated `given`: rating with the level it already has clears it. */
export const nextLevel = (given: string | null, current: string | null | undefined): string | null =>
  given !== null && given === current ? null : given;
