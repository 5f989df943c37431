import { useEffect, useRef } from 'react';
import { isTyping } from '../session/helpers';
import { LEVELS } from '../session/levels';

/** What the rating and browsing keys do on a screen that shows one photo. */
export interface RatingKeyActions {
  /** A level's key gives its id; 0 and Backspace give null. */
  rate: (level: string | null) => void;
  browse: (step: -1 | 1) => void;
}

/** The action of a rating or browsing key (a level's key, 0, Backspace, the arrows); none for any other key. */
export function ratingKeyAction(key: string, actions: RatingKeyActions): (() => void) | undefined {
  const level = LEVELS.find((l) => l.key === key);
  if (level) return () => actions.rate(level.id);
  switch (key) {
    case '0':
    case 'Backspace':
      return () => actions.rate(null);
    case 'ArrowLeft':
      return () => actions.browse(-1);
    case 'ArrowRight':
      return () => actions.browse(1);
    default:
      return undefined;
  }
}

/**
 * One window listener for a screen's shortcuts, removed with the screen; each
 * press goes to the latest `actionOf` and `onEscape` given. Quiet while typing
 * and while Command or Control is held. With `onEscape`, Escape leaves the
 * field being typed in, else calls it.
 */
export function useShortcuts(actionOf: (key: string) => (() => void) | undefined, onEscape?: () => void): void {
  const current = useRef({ actionOf, onEscape });
  current.current = { actionOf, onEscape };
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      const { actionOf: of, onEscape: escape } = current.current;
      if (escape && e.key === 'Escape') {
        if (isTyping(e)) (e.target as HTMLElement).blur();
        else escape();
        return;
      }
      if (isTyping(e) || e.metaKey || e.ctrlKey) return;
      const action = of(e.key);
      if (!action) return;
      e.preventDefault();
      action();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, []);
}
