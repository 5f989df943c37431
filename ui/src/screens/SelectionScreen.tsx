import { t, tPlural } from '../i18n';
import { folderName } from '../session/helpers';
import type { SessionModel } from '../session/useSession';
import { IconBack, IconPalette } from '../theme/icons';

export interface SelectionScreenProps {
  seance: SessionModel;
  onHome: () => void;
  onTheme: () => void;
}

/** Selection screen (grid and export to come): title and photo count. */
export function SelectionScreen({ seance, onHome, onTheme }: SelectionScreenProps) {
  return (
    <div className="shell" data-screen="selection">
      <header className="topbar" data-drag-region="">
        <button type="button" className="icon-btn" aria-label={t('sel.back')} title={t('sel.back')} onClick={onHome}>
          <IconBack />
        </button>
        <div>
          <h2>{folderName(seance.folder)}</h2>
          <small>{tPlural('count.photos', seance.photos.length)}</small>
        </div>
        <button type="button" className="icon-btn" aria-label={t('common.changeTheme')} title={t('common.changeTheme')} onClick={onTheme}>
          <IconPalette />
        </button>
      </header>
      <main className="placeholder" />
    </div>
  );
}
