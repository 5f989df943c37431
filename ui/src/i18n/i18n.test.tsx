import { act, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  LANGUAGES,
  detectLanguage,
  getLanguage,
  initLanguage,
  installLanguageStorageListener,
  setLanguage,
  subscribeLanguage,
  t,
  tPlural,
  textKey,
  useLanguage,
  type LangId,
  type TextKey,
} from '.';
import { fr } from './dict/fr';

const placeholders = (text: string) => [...new Set(text.match(/\{[a-z]+\}/g) ?? [])].sort();

function preferLanguages(list: string[] | undefined, single = '') {
  vi.spyOn(navigator, 'languages', 'get').mockReturnValue(list as unknown as readonly string[]);
  vi.spyOn(navigator, 'language', 'get').mockReturnValue(single);
}

afterEach(() => {
  setLanguage('fr');
  localStorage.clear();
  delete window.__MORROWFELL__;
});

describe('dictionaries', () => {
  const frKeys = Object.keys(fr).sort();

  it('holds every key the sources name, in every language', () => {
    // Keys are written out where they are used (t('home.search'), labelKey: 'level.1',
    // tPlural('count.photos', n) for count.photos_one and _other); a literal
    // whose first part names a group of keys is taken for one.
    const sources = import.meta.glob<string>(['../**/*.{ts,tsx}', '!../**/*.test.{ts,tsx}', '!../i18n/**', '!../test/**'], {
      query: '?raw',
      import: 'default',
      eager: true,
    });
    const groups = new Set(frKeys.map((key) => key.split('.')[0]));
    const used = new Set<string>();
    for (const text of Object.values(sources)) {
      for (const [, key] of text.matchAll(/['"`]([a-z]+(?:\.[A-Za-z0-9_]+)+)['"`]/g)) {
        if (groups.has(key.split('.')[0])) used.add(key);
      }
    }
    expect(used.size).toBeGreaterThan(0);
    for (const { id, dict } of LANGUAGES) {
      const missing = [...used].filter((key) => !(key in dict) && !(`${key}_one` in dict && `${key}_other` in dict));
      expect(missing, id).toEqual([]);
    }
  });

  it.each(LANGUAGES.map((l) => [l.id, l.dict] as const))('%s has every key, no other, with the French placeholders', (_id, dict) => {
    expect(Object.keys(dict).sort()).toEqual(frKeys);
    for (const key of frKeys) {
      const text = (dict as Record<string, string>)[key];
      expect(text.trim(), key).not.toBe('');
      expect(placeholders(text), key).toEqual(placeholders((fr as Record<string, string>)[key]));
    }
  });

  it('lists the seven languages in menu order with their own names', () => {
    expect(LANGUAGES.map((l) => `${l.id}:${l.name}`)).toEqual([
      'fr:Français',
      'en:English',
      'de:Deutsch',
      'es:Español',
      'it:Italiano',
      'pt:Português',
      'lb:Lëtzebuergesch',
    ]);
  });
});

describe('t', () => {
  it('fills placeholders, every occurrence, and leaves those without a value', () => {
    expect(t('common.theme', { name: 'Minuit' })).toBe('Thème : Minuit');
    expect(t('sel.tip', { a: 'Coup de cœur' })).toBe('Astuce : commencez par « Coup de cœur » et « {b} »');
    expect(t('credits.made')).toBe('Cette application a été développée par {site}');
    // A placeholder twice in one text (none of ours has one, so through the key fallback).
    expect(t('{x} and {x}' as TextKey, { x: 3 })).toBe('3 and 3');
  });

  it('falls back to French, then to the key itself', () => {
    setLanguage('de');
    expect(t('common.close')).toBe('Schließen');
    // A key the type check let through (a cast) comes back as itself.
    expect(t('no.such.key' as TextKey)).toBe('no.such.key');
    const de = LANGUAGES.find((l) => l.id === 'de')!.dict as Record<string, string>;
    const saved = de['home.search'];
    delete de['home.search'];
    try {
      expect(t('home.search')).toBe('Rechercher');
    } finally {
      de['home.search'] = saved;
    }
  });
});

describe('text keys', () => {
  it('refuses a misspelt key, a plural base without its forms and a key to the plural forms at type level', () => {
    // Each line below fails the type check should the key be accepted.
    // @ts-expect-error misspelt
    expect(t('common.clsoe')).toBe('common.clsoe');
    // @ts-expect-error a plural text is asked through tPlural, by its base
    expect(t('count.photos')).toBe('count.photos');
    // @ts-expect-error not a plural base
    expect(tPlural('common.close', 2)).toBe('common.close_other');
  });

  it.each<[string, string, TextKey | undefined]>([
    ['a known error code', 'err.watch', 'err.watch'],
    ['an unknown error code', 'err.no_such_code', undefined],
    ['a prefix of a key', 'err.', undefined],
    ['an inherited property name', 'toString', undefined],
    ['the empty key', '', undefined],
  ])('textKey checks a key built at run time: %s', (_name, key, expected) => {
    expect(textKey(key)).toBe(expected);
  });
});

describe('tPlural', () => {
  it.each<[LangId, number, string]>([
    ['fr', 0, '0 photo'],
    ['fr', 1, '1 photo'],
    ['fr', 2, '2 photos'],
    ['fr', 1.5, '1.5 photo'],
    ['en', 0, '0 photos'],
    ['en', 1, '1 photo'],
    ['en', 2, '2 photos'],
    ['lb', 0, '0 Fotoen'],
    ['lb', 1, '1 Foto'],
  ])('%s count.photos with %d', (lang, n, expected) => {
    setLanguage(lang);
    expect(tPlural('count.photos', n)).toBe(expected);
  });

  it('passes the other values along with n', () => {
    setLanguage('en');
    expect(tPlural('exp.found', 2, { total: 5 })).toBe('2 RAWs found out of 5');
  });
});

describe('detectLanguage', () => {
  it.each<[string, string | null, string[] | undefined, string, LangId]>([
    ['stored id wins', 'it', ['de-DE'], '', 'it'],
    ['Chinese then German gives German', null, ['zh-CN', 'de-DE'], '', 'de'],
    ['Chinese alone gives French', null, ['zh-CN'], '', 'fr'],
    ['unknown two-letter stored value is ignored', 'nl', ['en-US'], '', 'en'],
    ['stored value must match exactly', 'DE', ['es'], '', 'es'],
    ['Brazilian Portuguese', null, ['pt-BR'], '', 'pt'],
    ['Luxembourgish for Luxembourg', null, ['lb-LU'], '', 'lb'],
    ['upper-case tags', null, ['EN-gb'], '', 'en'],
    ['single preferred language without a list', null, undefined, 'it-IT', 'it'],
    ['nothing at all', null, [], '', 'fr'],
  ])('%s', (_name, stored, list, single, expected) => {
    if (stored !== null) localStorage.setItem('morrowfell.lang', stored);
    preferLanguages(list, single);
    expect(detectLanguage()).toBe(expected);
    // Detecting stores nothing.
    expect(localStorage.getItem('morrowfell.lang')).toBe(stored);
  });

  // The system's list as GLib gives it (g_get_language_names), read before the browser's.
  it.each<[string, string | null, string[], string[], LangId]>([
    ['LANGUAGE=zh_CN:de_DE under LANG=C.UTF-8', null, ['zh_CN.UTF-8', 'zh_CN', 'zh.UTF-8', 'zh', 'de_DE.UTF-8', 'de_DE', 'de.UTF-8', 'de', 'C'], ['c'], 'de'],
    ['the system list comes before the browser list', null, ['en_GB.UTF-8', 'en_GB', 'en', 'C'], ['de-DE'], 'en'],
    ['a system list of nothing we speak falls to the browser', null, ['C.UTF-8', 'C'], ['it-IT'], 'it'],
    ['Luxembourgish locale name', null, ['lb_LU.UTF-8', 'lb_LU', 'lb', 'C'], [], 'lb'],
    ['a stored id still wins', 'pt', ['de_DE', 'de'], [], 'pt'],
    ['Chinese alone gives French', null, ['zh_CN', 'zh', 'C'], ['c'], 'fr'],
  ])('system languages: %s', (_name, stored, system, browser, expected) => {
    if (stored !== null) localStorage.setItem('morrowfell.lang', stored);
    window.__MORROWFELL__ = { languages: system };
    preferLanguages(browser);
    expect(detectLanguage()).toBe(expected);
  });

  it('ignores a system list that is not a list of texts', () => {
    window.__MORROWFELL__ = { languages: 'de_DE' };
    preferLanguages(['es-ES']);
    expect(detectLanguage()).toBe('es');
    window.__MORROWFELL__ = { languages: [7, null, 'it_IT'] };
    expect(detectLanguage()).toBe('it');
  });

  it('treats an unreadable storage as no value', () => {
    vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => {
      throw new Error('SecurityError');
    });
    preferLanguages(['de-AT']);
    expect(detectLanguage()).toBe('de');
  });

  it('start-up makes the detected language current and sets the document language', () => {
    localStorage.setItem('morrowfell.lang', 'es');
    expect(initLanguage()).toBe('es');
    expect(getLanguage()).toBe('es');
    expect(document.documentElement.lang).toBe('es');
  });
});

describe('setLanguage', () => {
  it('stores the id, sets the document language and calls the subscribers', () => {
    const sub = vi.fn(() => getLanguage());
    const off = subscribeLanguage(sub);
    setLanguage('pt');
    off();
    expect(localStorage.getItem('morrowfell.lang')).toBe('pt');
    expect(document.documentElement.lang).toBe('pt');
    expect(sub).toHaveBeenCalledOnce();
    expect(sub).toHaveReturnedWith('pt');
  });

  it('still switches when the storage cannot be written', () => {
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new Error('QuotaExceeded');
    });
    setLanguage('it');
    expect(getLanguage()).toBe('it');
    expect(t('common.close')).toBe('Chiudi');
  });

  it('renders subscribed components again', () => {
    function Label() {
      useLanguage();
      return <span>{t('common.close')}</span>;
    }
    render(<Label />);
    expect(screen.getByText('Fermer')).toBeTruthy();
    act(() => setLanguage('en'));
    expect(screen.getByText('Close')).toBeTruthy();
  });
});

