import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

vi.mock('../bridge', async () => (await import('../test/fakeBridge')).fakeBridgeModule());

import { setLanguage, type LangId } from '../i18n';
import type { Item, Mark } from '../session/types';
import { deferred } from '../test/deferred';
import { argsOf, invoke, resetFakeBridge } from '../test/fakeBridge';
import { ExportDialog } from './ExportDialog';

// A reviewed session: every kind of mark, a blank one, and a mark whose photo is gone.
const MARKS: Record<string, Mark> = {
  'A.jpg': { level: 'coeur', comment: '  Belle photo  ', emails: ['lea@example.lu'], social: true },
  'B.jpg': { level: 'peut' },
  'C.jpg': { level: 'non', comment: 'flou' },
  'D.jpg': { emails: ['tom@example.lu'] },
  'E.jpg': { social: true },
  'F.jpg': { comment: 'Recadrer' },
  'G.jpg': { comment: '   ', social: false },
  'gone.jpg': { level: 'coeur' },
};
const NAMES = ['A.jpg', 'B.jpg', 'C.jpg', 'D.jpg', 'E.jpg', 'F.jpg', 'G.jpg', 'H.jpg'];

function session(marks: Record<string, Mark> = MARKS, names = NAMES) {
  return {
    folder: '/shoots/Shoot 12',
    photos: names.map((name) => ({ name, path: `/shoots/Shoot 12/${name}`, mtime: 1 })),
    marks,
  };
}

const ITEM: Record<string, Item> = {
  A: { name: 'A.jpg', level: 'coeur', comment: '  Belle photo  ', emails: ['lea@example.lu'], social: true },
  B: { name: 'B.jpg', level: 'peut', comment: '', emails: [], social: false },
  C: { name: 'C.jpg', level: 'non', comment: 'flou', emails: [], social: false },
  D: { name: 'D.jpg', comment: '', emails: ['tom@example.lu'], social: false },
  E: { name: 'E.jpg', comment: '', emails: [], social: true },
  F: { name: 'F.jpg', comment: 'Recadrer', emails: [], social: false },
};
const ALL_ITEMS = [ITEM.A, ITEM.B, ITEM.C, ITEM.D, ITEM.E, ITEM.F];

const CSV_FR = {
  photo: 'Photo',
  level: 'Niveau',
  stars: 'Étoiles',
  comment: 'Commentaire',
  emails: 'E-mails',
  social: 'Réseaux sociaux',
  yes: 'Oui',
  coeur: 'Coup de cœur',
  peut: 'Peut-être',
  non: 'Non',
  none: 'Sans note',
};
const SAVE_OPTIONS_FR = {
  options: { title: 'Enregistrer la liste', defaultPath: '/shoots/Shoot 12/Shoot 12-selection.csv', filters: [{ name: 'CSV', extensions: ['csv'] }] },
};

type Handler = (args: Record<string, unknown>) => unknown;

/** Answers each command through its handler; a command without one fails the test. */
function answer(handlers: Record<string, Handler>) {
  invoke.mockImplementation(async (cmd, args = {}) => {
    const handler = handlers[cmd];
    if (!handler) throw new Error(`unexpected command ${cmd}`);
    return handler(args);
  });
}

const SCAN_OK = () => ({ found: 3, missing: ['F.jpg'], extensions: ['CR3', 'DNG'] });
const EXPORTED = () => ({ created: 2, updated: 1, missing: ['F.jpg'] });

const commands = () => invoke.mock.calls.map(([cmd]) => cmd);

const flush = () => act(async () => {});

async function open(seance = session(), onClose = vi.fn()) {
  const view = render(<ExportDialog seance={seance} onClose={onClose} />);
  await flush();
  return { ...view, onClose };
}

