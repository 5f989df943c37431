import { t } from '../i18n';
import { DialogFrame } from '../shell/DialogFrame';

/** Credits and privacy notes (tabs to come): the thanks and the technical note. */
export function CreditsDialog({ onClose }: { onClose: () => void }) {
  return (
    <DialogFrame title={t('credits.title')} onClose={onClose}>
      <p>{t('credits.thanks')}</p>
      <small>{t('credits.tech')}</small>
    </DialogFrame>
  );
}
