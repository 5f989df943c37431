import { installBridgeGlobal, installDragRegions } from './bridge';
import { initLanguage, installLanguageStorageListener } from './i18n';
import { applyTheme, readStoredTheme } from './theme/themes';

/** Page start-up before React renders, the same in both windows. */
export function startPage(): void {
  installBridgeGlobal();
  installDragRegions();
  initLanguage();
  installLanguageStorageListener();
  applyTheme(readStoredTheme());
  if (/mac/i.test(navigator.userAgent)) document.documentElement.classList.add('mac');
}
