import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { useState } from 'react';
import { beforeEach, describe, expect, it, vi } from 'vitest';

vi.mock('../bridge', async () => (await import('../test/fakeBridge')).fakeBridgeModule());
vi.mock('../picture/decodePicture', async () => (await import('../test/fakePictures')).fakePicturesModule());
vi.mock('../picture/screenPicture', async () => (await import('../test/fakePictures')).fakeScreenPicturesModule());

import { setLanguage, t } from '../i18n';
import type { Mark, Photo } from '../session/types';
import type { SessionModel } from '../session/useSession';
import { argsOf, invoke, resetFakeBridge } from '../test/fakeBridge';
import { levelById } from '../session/levels';
import { withField } from '../session/useSession';
import { SelectionScreen } from './SelectionScreen';

const photo = (name: string): Photo => ({ name, path: `/shoot/${name}`, mtime: 1 });
const names = (n: number) => Array.from({ length: n }, (_, i) => `IMG_${String(i + 1).padStart(4, '0')}.JPG`);

function seance(photoNames: string[], marks: Record<string, Mark> = {}): SessionModel {
  return {
    folder: '/home/anna/Shoot 12',
    photos: photoNames.map(photo),
    marks,
    setLevel: vi.fn(),
    setComment: vi.fn(),
    setEmails: vi.fn(),
    setSocial: vi.fn(),
    knownEmails: [],
    saveError: null,
  };
}

// The 10-photo session: 3 "coeur", 1 "non", 6 without level.
const TEN = names(10);
const TEN_MARKS: Record<string, Mark> = {
  [TEN[0]]: { level: 'coeur' },
  [TEN[3]]: { level: 'coeur', comment: 'garder' },
  [TEN[5]]: { level: 'coeur' },
  [TEN[7]]: { level: 'non' },
  [TEN[8]]: { comment: '   ' },
};

function renderScreen(model: SessionModel) {
  const onHome = vi.fn();
  const onTheme = vi.fn();
  const view = render(<SelectionScreen seance={model} onHome={onHome} onTheme={onTheme} />);
  return { ...view, onHome, onTheme };
}

const chip = (id: string) => document.querySelector(`[data-filter="${id}"]`) as HTMLButtonElement;
const tiles = () => [...document.querySelectorAll('.sel-tile')].map((el) => (el as HTMLElement).dataset.name);
const tile = (name: string) => document.querySelector(`.sel-tile[data-name="${name}"]`) as HTMLElement;

beforeEach(() => {
  resetFakeBridge();
  invoke.mockImplementation(async (cmd: string, args: Record<string, unknown> = {}) => (cmd === 'thumbnail' ? `${String(args.path)}.thumb.jpg` : null));
  setLanguage('fr');
});

