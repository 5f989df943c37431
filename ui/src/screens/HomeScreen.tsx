import { Brand } from '../brand/Brand';
import { LANGUAGES, setLanguage, t, useLanguage, type LangId } from '../i18n';
import type { OpenResult } from '../session/types';
import { IconGlobe, IconHeart, IconPalette } from '../theme/icons';
import { MaximizeButton } from '../shell/MaximizeButton';
import { findTheme, readStoredTheme } from '../theme/themes';

export interface HomeScreenProps {
  onOpened: (result: OpenResult, target: 'pilot' | 'selection', withTv: boolean) => void;
  onTheme: () => void;
  onCredits: () => void;
}

/** Home screen (folder and TV choice to come): the language and theme pills and the credits link. */
export function HomeScreen({ onTheme, onCredits }: HomeScreenProps) {
  const lang = useLanguage();
  return (
    <div className="shell" data-screen="home">
      <header className="topbar" data-drag-region="">
        <Brand />
        <div className="topbar-actions">
          <label className="pill" title={t('common.language')}>
            <IconGlobe />
            <select
              aria-label={t('common.language')}
              value={lang}
              onChange={(e) => setLanguage(e.target.value as LangId)}
              data-testid="language-select"
            >
              {LANGUAGES.map((l) => (
                <option key={l.id} value={l.id}>
                  {l.name}
                </option>
              ))}
            </select>
          </label>
          <button type="button" className="pill" onClick={onTheme} data-testid="theme-pill">
            <IconPalette /> {t('common.theme', { name: findTheme(readStoredTheme()).name })}
          </button>
          <MaximizeButton />
        </div>
      </header>
      <main className="placeholder">
        <h1>
          {t('home.title1')} {t('home.title2')}
        </h1>
        <p className="muted">{t('home.lead')}</p>
      </main>
      <footer className="footer">
        <button type="button" className="link link-small" onClick={onCredits}>
          <IconHeart /> {t('common.credits')}
        </button>
      </footer>
    </div>
  );
}
