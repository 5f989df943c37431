import { useSyncExternalStore } from 'react';
import { systemLanguages } from '../bridge';
import { KEYS, readTolerant, writeTolerant } from '../settings/storage';
import { fr, type TextKey } from './dict/fr';
import { en } from './dict/en';
import { de } from './dict/de';
import { es } from './dict/es';
import { it } from './dict/it';
import { pt } from './dict/pt';
import { lb } from './dict/lb';

export type { TextKey };
export type LangId = 'fr' | 'en' | 'de' | 'es' | 'it' | 'pt' | 'lb';
export type Dictionary = Readonly<Record<TextKey, string>>;

export interface Language {
  id: LangId;
  name: string;
  dict: Dictionary;
}

/** The interface languages, in the order of the language menu. */
export const LANGUAGES: readonly Language[] = [
  { id: 'fr', name: 'Français', dict: fr },
  { id: 'en', name: 'English', dict: en },
  { id: 'de', name: 'Deutsch', dict: de },
  { id: 'es', name: 'Español', dict: es },
  { id: 'it', name: 'Italiano', dict: it },
  { id: 'pt', name: 'Português', dict: pt },
  { id: 'lb', name: 'Lëtzebuergesch', dict: lb },
];

const byId = new Map<string, Language>(LANGUAGES.map((l) => [l.id, l]));

export const isLangId = (value: unknown): value is LangId => typeof value === 'string' && byId.has(value);

let current: LangId = 'fr';
const subscribers = new Set<() => void>();

function makeCurrent(id: LangId): void {
  current = id;
  document.documentElement.lang = id;
  for (const fn of [...subscribers]) fn();
}

export const getLanguage = (): LangId => current;

/** Makes `id` the interface language and remembers it. */
export function setLanguage(id: LangId): void {
  current = id;
  writeTolerant(KEYS.lang, id);
  makeCurrent(id);
}

/** Subscribes a function to language changes; returns the unsubscribe function. */
export function subscribeLanguage(fn: () => void): () => void {
  subscribers.add(fn);
  return () => subscribers.delete(fn);
}

/** Renders the calling component again after every language change. */
export function useLanguage(): LangId {
  return useSyncExternalStore(subscribeLanguage, getLanguage, getLanguage);
}

/** The browser's preferred languages, in order. */
function browserLanguages(): readonly string[] {
  const nav = typeof navigator === 'undefined' ? undefined : navigator;
  if (!nav) return [];
  if (Array.isArray(nav.languages) && nav.languages.length > 0) return nav.languages;
  return nav.language ? [nav.language] : [];
}

/**
 * The user's preferred languages: the system's list first (the web view only
 * reports the character-type locale, "C" in many sessions), then the browser's.
 */
function preferredLanguages(): readonly string[] {
  return [...systemLanguages(), ...browserLanguages()];
}

/**
 * The language to start in: the stored one, else the first preferred language
 * (system, then browser) we speak (by its first two letters), else French. Stores nothing.
 */
export function detectLanguage(): LangId {
  const stored = readTolerant(KEYS.lang);
  if (isLangId(stored)) return stored;
  for (const tag of preferredLanguages()) {
    const two = tag.slice(0, 2).toLowerCase();
    if (isLangId(two)) return two;
  }
  return 'fr';
}

/** Start-up: chooses the language and sets the document's language. */
export function initLanguage(): LangId {
  makeCurrent(detectLanguage());
  return current;
}

/**
 * Follows a language chosen in the other window (storage events only reach
 * the windows that did not write). Nothing is written back.
 */
export function installLanguageStorageListener(target: Window = window): () => void {
  const onStorage = (e: StorageEvent) => {
    if (e.key !== KEYS.lang) return;
    if (!isLangId(e.newValue) || e.newValue === current) return;
    makeCurrent(e.newValue);
  };
  target.addEventListener('storage', onStorage);
  return () => target.removeEventListener('storage', onStorage);
}

export type Values = Record<string, string | number | boolean | null | undefined>;

/** The keys that come in a singular and a plural text (`base_one`, `base_other`), by their base. */
export type PluralBase = TextKey extends infer K ? (K extends `${infer B}_one` ? B : never) : never;

const hasText = (key: string): key is TextKey => Object.prototype.hasOwnProperty.call(fr, key);

/**
 * A key built at run time from outside data (`err.${code}` from a native
 * error), checked against the dictionary: the key when it has a text, else undefined.
 */
export function textKey(key: string): TextKey | undefined {
  return hasText(key) ? key : undefined;
}

function lookup(key: TextKey): string {
  const own = (byId.get(current)?.dict as Record<string, string> | undefined)?.[key];
  if (own !== undefined) return own;
  // A key the type check let through (a cast, a stale build) still shows something: itself.
  return hasText(key) ? fr[key] : key;
}

/** The text of `key` in the current language, its {placeholders} filled from `values`. */
export function t(key: TextKey, values?: Values): string {
  let text = lookup(key);
  if (values) {
    for (const [name, value] of Object.entries(values)) {
      text = text.split(`{${name}}`).join(String(value));
    }
  }
  return text;
}

/** The singular or plural text of `base`, with `n` as {n}. French counts 0 and 1 as singular. */
export function tPlural(base: PluralBase, n: number, values?: Values): string {
  const one = current === 'fr' ? n < 2 : n === 1;
  return t(one ? `${base}_one` : `${base}_other`, { ...values, n });
}
