import { useEffect, useRef } from 'react';
import { isTyping } from '../../session/helpers';
import { LEVELS } from '../../session/levels';

export interface PilotKeyActions {
  rate: (level: string | null) => void;
  browse: (step: -1 | 1) => void;
  togglePause: () => void;
  /** Key E: into the people editor's input. */
  focusPeople: () => void;
}

/** The action a key stands for on the live-shoot screen; none for any other key. */
export function pilotKeyAction(key: string, actions: PilotKeyActions): (() => void) | undefined {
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
    case ' ':
      return actions.togglePause;
    case 'e':
    case 'E':
      return actions.focusPeople;
    default:
      return undefined;
  }
}

/**
 * One window listener for the screen's shortcuts, removed with the screen.
 * Quiet while typing and while Command or Control is held.
 */
export function usePilotKeys(actions: PilotKeyActions): void {
  const current = useRef(actions);
  current.current = actions;
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (isTyping(e) || e.metaKey || e.ctrlKey) return;
      const action = pilotKeyAction(e.key, current.current);
      if (!action) return;
      e.preventDefault();
      action();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, []);
}