describe('storage listener', () => {
  const storageEvent = (key: string | null, newValue: string | null) =>
    window.dispatchEvent(new StorageEvent('storage', { key, newValue }));

  it.each<[string, string | null, string | null, LangId]>([
    ['follows a language chosen in the other window', 'morrowfell.lang', 'de', 'de'],
    ['ignores a value that is none of the seven', 'morrowfell.lang', 'nl', 'fr'],
    ['ignores a removed value', 'morrowfell.lang', null, 'fr'],
    ['ignores other keys', 'morrowfell.theme', 'de', 'fr'],
    ['ignores a cleared storage', null, null, 'fr'],
  ])('%s', (_name, key, value, expected) => {
    const off = installLanguageStorageListener();
    const setItem = vi.spyOn(Storage.prototype, 'setItem');
    const sub = vi.fn();
    const unsub = subscribeLanguage(sub);
    storageEvent(key, value);
    unsub();
    off();
    expect(getLanguage()).toBe(expected);
    expect(document.documentElement.lang).toBe(expected);
    expect(sub).toHaveBeenCalledTimes(expected === 'fr' ? 0 : 1);
    // The following window never writes the language back.
    expect(setItem).not.toHaveBeenCalled();
  });

  it('does nothing when the value is already the current language', () => {
    setLanguage('en');
    const off = installLanguageStorageListener();
    const sub = vi.fn();
    const unsub = subscribeLanguage(sub);
    storageEvent('morrowfell.lang', 'en');
    unsub();
    off();
    expect(sub).not.toHaveBeenCalled();
  });
});
