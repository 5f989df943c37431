import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

vi.mock('../bridge', async () => (await import('../test/fakeBridge')).fakeBridgeModule());

import { setLanguage } from '../i18n';
import { invoke, resetFakeBridge } from '../test/fakeBridge';
import { api } from './api';
import { formatError } from './formatError';
import { folderName, isTyping, photoSrc } from './helpers';
import { buildItems } from './items';
import { LEVELS, levelById } from './levels';
import type { Photo } from './types';

beforeEach(() => resetFakeBridge());
afterEach(() => setLanguage('fr'));

describe('formatError', () => {
  it.each([
    ['a code alone', 'folder_missing', 'Ce dossier n\'existe pas (ou plus).'],
    ['a code with a detail', 'csv_write::Permission denied (os error 13)', "Impossible d'écrire le CSV. (Permission denied (os error 13))"],
    ['a code with an empty detail', 'watch::', 'Impossible de surveiller ce dossier.'],
    ['a code with blanks only', 'raw_unreadable::   \t', 'Dossier des RAW illisible.'],
    ['a detail holding "::"', 'save_notes::rename failed::No space left on device (os error 28)', "Impossible d'enregistrer les notes. (rename failed::No space left on device (os error 28))"],
    ['a detail trimmed at both ends', 'folder_unreadable:: Is a directory (os error 21) ', 'Dossier illisible. (Is a directory (os error 21))'],
    ['a text without a code', 'JPEG illisible', 'JPEG illisible'],
    ['an unknown code', 'nope::detail', 'nope::detail'],
    ['a framework failure', 'Command nope not found', 'Command nope not found'],
    ['a key that is no error code', 'tagline::x', 'tagline::x'],
    ['a prototype name', 'constructor', 'constructor'],
  ])('%s', (_name, error, expected) => {
    expect(formatError(error)).toBe(expected);
  });

  it('follows the current language and accepts any value', () => {
    setLanguage('en');
    expect(formatError('csv_write::disk full')).toBe("Can't write the CSV. (disk full)");
    expect(formatError(new Error('folder_missing'))).toBe("This folder doesn't exist (anymore).");
    expect(formatError(42)).toBe('42');
  });
});

describe('levels', () => {
  it('keeps the three levels in order with their keys', () => {
    expect(LEVELS.map((l) => [l.id, l.key, l.stars])).toEqual([
      ['coeur', '1', 5],
      ['peut', '2', 3],
      ['non', '3', 1],
    ]);
  });

  it.each([
    ['coeur', 'coeur'],
    ['non', 'non'],
    ['Coeur', undefined],
    ['super', undefined],
    ['', undefined],
    [undefined, undefined],
  ])('levelById(%s)', (id, expected) => {
    expect(levelById(id)?.id).toBe(expected);
  });
});

describe('helpers', () => {
  it.each([
    ['/Users/ana/Shoots/2024-05-01', '2024-05-01'],
    ['/Users/ana/Shoots/2024-05-01/', '2024-05-01'],
    ['C:\\Photos\\Séance', 'Séance'],
    ['mixed/sep\\last//', 'last'],
    ['plain', 'plain'],
    ['/', '/'],
    ['', ''],
  ])('folderName(%s)', (path, expected) => {
    expect(folderName(path)).toBe(expected);
  });

  it('addresses a photo through the local-file scheme, the whole path encoded', () => {
    expect(photoSrc('/shoot/été #1/a b?.jpg')).toBe('asset://localhost/%2Fshoot%2F%C3%A9t%C3%A9%20%231%2Fa%20b%3F.jpg');
    expect(decodeURIComponent(photoSrc('/a/%41.jpg').slice('asset://localhost/'.length))).toBe('/a/%41.jpg');
  });

  it('knows when a key comes from a text field', () => {
    const input = (type: string) => Object.assign(document.createElement('input'), { type });
    const editable = document.createElement('div');
    editable.contentEditable = 'true';
    // jsdom does not compute isContentEditable.
    Object.defineProperty(editable, 'isContentEditable', { value: true });
    const cases: [string, EventTarget | null, boolean][] = [
      ['an input without a type', document.createElement('input'), true],
      ['an e-mail field', input('email'), true],
      ['a search field', input('search'), true],
      ['a number field', input('number'), true],
      ['a text area', document.createElement('textarea'), true],
      ['an editable element', editable, true],
      ['a checkbox (the social tick, the show-rating switch)', input('checkbox'), false],
      ['a radio button', input('radio'), false],
      ['an input button', input('button'), false],
      ['a submit input', input('submit'), false],
      ['a slider', input('range'), false],
      ['a button', document.createElement('button'), false],
      ['the body', document.body, false],
      ['no target', null, false],
    ];
    for (const [what, target, expected] of cases) expect(isTyping({ target }), what).toBe(expected);
  });
});

