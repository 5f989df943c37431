import { useEffect } from 'react';
import { t } from '../i18n';

/** The TV window's view (photo display to come): black, waiting for the first photo. */
export function TvView() {
  useEffect(() => {
    document.documentElement.classList.add('tv-root');
  }, []);
  return (
    <div className="tv-view" data-screen="tv">
      <p className="tv-wait">{t('tv.waitFirst')}</p>
    </div>
  );
}
