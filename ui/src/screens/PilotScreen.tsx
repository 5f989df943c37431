import { t, tPlural } from '../i18n';
import type { SessionModel } from '../session/useSession';

export interface PilotScreenProps {
  seance: SessionModel;
  withTv: boolean;
  onFinish: () => void;
}

/** Live-shoot screen (to come): shows the session's photo count. */
export function PilotScreen({ seance, onFinish }: PilotScreenProps) {
  return (
    <div className="shell" data-screen="pilot">
      <header className="topbar" data-drag-region="">
        <strong>{t('pilot.control')}</strong>
        <button type="button" className="btn btn-accent" onClick={onFinish}>
          {t('pilot.finish')}
        </button>
      </header>
      <main className="placeholder">
        <p>{tPlural('count.photos', seance.photos.length)}</p>
      </main>
    </div>
  );
}
