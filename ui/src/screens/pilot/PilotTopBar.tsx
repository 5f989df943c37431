import { LogoMark } from '../../brand/LogoMark';
import { t, tPlural } from '../../i18n';
import { folderName } from '../../session/helpers';
import { MaximizeButton } from '../../widgets/MaximizeButton';
import { IconPause, IconPlay } from '../../widgets/icons';

interface TopBarProps {
  folder: string;
  photoCount: number;
  ratedCount: number;
  paused: boolean;
  waiting: number;
  withTv: boolean;
  /** The TV photo's path: each new one plays the logo's snap. */
  tvPath: string | null;
  onPause: () => void;
  onFinish: () => void;
}

/** The logo mark, status line, counts, pause, finish and the maximise button. */
export function PilotTopBar({ folder, photoCount, ratedCount, paused, waiting, withTv, tvPath, onPause, onFinish }: TopBarProps) {
  const status = paused ? tPlural('pilot.paused', waiting) : t(withTv ? 'pilot.live' : 'pilot.control');
  return (
    <header className="topbar pilot-topbar" data-drag-region="">
      <div className="pilot-status">
        <LogoMark size={38} state={paused ? 'paused' : 'live'} snapKey={tvPath} />
        <div className="pilot-status-text">
          <strong className="pilot-status-line" data-testid="pilot-status">
            {status}
          </strong>
          <small className="pilot-counts" data-testid="pilot-counts">
            {folderName(folder)} · {tPlural('count.photos', photoCount)} · {tPlural('count.rated', ratedCount)}
          </small>
        </div>
      </div>
      <div className="topbar-actions">
        <button type="button" className="btn pilot-pause" title={t('pilot.spaceBar')} onClick={onPause}>
          {paused ? <IconPlay size={18} /> : <IconPause />}
          {paused ? t('pilot.resume') : t('pilot.pause')}
        </button>
        <button type="button" className="btn btn-accent" onClick={onFinish}>
          {t('pilot.finish')}
        </button>
        <MaximizeButton />
      </div>
    </header>
  );
}
