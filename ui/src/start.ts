import { installBridgeGlobal, installDragRegions } from './bridge';
import { initLanguage, installLanguageStorageListener } from './i18n';
import { isTvAddress } from './shell/route';
import { applyTheme, readStoredTheme } from './theme/themes';

/** Page start-up before React renders, the same in both windows. */
export function startPage(): void {
  installBridgeGlobal();
  installDragRegions();
  // The model's screen stays black from its first frame: the black rule must
  // hold before the theme's background could ever be painted.
  if (isTvAddress()) document.documentElement.classList.add('tv-root');
  initLanguage();
  installLanguageStorageListener();
  applyTheme(readStoredTheme());
  if (/mac/i.test(navigator.userAgent)) document.documentElement.classList.add('mac');
}
