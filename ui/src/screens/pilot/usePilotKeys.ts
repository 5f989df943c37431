import { ratingKeyAction, useShortcuts, type RatingKeyActions } from '../shortcuts';

export interface PilotKeyActions extends RatingKeyActions {
  togglePause: () => void;
  /** Key E: into the people editor's input. */
  focusPeople: () => void;
}

/** The action a key stands for on the live-shoot screen; none for any other key. */
function pilotKeyAction(key: string, actions: PilotKeyActions): (() => void) | undefined {
  const rating = ratingKeyAction(key, actions);
  if (rating) return rating;
  switch (key) {
    case ' ':
      return actions.togglePause;
    case 'e':
    case 'E':
      return actions.focusPeople;
    default:
      return undefined;
  }
}

/** The screen's shortcuts, while it is shown; quiet while typing and while Command or Control is held. */
export function usePilotKeys(actions: PilotKeyActions): void {
  useShortcuts((key) => pilotKeyAction(key, actions));
}
