import { useState } from 'react';
import type { SessionModel } from '../session/useSession';
import type { Photo } from '../session/types';
import { readShowLevelOnTv, writeShowLevelOnTv } from '../settings/storage';
import { browsePick, latestOf, nextLevel, pickFor, shownOf, tvPhotoOf } from './derive';

export interface Pilot {
  latest: Photo | null;
  shown: Photo | null;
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
  const shown = shownOf(photos, pick);

  // A new latest photo takes the stage, unless paused or the operator is
  // typing. Judged during render, so no frame shows the old pick.
  const latestPath = latest?.path ?? null;
  const [seenLatest, setSeenLatest] = useState<string | null>(latestPath);
  if (seenLatest !== latestPath) {
    setSeenLatest(latestPath);
    if (!paused && !typing) {
      setPick(null);
      setFeedback(null);
    }
  }

  const rate = (level: string | null) => {
    if (!shown) return;
    const next = nextLevel(level, marks[shown.name]?.level);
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

  const browse = (step: -1 | 1) => {
    if (!shown) return;
    setPick(browsePick(photos, shown, step));
    setFeedback(null);
  };

  const pickPhoto = (photo: Photo) => {
    setPick(pickFor(photos, photo));
    setFeedback(null);
  };

  const setShowRating = (on: boolean) => {
    setShowRatingState(on);
    writeShowLevelOnTv(on);
  };

  // Focusing the editor holds the photo being edited, so that a photo
  // arriving meanwhile does not move the editor away from it.
  const editorFocused = () => {
    if (typing) return;
    setTyping(true);
    if (pick === null && shown) {
      setPick(shown.name);
      setAutoPick(true);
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
    tvPhoto: tvPhotoOf(photos, { paused, frozen }),
    shownLevel: shown ? marks[shown.name]?.level : undefined,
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