describe('SelectionScreen grid', () => {
  it('counts every filter and the rated photos, with the chips in order', () => {
    renderScreen(seance(TEN, { ...TEN_MARKS, [TEN[9]]: { level: 'other program' } }));
    const chipTexts = [...document.querySelectorAll('.sel-chip')].map((c) => c.textContent);
    // A level text of another program counts as rated, in no level chip.
    expect(chipTexts).toEqual(['Toutes10', 'Coup de cœur3', 'Peut-être0', 'Non1', 'Sans note5']);
    expect(screen.getByText('10 photos · 5 notées')).toBeTruthy();
  });

  it('shows the example session counts in the top bar', () => {
    renderScreen(seance(TEN, TEN_MARKS));
    expect([...document.querySelectorAll('.sel-chip-count')].map((c) => c.textContent)).toEqual(['10', '3', '0', '1', '6']);
    expect(screen.getByText('10 photos · 4 notées')).toBeTruthy();
    expect(screen.getByRole('heading').textContent).toBe('Shoot 12');
    expect(screen.getByText('Astuce : commencez par « Sans note » et « Peut-être »')).toBeTruthy();
  });

  it('filters in list order and marks the active chip pressed', () => {
    renderScreen(seance(TEN, TEN_MARKS));
    expect(tiles()).toEqual(TEN);
    fireEvent.click(chip('coeur'));
    expect(tiles()).toEqual([TEN[0], TEN[3], TEN[5]]);
    expect(chip('coeur').getAttribute('aria-pressed')).toBe('true');
    expect(chip('all').getAttribute('aria-pressed')).toBe('false');
    fireEvent.click(chip('none'));
    expect(tiles()).toEqual([TEN[1], TEN[2], TEN[4], TEN[6], TEN[8], TEN[9]]);
  });

  it.each([
    ['an empty filter', TEN, ['peut'], 'Aucune photo dans ce filtre.'],
    ['an empty folder, every filter', [], ['all', 'coeur', 'peut', 'non', 'none'], 'Aucune photo JPEG ou PNG dans ce dossier.'],
  ])('shows the empty text for %s', (_, photoNames, filters, text) => {
    renderScreen(seance(photoNames, TEN_MARKS));
    for (const f of filters) {
      fireEvent.click(chip(f));
      expect(screen.getByText(text)).toBeTruthy();
      expect(tiles()).toEqual([]);
    }
  });

  it('frames and badges rated tiles, and shows the people, share and comment icons', () => {
    renderScreen(
      seance(names(4), {
        [names(4)[0]]: { level: 'coeur', emails: ['a@b.lu'], social: true, comment: 'ok' },
        [names(4)[1]]: { emails: ['a@b.lu', 'c@d.lu', 'e@f.lu'] },
        [names(4)[2]]: { level: 'weird', comment: ' \n ' },
      }),
    );
    const [first, second, third, fourth] = names(4).map(tile);
    expect(within(first).getByText('Coup de cœur')).toBeTruthy();
    expect(first.querySelector('.sel-tile-frame')).not.toBeNull();
    const firstIcons = within(first).getAllByRole('img').map((i) => i.getAttribute('aria-label'));
    expect(firstIcons).toEqual(['1 personne', 'Réseaux sociaux', 'A un commentaire']);
    // One address: no number; three: the number next to the icon.
    expect(within(first).getByRole('img', { name: '1 personne' }).textContent).toBe('');
    expect(within(second).getByRole('img', { name: '3 personnes' }).textContent).toBe('3');
    expect(within(second).getByRole('img', { name: '3 personnes' }).getAttribute('title')).toBe('3 personnes');
    // A foreign level and a blank comment show nothing.
    for (const plain of [third, fourth]) {
      expect(plain.querySelector('.sel-tile-frame, .sel-tile-badge, .sel-tile-icons')).toBeNull();
    }
  });

  it('shows photos announced meanwhile', () => {
    const model = seance(names(2));
    const { rerender } = renderScreen(model);
    rerender(<SelectionScreen seance={{ ...model, photos: names(3).map(photo) }} onHome={() => {}} onTheme={() => {}} />);
    expect(tiles()).toEqual(names(3));
    expect(screen.getByText('3 photos · 0 notée')).toBeTruthy();
  });

  it('shows a photo announced onto the same list, as the session model adds it', () => {
    const model = seance(names(2));
    const list = [...model.photos];
    const { rerender } = renderScreen({ ...model, photos: list });
    list.push(photo(names(3)[2]));
    rerender(<SelectionScreen seance={{ ...model, photos: list }} onHome={() => {}} onTheme={() => {}} />);
    expect(tiles()).toEqual(names(3));
    expect(screen.getByText('3 photos · 0 notée')).toBeTruthy();
  });

  it('goes home, opens the theme dialog and closes the TV, ignoring its failure', async () => {
    invoke.mockImplementation(async (cmd: string) => {
      if (cmd === 'close_tv') throw new Error('no TV');
      return cmd === 'thumbnail' ? '/t.jpg' : null;
    });
    const { onHome, onTheme } = renderScreen(seance(TEN));
    fireEvent.click(screen.getByRole('button', { name: t('sel.back') }));
    fireEvent.click(screen.getByRole('button', { name: t('common.changeTheme') }));
    fireEvent.click(screen.getByRole('button', { name: t('sel.closeTv') }));
    await act(async () => {});
    expect(onHome).toHaveBeenCalledTimes(1);
    expect(onTheme).toHaveBeenCalledTimes(1);
    expect(invoke.mock.calls.filter(([c]) => c === 'close_tv')).toHaveLength(1);
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('opens and closes the export dialog', () => {
    renderScreen(seance(TEN, TEN_MARKS));
    expect(screen.queryByRole('dialog')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Envoyer à Lightroom' }));
    const dialog = screen.getByRole('dialog');
    fireEvent.click(within(dialog).getAllByRole('button', { name: t('common.close') })[0]);
    expect(screen.queryByRole('dialog')).toBeNull();
  });
});

/** The screen over a model whose setters really change the marks, as the session model does. */
function Live({ photoNames, initial, saveError = null }: { photoNames: string[]; initial: Record<string, Mark>; saveError?: string | null }) {
  const [marks, setMarks] = useState(initial);
  const model: SessionModel = {
    ...seance(photoNames, marks),
    saveError,
    setLevel: (name, level) => setMarks((m) => withField(m, name, 'level', level)),
    setComment: (name, comment) => setMarks((m) => withField(m, name, 'comment', comment)),
    setEmails: (name, emails) => setMarks((m) => withField(m, name, 'emails', emails)),
  };
  return <SelectionScreen seance={model} onHome={() => {}} onTheme={() => {}} />;
}

const FIVE_COEUR = names(7);
const FIVE_MARKS: Record<string, Mark> = Object.fromEntries(FIVE_COEUR.slice(0, 5).map((n) => [n, { level: 'coeur' }]));
const position = () => screen.getByTestId('position').textContent;
// Each step lets the picture it asks for come up.
const key = (k: string, init: KeyboardEventInit = {}) => act(async () => void fireEvent.keyDown(window, { key: k, ...init }));
const click = (el: HTMLElement) => act(async () => void fireEvent.click(el));
const tvShows = () => argsOf('plugin:event|emit_to').filter((a) => a.event === 'tv-show').map((a) => a.payload);

describe('DetailView', () => {
  it('keeps the list it was opened from while levels change', async () => {
    render(<Live photoNames={FIVE_COEUR} initial={FIVE_MARKS} />);
    fireEvent.click(chip('coeur'));
    await click(tile(FIVE_COEUR[2]));
    expect(position()).toBe('3 / 5');
    await key('1'); // clears "coeur": the photo stays reachable where it was
    expect(position()).toBe('3 / 5');
    expect(screen.getByRole('button', { name: /Coup de cœur/ }).getAttribute('aria-pressed')).toBe('false');
    await key('ArrowRight');
    expect(position()).toBe('4 / 5');
    await key('Escape');
    expect(document.querySelector('.sel-detail')).toBeNull();
    expect(chip('coeur').getAttribute('aria-pressed')).toBe('true');
    expect(tiles()).toEqual([FIVE_COEUR[0], FIVE_COEUR[1], FIVE_COEUR[3], FIVE_COEUR[4]]);
  });

  it('does not wrap: previous is disabled on the first photo, next on the last', async () => {
    render(<Live photoNames={names(3)} initial={{}} />);
    await click(tile(names(3)[2]));
    const next = screen.getByRole('button', { name: t('sel.next') }) as HTMLButtonElement;
    expect(next.disabled).toBe(true);
    await key('ArrowRight');
    expect(position()).toBe('3 / 3');
    await key('ArrowLeft');
    await key('ArrowLeft');
    expect(position()).toBe('1 / 3');
    expect((screen.getByRole('button', { name: t('sel.prev') }) as HTMLButtonElement).disabled).toBe(true);
    await click(screen.getByRole('button', { name: names(3)[1] }));
    expect(position()).toBe('2 / 3');
  });

  it.each<[string, KeyboardEventInit, string | undefined, boolean]>([
    ['1', {}, undefined, true],
    ['2', {}, 'peut', true],
    ['3', {}, 'non', true],
    ['0', {}, undefined, true],
    ['Backspace', {}, undefined, true],
    ['2', { ctrlKey: true }, 'coeur', false],
    ['2', { metaKey: true }, 'coeur', false],
    ['x', {}, 'coeur', false],
  ])('key %s %o leaves the level %s', async (k, init, want, prevented) => {
    render(<Live photoNames={names(1)} initial={{ [names(1)[0]]: { level: 'coeur' } }} />);
    await click(tile(names(1)[0]));
    const event = new KeyboardEvent('keydown', { key: k, cancelable: true, bubbles: true, ...init });
    act(() => {
      window.dispatchEvent(event);
    });
    const pressed = [...document.querySelectorAll('.sel-level-btn[aria-pressed=true]')].map((b) => b.querySelector('.sel-dot')!.nextSibling!.textContent);
    expect(pressed).toEqual(want ? [t(levelById(want)!.labelKey)] : []);
    expect(event.defaultPrevented).toBe(prevented);
  });

  it('types digits into the comment, leaves the field on Escape and closes on a second Escape', async () => {
    render(<Live photoNames={names(2)} initial={{}} />);
    await click(tile(names(2)[0]));
    const field = screen.getByLabelText(t('sel.comment')) as HTMLTextAreaElement;
    field.focus();
    fireEvent.change(field, { target: { value: 'recadrer 1' } });
    fireEvent.keyDown(field, { key: '1' });
    fireEvent.keyDown(field, { key: 'ArrowRight' });
    expect(field.value).toBe('recadrer 1');
    expect(position()).toBe('1 / 2');
    expect(document.querySelectorAll('.sel-level-btn[aria-pressed=true]')).toHaveLength(0);
    fireEvent.keyDown(field, { key: 'Escape' });
    expect(document.activeElement).not.toBe(field);
    expect(document.querySelector('.sel-detail')).not.toBeNull();
    await key('Escape');
    expect(document.querySelector('.sel-detail')).toBeNull();
    expect(tile(names(2)[0]).querySelector('[aria-label="A un commentaire"]')).not.toBeNull();
  });

  it('sends the photo and each new level to the TV, not fresh', async () => {
    render(<Live photoNames={names(2)} initial={{}} />);
    await click(tile(names(2)[1]));
    await act(async () => {});
    await key('1');
    await act(async () => {});
    fireEvent.click(screen.getByRole('button', { name: /Non/ }));
    await act(async () => {});
    const src = `asset://localhost/${encodeURIComponent(`/shoot/${names(2)[1]}`)}`;
    expect(tvShows()).toEqual([
      { src, name: names(2)[1], level: null, fresh: false },
      { src, name: names(2)[1], level: 'coeur', fresh: false },
      { src, name: names(2)[1], level: 'non', fresh: false },
    ]);
    expect(argsOf('plugin:event|emit_to').every((a) => a.target === 'tv')).toBe(true);
  });

  it('offers the previous photo\'s people, and none on the first photo', async () => {
    const [a, b] = names(2);
    render(<Live photoNames={names(2)} initial={{ [a]: { emails: ['lea@example.lu'] } }} />);
    await click(tile(a));
    expect(screen.queryByRole('button', { name: /Mêmes personnes/ })).toBeNull();
    await key('ArrowRight');
    await click(screen.getByRole('button', { name: /Mêmes personnes/ }));
    await key('Escape');
    expect(within(tile(b)).getByRole('img', { name: '1 personne' })).toBeTruthy();
  });

  it.each([
    ['a known code reads as its message, with the system\'s text', 'save_notes::Is a directory (os error 21)', "Impossible d'enregistrer les notes. (Is a directory (os error 21))"],
    ['any other text as it is', 'disk full', 'disk full'],
  ])('shows a failed save in the panel: %s', async (_, saveError, shown) => {
    render(<Live photoNames={names(1)} initial={{}} saveError={saveError} />);
    await click(tile(names(1)[0]));
    expect(screen.getByRole('alert').textContent).toBe(shown);
  });
});
