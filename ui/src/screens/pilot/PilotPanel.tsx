import type { CSSProperties, ReactNode } from 'react';
import { t } from '../../i18n';
import { LEVELS, levelById } from '../../session/levels';
import { SidePanel } from '../../widgets/SidePanel';

interface PanelProps {
  hasPhoto: boolean;
  shownLevel: string | undefined;
  feedback: string | null;
  withTv: boolean;
  showRating: boolean;
  saveError: string | null;
  onRate: (level: string) => void;
  onShowRating: (on: boolean) => void;
  /** The people editor for the shown photo, when there is one. */
  people: ReactNode;
}

const labelOf = (id: string | null | undefined): string => {
  const level = levelById(id);
  return level ? t(level.labelKey) : (id ?? '');
};

/** The side panel: the question, the rating buttons, feedback, people, the TV switch and the hint. */
export function PilotPanel(p: PanelProps) {
  let feedback;
  if (p.feedback !== null) {
    feedback = (
      <p className="rate-feedback rated" role="status">
        {t('pilot.rated', { label: labelOf(p.feedback) })}
      </p>
    );
  } else if (p.shownLevel !== undefined) {
    feedback = <p className="rate-feedback">{t('pilot.current', { label: labelOf(p.shownLevel) })}</p>;
  } else {
    feedback = <p className="rate-feedback muted">{t(p.hasPhoto ? 'pilot.notRated' : 'pilot.keysAnytime')}</p>;
  }

  return (
    <SidePanel className="pilot-side" panelClassName="pilot-panel" saveError={p.saveError}>
      <div className="pilot-question">
        <h2>{t('pilot.question')}</h2>
        <p className="muted">{t('pilot.questionHelp')}</p>
      </div>
      <div className="rate-buttons">
        {LEVELS.map((level) => (
          <button
            key={level.id}
            type="button"
            className="rate-btn"
            aria-pressed={p.shownLevel === level.id}
            disabled={!p.hasPhoto}
            style={{ '--lv': level.color } as CSSProperties}
            onClick={() => p.onRate(level.id)}
          >
            <span className="level-dot" aria-hidden="true" />
            <span className="rate-label">{t(level.labelKey)}</span>
            <kbd aria-hidden="true">{level.key}</kbd>
          </button>
        ))}
      </div>
      {feedback}
      {p.people}
      {p.withTv && (
        <label className="pilot-switch">
          <span>{t('pilot.showOnTv')}</span>
          <button
            type="button"
            role="switch"
            className="switch"
            aria-checked={p.showRating}
            aria-label={t('pilot.showOnTv')}
            onClick={() => p.onShowRating(!p.showRating)}
          />
        </label>
      )}
      <p className="pilot-hint muted">{t('pilot.hint')}</p>
    </SidePanel>
  );
}
