/**
 * Every setting the page keeps in the web view's local storage, which both
 * windows share. Only the language and the theme survive a failing storage
 * (their defaults then apply); the others use the storage directly.
 */

export const KEYS = {
  lang: 'morrowfell.lang',
  theme: 'morrowfell.theme',
  lastFolder: 'morrowfell.lastFolder',
  useTv: 'morrowfell.useTv',
  showLevelOnTv: 'morrowfell.showLevelOnTv',
  lastRawFolder: 'morrowfell.lastRawFolder',
  lightroomLang: 'morrowfell.lightroomLang',
  lightroomFrench: 'morrowfell.lightroomFrench',
} as const;

/** Reads a key, a storage failure counting as no value. */
export function readTolerant(key: string): string | null {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;
  }
}

/** Writes a key, ignoring a storage failure. */
export function writeTolerant(key: string, value: string): void {
  try {
    localStorage.setItem(key, value);
  } catch {
    // Not remembered; the value still applies in this window.
  }
}

/** Path of the last session folder opened from the home screen ("" when none). */
export const readLastFolder = (): string => localStorage.getItem(KEYS.lastFolder) ?? '';
export const writeLastFolder = (folder: string): void => localStorage.setItem(KEYS.lastFolder, folder);

/** Any value but "false" counts as on. */
const flag = (value: string | null): boolean => value !== 'false';

export const readUseTv = (): boolean => flag(localStorage.getItem(KEYS.useTv));
export const writeUseTv = (on: boolean): void => localStorage.setItem(KEYS.useTv, String(on));

export const readShowLevelOnTv = (): boolean => flag(localStorage.getItem(KEYS.showLevelOnTv));
export const writeShowLevelOnTv = (on: boolean): void => localStorage.setItem(KEYS.showLevelOnTv, String(on));

export const readLastRawFolder = (): string => localStorage.getItem(KEYS.lastRawFolder) ?? '';
export const writeLastRawFolder = (folder: string): void => localStorage.setItem(KEYS.lastRawFolder, folder);

/** The languages Lightroom can show its colour labels in. */
export const LIGHTROOM_LANGS = ['fr', 'en', 'de', 'es', 'it', 'pt'] as const;
export type LightroomLang = (typeof LIGHTROOM_LANGS)[number];

const isLightroomLang = (v: string | null): v is LightroomLang =>
  v !== null && (LIGHTROOM_LANGS as readonly string[]).includes(v);

/**
 * The Lightroom language: the stored one, else the older true/false key,
 * else the interface language (Luxembourgish gives French).
 */
export function readLightroomLang(interfaceLang: string): LightroomLang {
  const stored = localStorage.getItem(KEYS.lightroomLang);
  if (isLightroomLang(stored)) return stored;
  const older = localStorage.getItem(KEYS.lightroomFrench);
  if (older === 'true') return 'fr';
  if (older === 'false') return 'en';
  return isLightroomLang(interfaceLang) ? interfaceLang : 'fr';
}
export const writeLightroomLang = (lang: LightroomLang): void => localStorage.setItem(KEYS.lightroomLang, lang);
