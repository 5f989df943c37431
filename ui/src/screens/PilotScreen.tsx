import { useMemo, useRef, type FocusEvent } from 'react';
import { PeopleEditor } from '../people/PeopleEditor';
import { previousOf, ratedCount, waitingCount } from './pilot/derive';
import { PilotPanel } from './pilot/PilotPanel';
import { PilotStage } from './pilot/PilotStage';
import { PilotStrip } from './pilot/PilotStrip';
import { PilotTopBar } from './pilot/PilotTopBar';
import { usePilot } from './pilot/usePilot';
import { usePilotKeys } from './pilot/usePilotKeys';
import { useTvSync } from './pilot/useTvSync';
import './pilot/pilot.css';
import { api } from '../session/api';
import { markOf } from '../session/helpers';
import type { SessionModel } from '../session/useSession';

export interface PilotScreenProps {
  seance: SessionModel;
  withTv: boolean;
  onFinish: () => void;
}

/**
 * The live shoot: the newest photo large (or the one the operator picked),
 * rating by key or click, the people on it, pause, and the TV kept on the
 * latest photo (or the one that was latest when the pause began).
 */
export function PilotScreen({ seance, withTv, onFinish }: PilotScreenProps) {
  const pilot = usePilot(seance);
  const { photos, marks } = seance;
  const { shown, tvPhoto } = pilot;
  const emailInput = useRef<HTMLInputElement>(null);

  useTvSync(withTv, tvPhoto, tvPhoto ? (markOf(marks, tvPhoto.name)?.level ?? null) : null, pilot.showRating);
  usePilotKeys({
    rate: pilot.rate,
    browse: pilot.browse,
    togglePause: pilot.togglePause,
    focusPeople: () => {
      if (shown) emailInput.current?.focus();
    },
  });

  const finish = () => {
    api.stopWatching().catch(() => {});
    onFinish();
  };

  const onEditorBlur = (e: FocusEvent<HTMLDivElement>) => {
    if (!e.currentTarget.contains(e.relatedTarget as Node | null)) pilot.editorLeft();
  };

  // Once per change of the marks, not for every photo announced.
  const rated = useMemo(() => ratedCount(marks), [marks]);
  const mark = shown ? markOf(marks, shown.name) : undefined;
  const before = shown ? previousOf(photos, shown) : null;
  const people = shown && (
    <div className="pilot-people" onFocus={pilot.editorFocused} onBlur={onEditorBlur}>
      <PeopleEditor
        key={shown.path}
        emails={mark?.emails ?? []}
        social={mark?.social === true}
        suggestions={seance.knownEmails}
        previous={before ? (markOf(marks, before.name)?.emails ?? []) : null}
        onEmails={(list) => seance.setEmails(shown.name, list)}
        onSocial={(on) => seance.setSocial(shown.name, on)}
        inputRef={emailInput}
      />
    </div>
  );

  return (
    <div className="shell pilot" data-screen="pilot">
      <PilotTopBar
        folder={seance.folder}
        photoCount={photos.length}
        ratedCount={rated}
        paused={pilot.paused}
        waiting={waitingCount(photos, pilot)}
        withTv={withTv}
        tvPath={tvPhoto?.path ?? null}
        onPause={pilot.togglePause}
        onFinish={finish}
      />
      <div className="pilot-body">
        <PilotStage
          shown={shown}
          drawn={pilot.shownDrawn}
          hasPhotos={photos.length > 0}
          isLatest={shown !== null && shown.path === pilot.latest?.path}
        />
        <PilotPanel
          hasPhoto={shown !== null}
          shownLevel={pilot.shownLevel}
          feedback={pilot.feedback}
          withTv={withTv}
          showRating={pilot.showRating}
          saveError={seance.saveError}
          onRate={pilot.rate}
          onShowRating={pilot.setShowRating}
          people={people}
        />
      </div>
      <PilotStrip photos={photos} marks={marks} shown={shown} onPick={pilot.pickPhoto} />
    </div>
  );
}
