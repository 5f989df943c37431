import { t, textKey } from '../i18n';

/**
 * The message for a command's error: a known code ("code::detail") becomes
 * its localised text with the detail in parentheses; anything else is shown as it is.
 */
export function formatError(error: unknown): string {
  const text = error instanceof Error ? error.message : String(error);
  const [code, ...rest] = text.split('::');
  const key = textKey(`err.${code}`);
  if (key === undefined) return text;
  const detail = rest.join('::').trim();
  const message = t(key);
  return detail === '' ? message : `${message} (${detail})`;
}