describe('api', () => {
  const item = { name: 'a.jpg', level: 'coeur', comment: '', emails: [], social: false };
  const labels = { coeur: 'Vert', peut: 'Jaune', non: 'Rouge' };
  const text = { photo: 'Photo', level: 'Niveau', stars: 'Étoiles', comment: 'C', emails: 'E', social: 'S', yes: 'Oui', coeur: 'A', peut: 'B', non: 'C', none: 'D' };

  it.each<[string, () => Promise<unknown>, string, Record<string, unknown> | undefined]>([
    ['openFolder', () => api.openFolder('/s', true), 'open_folder', { folder: '/s', watch: true }],
    ['stopWatching', () => api.stopWatching(), 'stop_watching', undefined],
    ['saveSession', () => api.saveSession('/s', { version: 1, photos: {} }), 'save_session', { folder: '/s', session: { version: 1, photos: {} } }],
    ['thumbnail', () => api.thumbnail('/s/a.jpg'), 'thumbnail', { path: '/s/a.jpg' }],
    ['listMonitors', () => api.listMonitors(), 'list_monitors', undefined],
    ['openTv with a monitor', () => api.openTv(1), 'open_tv', { monitor: 1 }],
    ['openTv without', () => api.openTv(null), 'open_tv', { monitor: null }],
    ['closeTv', () => api.closeTv(), 'close_tv', undefined],
    ['scanRaw', () => api.scanRaw('/raw', ['a.jpg']), 'scan_raw', { rawFolder: '/raw', names: ['a.jpg'] }],
    ['exportLightroom', () => api.exportLightroom('/raw', [item], false, labels), 'export_lightroom', { rawFolder: '/raw', items: [item], includeNon: false, labels }],
    ['saveCsv', () => api.saveCsv('/x.csv', [item], text), 'save_csv', { dest: '/x.csv', items: [item], text }],
  ])('%s sends exactly its arguments', async (_name, call, cmd, args) => {
    invoke.mockResolvedValue('result');
    await expect(call()).resolves.toBe('result');
    expect(invoke).toHaveBeenCalledExactlyOnceWith(cmd, ...(args === undefined ? [] : [args]));
  });

  it('passes failures through unchanged', async () => {
    invoke.mockRejectedValue('folder_missing');
    await expect(api.openFolder('/gone', false)).rejects.toBe('folder_missing');
  });
});

describe('Items', () => {
  const photos: Photo[] = ['a.jpg', 'b.jpg', 'c.jpg', 'd.jpg', 'e.jpg', 'f.jpg'].map((name, i) => ({ name, path: `/s/${name}`, mtime: i }));

  it('keeps, in list order, the photos whose marks say something', () => {
    const items = buildItems(photos, {
      'f.jpg': { social: true },
      'a.jpg': { level: 'peut', comment: '  trop sombre ' },
      'b.jpg': { comment: ' \n\t ', social: false, emails: [] },
      'c.jpg': { comment: '   ', emails: ['ana@example.com'] },
      'd.jpg': { level: 'ancien' },
      'gone.jpg': { level: 'coeur', comment: 'deleted photo' },
    });
    expect(items).toEqual([
      { name: 'a.jpg', level: 'peut', comment: '  trop sombre ', emails: [], social: false },
      { name: 'c.jpg', comment: '   ', emails: ['ana@example.com'], social: false },
      { name: 'd.jpg', level: 'ancien', comment: '', emails: [], social: false },
      { name: 'f.jpg', comment: '', emails: [], social: true },
    ]);
    expect('level' in items[1]).toBe(false);
  });

  it('gives no row for photos that were only looked at', () => {
    expect(buildItems(photos, { 'a.jpg': {}, 'b.jpg': { comment: '' } })).toEqual([]);
    expect(buildItems([], { 'a.jpg': { level: 'coeur' } })).toEqual([]);
  });

  it('does not take marks from the prototype chain for odd names', () => {
    const odd: Photo[] = [{ name: 'constructor', path: '/s/constructor', mtime: 0 }];
    expect(buildItems(odd, {})).toEqual([]);
  });
});
