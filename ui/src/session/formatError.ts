import { t } from '../i18n';
import { fr } from '../i18n/dict/fr';

/**
 * The message for a command's error: a known code ("code::detail") becomes
 * its localised text with the detail in parentheses; anything else is shown as it is.
 */
export function formatError(error: unknown): string {
  const text = error instanceof Error ? error.message : String(error);
  const [code, ...rest] = text.split('::');
  const key = `err.${code}`;
  if (!Object.prototype.hasOwnProperty.call(fr, key)) return text;
  const detail = rest.join('::').trim();
  const message = t(key);
  return detail === '' ? message : `${message} (${detail})`;
}
