import { LANGUAGES, setLanguage, t, useLanguage, type LangId } from '../../i18n';
import { IconGlobe } from '../../widgets/icons';

/**
 * The language pill: globe, the current language's name and a chevron. The
 * menu itself is a native select laid invisibly over the pill, so the pill is
 * as wide as the name it shows, not as the longest name of the menu.
 */
export function LanguagePill() {
  const lang = useLanguage();
  const current = LANGUAGES.find((l) => l.id === lang) ?? LANGUAGES[0];
  return (
    <label className="pill lang-pill" title={t('common.language')}>
      <IconGlobe />
      <span className="lang-name">{current.name}</span>
      <span className="chevron" aria-hidden="true" />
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
  );
}