const sendButton = () => screen.getByRole('button', { name: /^(Envoyer|Envoi…|Senden)/ });
const scanLine = () => document.querySelector('.export-scan');
const tableRows = () =>
  [...document.querySelectorAll('tbody tr')].map((row) => [...row.querySelectorAll('td')].map((td) => td.textContent));
const checkbox = (name: RegExp) => screen.getByRole('checkbox', { name });

async function send() {
  fireEvent.click(sendButton());
  await flush();
}

beforeEach(() => {
  resetFakeBridge();
});
afterEach(() => {
  setLanguage('fr');
});

describe('ExportDialog: what it shows', () => {
  it('is a modal dialog named by its heading, with the level table, the options and the scan of the remembered folder', async () => {
    localStorage.setItem('morrowfell.lastRawFolder', '/raw');
    answer({ scan_raw: SCAN_OK });
    await open();

    const dialog = screen.getByRole('dialog', { name: 'Envoyer à Lightroom Classic' });
    expect(dialog.getAttribute('aria-modal')).toBe('true');
    expect(within(dialog).getByText(/Les RAW ne sont jamais modifiés/)).toBeTruthy();
    expect((screen.getByLabelText('Dossier des RAW (copiés depuis la carte)') as HTMLInputElement).value).toBe('/raw');
    expect(screen.getByLabelText<HTMLInputElement>('Dossier des RAW (copiés depuis la carte)').readOnly).toBe(true);
    // The export list: levels and real comments, not the address-only or social-only photos.
    expect(argsOf('scan_raw')).toEqual([{ rawFolder: '/raw', names: ['A.jpg', 'B.jpg', 'C.jpg', 'F.jpg'] }]);
    expect(scanLine()?.textContent).toBe('3 RAW trouvés sur 4 (CR3, DNG) · introuvables : F.jpg');
    expect(scanLine()?.classList.contains('line-warn')).toBe(true);

    expect([...document.querySelectorAll('thead th')].map((th) => th.textContent)).toEqual(['Niveau', 'Étoiles', 'Étiquette', 'Photos']);
    expect(tableRows()).toEqual([
      ['Coup de cœur', '★★★★★', 'Vert', '1'],
      ['Peut-être', '★★★', 'Jaune', '1'],
      ['Non', '★', 'Rouge', '1'],
    ]);
    expect(checkbox(/Envoyer aussi les photos notées « Non »/).getAttribute('type')).toBe('checkbox');
    expect((checkbox(/Envoyer aussi les photos notées/) as HTMLInputElement).checked).toBe(true);
    expect((checkbox(/Créer aussi une liste CSV/) as HTMLInputElement).checked).toBe(false);
    const lang = screen.getByLabelText<HTMLSelectElement>('Lightroom est en');
    expect([...lang.options].map((o) => [o.value, o.textContent])).toEqual([
      ['fr', 'Français'],
      ['en', 'English'],
      ['de', 'Deutsch'],
      ['es', 'Español'],
      ['it', 'Italiano'],
      ['pt', 'Português'],
    ]);
    expect(screen.getByRole('button', { name: 'Annuler' })).toBeTruthy();
    expect(screen.queryByRole('alert')).toBeNull();
  });

  const scanCases = [
    { scan: { found: 4, missing: [], extensions: ['CR3'] }, line: '4 RAW trouvés sur 4 (CR3)', mark: 'line-ok' },
    { scan: { found: 1, missing: [], extensions: [] }, line: '1 RAW trouvé sur 4', mark: 'line-ok' },
    {
      scan: { found: 0, missing: ['A.jpg', 'B.jpg', 'C.jpg', 'F.jpg'], extensions: [] },
      line: '0 RAW trouvé sur 4 · introuvables : A.jpg, B.jpg, C.jpg, F.jpg',
      mark: 'line-warn',
    },
    {
      scan: { found: 0, missing: ['A.jpg', 'B.jpg', 'C.jpg', 'F.jpg', 'F.jpg'], extensions: [] },
      line: '0 RAW trouvé sur 4 · introuvables : A.jpg, B.jpg, C.jpg, F.jpg…',
      mark: 'line-warn',
    },
  ];
  it.each(scanCases)('scan line "$line"', async ({ scan, line, mark }) => {
    localStorage.setItem('morrowfell.lastRawFolder', '/raw');
    answer({ scan_raw: () => scan });
    await open();
    expect(scanLine()?.textContent).toBe(line);
    expect(scanLine()?.classList.contains(mark)).toBe(true);
  });

  it('with nothing marked shows only the nothing-to-send alert and cannot send', async () => {
    localStorage.setItem('morrowfell.lastRawFolder', '/raw');
    answer({ scan_raw: SCAN_OK });
    await open(session({ 'G.jpg': { comment: ' ' }, 'gone.jpg': { level: 'coeur' } }));
    expect(screen.getByRole('alert').textContent).toBe("Aucune photo n'est encore notée ou commentée.");
    expect(screen.queryByRole('table')).toBeNull();
    expect(screen.queryByRole('checkbox')).toBeNull();
    expect(screen.queryByLabelText('Dossier des RAW (copiés depuis la carte)')).toBeNull();
    expect((sendButton() as HTMLButtonElement).disabled).toBe(true);
  });

  it('disables the send button without a RAW folder until CSV is ticked', async () => {
    answer({});
    await open();
    expect(commands()).toEqual([]);
    expect(scanLine()).toBeNull();
    expect(screen.getByLabelText<HTMLInputElement>('Dossier des RAW (copiés depuis la carte)').placeholder).toBe('Cliquez sur Choisir…');
    expect((sendButton() as HTMLButtonElement).disabled).toBe(true);
    fireEvent.click(checkbox(/Créer aussi une liste CSV/));
    expect((sendButton() as HTMLButtonElement).disabled).toBe(false);
  });

  it('closes through the cross, a press on the backdrop and Cancel, not a press inside the dialog', async () => {
    answer({});
    const { onClose } = await open();
    fireEvent.mouseDown(screen.getByRole('dialog'));
    fireEvent.mouseDown(screen.getByRole('table'));
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.click(screen.getByRole('button', { name: 'Fermer' }));
    fireEvent.mouseDown(document.querySelector('.backdrop')!);
    fireEvent.click(screen.getByRole('button', { name: 'Annuler' }));
    expect(onClose).toHaveBeenCalledTimes(3);
  });
});

