import { describe, expect, it } from 'vitest';
import { readLastFolder, readLightroomLang, readShowLevelOnTv, readUseTv, writeUseTv } from './storage';

describe('settings', () => {
  it.each([
    [null, true],
    ['true', true],
    ['false', false],
    ['FALSE', true],
    ['0', true],
    ['', true],
  ])('a TV flag stored as %s reads %s', (stored, on) => {
    if (stored !== null) {
      localStorage.setItem('morrowfell.useTv', stored);
      localStorage.setItem('morrowfell.showLevelOnTv', stored);
    }
    expect(readUseTv()).toBe(on);
    expect(readShowLevelOnTv()).toBe(on);
    localStorage.clear();
  });

  it('stores flags as "true" or "false" and reads an absent folder as empty', () => {
    writeUseTv(false);
    expect(localStorage.getItem('morrowfell.useTv')).toBe('false');
    expect(readLastFolder()).toBe('');
  });

  it.each<[string, string | null, string | null, string]>([
    ['stored language', 'de', 'true', 'de'],
    ['older key true', null, 'true', 'fr'],
    ['older key false', null, 'false', 'en'],
    ['invalid stored language falls to the older key', 'lb', 'false', 'en'],
    ['interface language', null, null, 'it'],
    ['an unknown older value is ignored', null, 'yes', 'it'],
  ])('Lightroom language from the %s', (_name, lang, older, expected) => {
    if (lang !== null) localStorage.setItem('morrowfell.lightroomLang', lang);
    if (older !== null) localStorage.setItem('morrowfell.lightroomFrench', older);
    expect(readLightroomLang('it')).toBe(expected);
    localStorage.clear();
  });

  it('gives French for Luxembourgish as interface language', () => {
    expect(readLightroomLang('lb')).toBe('fr');
  });
});
