import { t } from '../i18n';
import { IconClose } from '../theme/icons';

/** Credits and privacy notes (tabs to come): the thanks and the technical note. */
export function CreditsDialog({ onClose }: { onClose: () => void }) {
  return (
    <div
      className="backdrop"
      onMouseDown={(e) => {
        if (e.target === e.currentTarget) onClose();
      }}
    >
      <div className="dialog card" role="dialog" aria-modal="true" aria-labelledby="credits-title">
        <div className="dialog-head">
          <h2 id="credits-title">{t('credits.title')}</h2>
          <button type="button" className="icon-btn" aria-label={t('common.close')} title={t('common.close')} onClick={onClose}>
            <IconClose />
          </button>
        </div>
        <p>{t('credits.thanks')}</p>
        <small>{t('credits.tech')}</small>
      </div>
    </div>
  );
}