describe('ExportDialog: the Lightroom language it starts with', () => {
  const cases: { stored: Record<string, string>; ui: LangId; want: string; labels: string[] }[] = [
    { stored: { 'morrowfell.lightroomLang': 'de' }, ui: 'fr', want: 'de', labels: ['Grün', 'Gelb', 'Rot'] },
    { stored: { 'morrowfell.lightroomLang': 'pt', 'morrowfell.lightroomFrench': 'true' }, ui: 'fr', want: 'pt', labels: ['Verde', 'Amarelo', 'Vermelho'] },
    { stored: { 'morrowfell.lightroomLang': 'lb' }, ui: 'it', want: 'it', labels: ['Verde', 'Giallo', 'Rosso'] },
    { stored: { 'morrowfell.lightroomLang': 'klingon', 'morrowfell.lightroomFrench': 'false' }, ui: 'de', want: 'en', labels: ['Green', 'Yellow', 'Red'] },
    { stored: { 'morrowfell.lightroomFrench': 'true' }, ui: 'es', want: 'fr', labels: ['Vert', 'Jaune', 'Rouge'] },
    { stored: { 'morrowfell.lightroomFrench': 'yes' }, ui: 'es', want: 'es', labels: ['Verde', 'Amarillo', 'Rojo'] },
    { stored: {}, ui: 'lb', want: 'fr', labels: ['Vert', 'Jaune', 'Rouge'] },
  ];
  it.each(cases)('stored $stored with the interface in $ui starts at $want', async ({ stored, ui, want, labels }) => {
    for (const [key, value] of Object.entries(stored)) localStorage.setItem(key, value);
    setLanguage(ui);
    answer({});
    await open();
    expect(screen.getByRole<HTMLSelectElement>('combobox').value).toBe(want);
    expect(tableRows().map((cells) => cells[2])).toEqual(labels);
    // Only a send remembers the choice.
    expect(localStorage.getItem('morrowfell.lightroomLang')).toBe(stored['morrowfell.lightroomLang'] ?? null);
  });

  it('shows the labels of another language at once when it is chosen', async () => {
    answer({});
    await open();
    fireEvent.change(screen.getByRole('combobox'), { target: { value: 'de' } });
    expect(tableRows().map((cells) => cells[2])).toEqual(['Grün', 'Gelb', 'Rot']);
    expect(localStorage.getItem('morrowfell.lightroomLang')).toBeNull();
  });
});

