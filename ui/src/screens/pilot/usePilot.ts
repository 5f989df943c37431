import { useState } from 'react';
import { decodePicture } from '../../picture/decodePicture';
import { useStagePicture } from '../../picture/useStagePicture';
import { markOf } from '../../session/helpers';
import { nextLevel } from '../../session/levels';
import type { SessionModel } from '../../session/useSession';
import type { Photo } from '../../session/types';
import { readShowLevelOnTv, writeShowLevelOnTv } from '../../settings/storage';
import { browsePick, latestOf, pickFor, shownOf, tvPhotoOf } from './derive';

// The live stage makes nothing ahead: the next photo is not known before it arrives.
const NONE: readonly Photo[] = [];

export interface Pilot {
  latest: Photo | null;
  /** The photo whose picture is on the stage: what the caption, the panel, the keys and the clicks are about. */
  shown: Photo | null;
  /** False when the shown photo's picture could not be loaded: the stage is empty. */
  shownDrawn: boolean;
  /** The photo the stage is bringing up (the pick, else the latest); it becomes the shown one once decoded. */
  wanted: Photo | null;
  tvPhoto: Photo | null;
  shownLevel: string | undefined;
  paused: boolean;
  frozen: Photo | null;
  /** The level set by the last rating action; null after a clear or a move. */
  feedback: string | null;
  showRating: boolean;
  typing: boolean;
  rate: (level: string | null) => void;
  togglePause: () => void;
  browse: (step: -1 | 1) => void;
  pickPhoto: (photo: Photo) => void;
  setShowRating: (on: boolean) => void;
  /** The focus entered the people editor. */
  editorFocused: () => void;
  /** The focus left the people editor for something outside it. */
  editorLeft: () => void;
}

/** The live-shoot screen's state and its rules; everything takes effect at once. */
export function usePilot(seance: SessionModel): Pilot {
  const { photos, marks } = seance;
  const [pick, setPick] = useState<string | null>(null);
  const [paused, setPaused] = useState(false);
  const [frozen, setFrozen] = useState<Photo | null>(null);
  const [feedback, setFeedback] = useState<string | null>(null);
  const [showRating, setShowRatingState] = useState(readShowLevelOnTv);
  const [typing, setTyping] = useState(false);
  const [autoPick, setAutoPick] = useState(false);

  const latest = latestOf(photos);
  const wanted = shownOf(photos, pick);
  const onStage = useStagePicture(wanted, NONE, decodePicture);
  const shown = onStage?.item ?? null;

  // A new latest photo is brought to the stage, unless paused or the
  // operator is typing. Judged during render, so no frame shows the old pick.
  const latestPath = latest?.path ?? null;
  const [seenLatest, setSeenLatest] = useState<string | null>(latestPath);
  if (seenLatest !== latestPath) {
    setSeenLatest(latestPath);
    if (!paused && !typing) setPick(null);
  }

  // A confirmation is about the photo on the stage: it goes when another
  // photo comes up, paused or not.
  const shownPath = shown?.path ?? null;
  const [seenShown, setSeenShown] = useState<string | null>(shownPath);
  if (seenShown !== shownPath) {
    setSeenShown(shownPath);
    setFeedback(null);
  }

  const rate = (level: string | null) => {
    if (!shown) return;
    const next = nextLevel(level, markOf(marks, shown.name)?.level);
    seance.setLevel(shown.name, next);
    setFeedback(next);
  };

  const togglePause = () => {
    if (paused) {
      setPaused(false);
      setFrozen(null);
      setPick(null);
    } else {
      setFrozen(latest);
      setPaused(true);
    }
  };

  // Moves on from the photo being brought up, so that quick presses each move one photo.
  const browse = (step: -1 | 1) => {
    if (!shown || !wanted) return;
    setPick(browsePick(photos, wanted, step));
  };

  const pickPhoto = (photo: Photo) => setPick(pickFor(photos, photo));

  const setShowRating = (on: boolean) => {
    setShowRatingState(on);
    writeShowLevelOnTv(on);
  };

  // Focusing the editor holds the photo being edited, so that a photo
  // arriving meanwhile does not move the editor away from it.
  // The editor is the shown photo's: a photo still being brought up is given up.
  const editorFocused = () => {
    if (typing) return;
    setTyping(true);
    if (!shown) return;
    if (pick === null) {
      setPick(shown.name);
      setAutoPick(true);
    } else if (wanted?.path !== shown.path) {
      setPick(shown.name);
    }
  };

  const editorLeft = () => {
    setTyping(false);
    if (autoPick) {
      setAutoPick(false);
      if (!paused) setPick(null);
    }
  };

  return {
    latest,
    shown,
    shownDrawn: onStage?.ok ?? false,
    wanted,
    tvPhoto: tvPhotoOf(photos, { paused, frozen }),
    shownLevel: shown ? markOf(marks, shown.name)?.level : undefined,
    paused,
    frozen,
    feedback,
    showRating,
    typing,
    rate,
    togglePause,
    browse,
    pickPhoto,
    setShowRating,
    editorFocused,
    editorLeft,
  };
}