describe('ExportDialog: scanning', () => {
  it('a session whose only marks are addresses counts 0 per level and scans an empty list', async () => {
    localStorage.setItem('morrowfell.lastRawFolder', '/raw');
    answer({ scan_raw: () => ({ found: 0, missing: [], extensions: [] }) });
    await open(session({ 'D.jpg': { emails: ['tom@example.lu'] }, 'E.jpg': { emails: ['lea@example.lu'], social: true } }));
    expect(argsOf('scan_raw')).toEqual([{ rawFolder: '/raw', names: [] }]);
    expect(tableRows().map((cells) => cells[3])).toEqual(['0', '0', '0']);
    expect(scanLine()?.textContent).toBe('0 RAW trouvé sur 0');
  });

  it('unticking include Non drops the non row and rescans without the non photos', async () => {
    localStorage.setItem('morrowfell.lastRawFolder', '/raw');
    answer({ scan_raw: SCAN_OK });
    await open();
    fireEvent.click(checkbox(/Envoyer aussi/));
    expect(scanLine()).toBeNull();
    await flush();
    expect(tableRows().map((cells) => cells[0])).toEqual(['Coup de cœur', 'Peut-être']);
    expect(argsOf('scan_raw')[1]).toEqual({ rawFolder: '/raw', names: ['A.jpg', 'B.jpg', 'F.jpg'] });
    expect(scanLine()?.textContent).toMatch(/sur 3 /);
  });

  it('choosing a folder opens the chooser in the current one, remembers the choice and rescans; a cancel changes nothing', async () => {
    localStorage.setItem('morrowfell.lastRawFolder', '/raw');
    const chosen = ['/card/RAW', null];
    answer({ scan_raw: SCAN_OK, 'plugin:dialog|open': () => chosen.shift() });
    await open();
    fireEvent.click(screen.getByRole('button', { name: 'Choisir…' }));
    await flush();
    expect(argsOf('plugin:dialog|open')).toEqual([
      { options: { directory: true, title: 'Dossier des RAW copiés depuis la carte', defaultPath: '/raw' } },
    ]);
    expect(localStorage.getItem('morrowfell.lastRawFolder')).toBe('/card/RAW');
    expect(screen.getByLabelText<HTMLInputElement>('Dossier des RAW (copiés depuis la carte)').value).toBe('/card/RAW');
    expect(argsOf('scan_raw').map((a) => a.rawFolder)).toEqual(['/raw', '/card/RAW']);

    fireEvent.click(screen.getByRole('button', { name: 'Choisir…' }));
    await flush();
    expect(argsOf('plugin:dialog|open')[1]).toEqual({
      options: { directory: true, title: 'Dossier des RAW copiés depuis la carte', defaultPath: '/card/RAW' },
    });
    expect(localStorage.getItem('morrowfell.lastRawFolder')).toBe('/card/RAW');
    expect(argsOf('scan_raw')).toHaveLength(2);
    expect(scanLine()).not.toBeNull();
  });

  it('without a folder the chooser starts nowhere in particular', async () => {
    answer({ 'plugin:dialog|open': () => null });
    await open();
    fireEvent.click(screen.getByRole('button', { name: 'Choisir…' }));
    await flush();
    expect(argsOf('plugin:dialog|open')).toEqual([{ options: { directory: true, title: 'Dossier des RAW copiés depuis la carte' } }]);
    expect(localStorage.getItem('morrowfell.lastRawFolder')).toBeNull();
  });

  it('shows a failed scan, keeps that error through a later scan, and clears it when a folder is chosen', async () => {
    localStorage.setItem('morrowfell.lastRawFolder', '/gone');
    const scans: (() => unknown)[] = [
      () => {
        throw 'raw_unreadable::No such file or directory (os error 2)';
      },
      SCAN_OK,
      SCAN_OK,
    ];
    answer({ scan_raw: () => scans.shift()!(), 'plugin:dialog|open': () => '/raw' });
    await open();
    expect(screen.getByRole('alert').textContent).toBe('Dossier des RAW illisible. (No such file or directory (os error 2))');
    fireEvent.click(checkbox(/Envoyer aussi/));
    await flush();
    expect(scanLine()).not.toBeNull();
    expect(screen.getByRole('alert')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Choisir…' }));
    await flush();
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('shows the answer that arrives last, even from an earlier scan', async () => {
    localStorage.setItem('morrowfell.lastRawFolder', '/raw');
    const pending = [deferred<unknown>(), deferred<unknown>()];
    let n = 0;
    answer({ scan_raw: () => pending[n++].promise });
    await open();
    fireEvent.click(checkbox(/Envoyer aussi/));
    await act(async () => pending[1].resolve({ found: 3, missing: [], extensions: ['NEF'] }));
    expect(scanLine()?.textContent).toBe('3 RAW trouvés sur 3 (NEF)');
    await act(async () => pending[0].resolve({ found: 1, missing: ['B.jpg', 'C.jpg', 'F.jpg'], extensions: ['CR3'] }));
    expect(scanLine()?.textContent).toBe('1 RAW trouvé sur 3 (CR3) · introuvables : B.jpg, C.jpg, F.jpg');
  });
});

describe('ExportDialog: sending', () => {
  it('stores the language, exports, then saves the CSV through the save dialog, with the exact arguments', async () => {
    localStorage.setItem('morrowfell.lastRawFolder', '/raw');
    answer({ scan_raw: SCAN_OK, export_lightroom: EXPORTED, 'plugin:dialog|save': () => '/out/liste.csv', save_csv: () => null });
    await open();
    fireEvent.change(screen.getByRole('combobox'), { target: { value: 'de' } });
    fireEvent.click(checkbox(/Créer aussi une liste CSV/));
    await send();

    expect(commands()).toEqual(['scan_raw', 'export_lightroom', 'plugin:dialog|save', 'save_csv']);
    expect(localStorage.getItem('morrowfell.lightroomLang')).toBe('de');
    expect(argsOf('export_lightroom')).toEqual([
      { rawFolder: '/raw', items: [ITEM.A, ITEM.B, ITEM.C, ITEM.F], includeNon: true, labels: { coeur: 'Grün', peut: 'Gelb', non: 'Rot' } },
    ]);
    expect(argsOf('plugin:dialog|save')).toEqual([SAVE_OPTIONS_FR]);
    // The CSV gets every Item, its texts in the interface language, not Lightroom's.
    expect(argsOf('save_csv')).toEqual([{ dest: '/out/liste.csv', items: ALL_ITEMS, text: CSV_FR }]);

    const done = screen.getByRole('status');
    expect(within(done).getByText('3 photos prêtes pour Lightroom.')).toBeTruthy();
    expect(done.textContent).toMatch(/Lire les métadonnées à partir des fichiers\. RAW introuvables : 1\.$/);
    expect(screen.getAllByRole('button', { name: 'Fermer' })).toHaveLength(2);
    expect(screen.queryByRole('button', { name: 'Annuler' })).toBeNull();
    expect((sendButton() as HTMLButtonElement).disabled).toBe(false);
  });

  it('with include Non off sends no non photo to Lightroom but all of them to the CSV', async () => {
    localStorage.setItem('morrowfell.lastRawFolder', '/raw');
    answer({
      scan_raw: SCAN_OK,
      export_lightroom: () => ({ created: 1, updated: 0, missing: [] }),
      'plugin:dialog|save': () => '/out/l.csv',
      save_csv: () => null,
    });
    await open();
    fireEvent.click(checkbox(/Envoyer aussi/));
    fireEvent.click(checkbox(/Créer aussi une liste CSV/));
    await send();
    expect(argsOf('export_lightroom')).toEqual([
      { rawFolder: '/raw', items: [ITEM.A, ITEM.B, ITEM.F], includeNon: false, labels: { coeur: 'Vert', peut: 'Jaune', non: 'Rouge' } },
    ]);
    expect(argsOf('save_csv')[0].items).toEqual(ALL_ITEMS);
    // The singular, and no missing count when nothing is missing.
    expect(screen.getByRole('status').textContent).toMatch(/^1 photo prête pour Lightroom\.Importez .*fichiers\.$/);
  });

  it('a session of addresses only, with CSV and no RAW folder, writes just the CSV', async () => {
    answer({ 'plugin:dialog|save': () => '/out/l.csv', save_csv: () => null });
    await open(session({ 'D.jpg': { emails: ['tom@example.lu'] }, 'E.jpg': { social: true } }));
    fireEvent.click(checkbox(/Créer aussi une liste CSV/));
    await send();
    expect(commands()).toEqual(['plugin:dialog|save', 'save_csv']);
    expect(argsOf('save_csv')).toEqual([{ dest: '/out/l.csv', items: [ITEM.D, ITEM.E], text: CSV_FR }]);
    expect(localStorage.getItem('morrowfell.lightroomLang')).toBeNull();
    expect(screen.queryByRole('status')).toBeNull();
    expect(screen.queryByRole('alert')).toBeNull();
    expect(screen.getByRole('button', { name: 'Annuler' })).toBeTruthy();
  });

  it('a failing export shows its error and opens no save dialog; the operator can send again', async () => {
    localStorage.setItem('morrowfell.lastRawFolder', '/raw');
    const exports: (() => unknown)[] = [
      () => {
        throw 'Permission denied (os error 13)';
      },
      EXPORTED,
    ];
    answer({ scan_raw: SCAN_OK, export_lightroom: () => exports.shift()!(), 'plugin:dialog|save': () => null });
    await open();
    fireEvent.click(checkbox(/Créer aussi une liste CSV/));
    await send();
    expect(screen.getByRole('alert').textContent).toBe('Permission denied (os error 13)');
    expect(commands()).toEqual(['scan_raw', 'export_lightroom']);
    expect(screen.queryByRole('status')).toBeNull();
    expect((sendButton() as HTMLButtonElement).disabled).toBe(false);

    await send();
    expect(screen.queryByRole('alert')).toBeNull();
    expect(screen.getByRole('status')).toBeTruthy();
  });

  it('a cancelled save dialog ends the send quietly, the Lightroom result still shown', async () => {
    localStorage.setItem('morrowfell.lastRawFolder', '/raw');
    answer({ scan_raw: SCAN_OK, export_lightroom: EXPORTED, 'plugin:dialog|save': () => null });
    await open();
    fireEvent.click(checkbox(/Créer aussi une liste CSV/));
    await send();
    expect(commands()).toEqual(['scan_raw', 'export_lightroom', 'plugin:dialog|save']);
    expect(screen.queryByRole('alert')).toBeNull();
    expect(screen.getByRole('status').textContent).toMatch(/^3 photos prêtes/);
    expect(sendButton().textContent).toBe(' Envoyer');
    expect((sendButton() as HTMLButtonElement).disabled).toBe(false);
  });

  it('a failing CSV write shows its message beside the Lightroom result', async () => {
    localStorage.setItem('morrowfell.lastRawFolder', '/raw');
    answer({
      scan_raw: SCAN_OK,
      export_lightroom: EXPORTED,
      'plugin:dialog|save': () => '/ro/l.csv',
      save_csv: () => {
        throw 'csv_write::Permission denied (os error 13)';
      },
    });
    await open();
    fireEvent.click(checkbox(/Créer aussi une liste CSV/));
    await send();
    expect(screen.getByRole('alert').textContent).toBe("Impossible d'écrire le CSV. (Permission denied (os error 13))");
    expect(screen.getByRole('status')).toBeTruthy();
  });

  it('runs one send at a time and reads "Envoi…" meanwhile', async () => {
    localStorage.setItem('morrowfell.lastRawFolder', '/raw');
    const pending = deferred<unknown>();
    answer({ scan_raw: SCAN_OK, export_lightroom: () => pending.promise });
    await open();
    fireEvent.click(sendButton());
    fireEvent.click(sendButton());
    await flush();
    expect(sendButton().textContent).toBe(' Envoi…');
    expect((sendButton() as HTMLButtonElement).disabled).toBe(true);
    expect(argsOf('export_lightroom')).toHaveLength(1);
    await act(async () => pending.resolve(EXPORTED()));
    expect((sendButton() as HTMLButtonElement).disabled).toBe(false);
  });

  it('a later change of include Non or of the folder clears the shown result and scans again', async () => {
    localStorage.setItem('morrowfell.lastRawFolder', '/raw');
    answer({ scan_raw: SCAN_OK, export_lightroom: EXPORTED });
    await open();
    await send();
    expect(screen.getByRole('status')).toBeTruthy();
    fireEvent.click(checkbox(/Envoyer aussi/));
    expect(screen.queryByRole('status')).toBeNull();
    expect(screen.getByRole('button', { name: 'Annuler' })).toBeTruthy();
    await flush();
    expect(argsOf('scan_raw')).toHaveLength(2);
  });

  it('a send still running when the dialog closes completes without showing anything', async () => {
    localStorage.setItem('morrowfell.lastRawFolder', '/raw');
    const pending = deferred<unknown>();
    answer({ scan_raw: SCAN_OK, export_lightroom: () => pending.promise });
    const { unmount } = await open();
    fireEvent.click(sendButton());
    unmount();
    const errors = vi.spyOn(console, 'error');
    await act(async () => pending.resolve(EXPORTED()));
    expect(errors).not.toHaveBeenCalled();
  });

  it('in German: the save dialog, its default name and the CSV texts follow the interface', async () => {
    setLanguage('de');
    answer({ 'plugin:dialog|save': () => '/out/auswahl.csv', save_csv: () => null });
    await open();
    fireEvent.click(checkbox(/Auch eine CSV-Liste erstellen/));
    await send();
    expect(argsOf('plugin:dialog|save')).toEqual([
      { options: { title: 'Liste speichern', defaultPath: '/shoots/Shoot 12/Shoot 12-auswahl.csv', filters: [{ name: 'CSV', extensions: ['csv'] }] } },
    ]);
    expect(argsOf('save_csv')[0].text).toEqual({
      photo: 'Foto',
      level: 'Stufe',
      stars: 'Sterne',
      comment: 'Kommentar',
      emails: 'E-Mails',
      social: 'Soziale Netzwerke',
      yes: 'Ja',
      coeur: 'Lieblingsfoto',
      peut: 'Vielleicht',
      non: 'Nein',
      none: 'Ohne Bewertung',
    });
  });
});
