import { act, fireEvent, render, screen } from '@testing-library/react';
import { StrictMode } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

vi.mock('../bridge', async () => (await import('../test/fakeBridge')).fakeBridgeModule());
vi.mock('../picture/decodePicture', async () => (await import('../test/fakePictures')).fakePicturesModule());

import { setLanguage } from '../i18n';
import { photoSrc } from '../session/helpers';
import type { Mark, OpenResult, Photo } from '../session/types';
import type { TvShow } from '../tv/tvShow';
import { useSession } from '../session/useSession';
import { emitTo, fire, invoke, resetFakeBridge } from '../test/fakeBridge';
import { decodesAsked, decodesBegun, decodesDropped, holdPictures, pictureDecoded, pictureFailed, pictureLoaded, resetFakePictures, unreadable } from '../test/fakePictures';
import { PilotScreen } from './PilotScreen';

const photo = (n: number): Photo => ({ name: `p${n}.jpg`, path: `/shoot/p${n}.jpg`, mtime: n });
const photos = (count: number) => Array.from({ length: count }, (_, i) => photo(i + 1));

function Harness({ result, withTv, onFinish }: { result: OpenResult; withTv: boolean; onFinish: () => void }) {
  const seance = useSession(result);
  return seance && <PilotScreen seance={seance} withTv={withTv} onFinish={onFinish} />;
}

async function open(list: Photo[], { withTv = true, marks = {} as Record<string, Mark> } = {}) {
  const onFinish = vi.fn();
  const result: OpenResult = { folder: '/home/ana/Séance 12/', photos: list, session: { version: 1, photos: marks } };
  const { unmount } = render(
    <StrictMode>
      <Harness result={result} withTv={withTv} onFinish={onFinish} />
    </StrictMode>,
  );
  await act(async () => {}); // listeners registered
  return { onFinish, unmount };
}

/** The tv-show messages sent so far; `since` drops the ones before. */
const tvShows = (since = 0): TvShow[] =>
  emitTo.mock.calls.filter(([, event]) => event === 'tv-show').map(([target, , payload]) => {
    expect(target).toBe('tv');
    return payload as TvShow;
  }).slice(since);
const show = (n: number | null, level: string | null, fresh: boolean): TvShow =>
  n === null
    ? { src: null, name: null, level: null, fresh }
    : { src: photoSrc(`/shoot/p${n}.jpg`), name: `p${n}.jpg`, level, fresh };

// Each step lets the pictures it asked for come up (at once, unless held).
const arrive = (p: Photo) => act(async () => fire('photo-added', p));
const key = async (k: string, init: KeyboardEventInit = {}) => {
  let notPrevented = true;
  await act(async () => {
    notPrevented = fireEvent.keyDown(window, { key: k, ...init });
  });
  return notPrevented;
};
const click = (el: HTMLElement) => act(async () => fireEvent.click(el));
const caption = () => document.querySelector('.stage-caption')?.textContent ?? null;
const status = () => screen.getByTestId('pilot-status').textContent;
const feedback = () => document.querySelector('.rate-feedback')?.textContent;
const emailInput = () => screen.getByPlaceholderText('Adresse e-mail, puis Entrée (touche E)') as HTMLInputElement;
const levelsSaved = () => {
  const sent = invoke.mock.calls.filter(([cmd]) => cmd === 'save_session');
  return (sent[sent.length - 1]?.[1] as { session: { photos: Record<string, Mark> } } | undefined)?.session.photos;
};

beforeEach(() => {
  resetFakeBridge();
  resetFakePictures();
  invoke.mockResolvedValue(null);
});
afterEach(() => {
  setLanguage('fr');
  vi.useRealTimers();
});

describe('PilotScreen: the TV messages', () => {
  it('sends the latest photo, fresh, when it opens on a folder with photos', async () => {
    await open(photos(3), { marks: { 'p3.jpg': { level: 'peut' } } });
    expect(tvShows()).toEqual([show(3, 'peut', true)]);
  });

  it('sends an empty message, not fresh, when it opens on an empty folder', async () => {
    await open([]);
    expect(tvShows()).toEqual([show(null, null, false)]);
    expect(screen.getByText('En attente de la première photo…')).toBeTruthy();
    expect(screen.getByText("Déclenchez : elle apparaîtra ici et sur l'écran du modèle.")).toBeTruthy();
  });

  it('sends nothing without a TV, but answers tv-ready anyway, never fresh', async () => {
    await open(photos(2), { withTv: false, marks: { 'p2.jpg': { level: 'non' } } });
    expect(tvShows()).toEqual([]);
    await arrive(photo(3));
    expect(tvShows()).toEqual([]);
    act(() => fire('tv-ready', null));
    expect(tvShows()).toEqual([show(3, null, false)]);
  });

  it('answers every tv-ready with the current photo, not fresh, without changing what counts as new', async () => {
    await open(photos(1));
    act(() => fire('tv-ready', null));
    act(() => fire('tv-ready', null));
    expect(tvShows(1)).toEqual([show(1, null, false), show(1, null, false)]);
    await arrive(photo(2));
    expect(tvShows(3)).toEqual([show(2, null, true)]);
  });

  it('sends a new photo fresh after the operator browsed back, and shows it', async () => {
    await open(photos(3));
    await key('ArrowLeft');
    expect(caption()).toBe('p2.jpg');
    await arrive(photo(4));
    expect(caption()).toBe('p4.jpg · la plus récente');
    expect(tvShows()).toEqual([show(3, null, true), show(4, null, true)]);
  });

  it('sends nothing for picks, browsing, the strip and the level of another photo', async () => {
    await open(photos(3));
    await key('ArrowLeft');
    await key('1');
    await click(screen.getByRole('button', { name: 'p1.jpg' }));
    await key('2');
    await key('ArrowRight');
    expect(tvShows()).toEqual([show(3, null, true)]);
  });

  it('pressing 1 twice on the TV photo sets then clears its level, each time sent not fresh', async () => {
    vi.useFakeTimers();
    await open(photos(2));
    await key('1');
    expect(feedback()).toBe('✓ Noté « Coup de cœur ». La prochaine photo s\'affichera toute seule.');
    expect(screen.getByRole('button', { name: /Coup de cœur/ }).getAttribute('aria-pressed')).toBe('true');
    await key('1');
    expect(feedback()).toBe('Pas encore notée');
    expect(tvShows()).toEqual([show(2, null, true), show(2, 'coeur', false), show(2, null, false)]);
    await act(async () => vi.advanceTimersByTime(300));
    expect(levelsSaved()).toEqual({ 'p2.jpg': {} });
  });

  it('turning show rating off sends the level as null, and on again sends it; the choice is stored', async () => {
    await open(photos(1), { marks: { 'p1.jpg': { level: 'coeur' } } });
    const toggle = screen.getByRole('switch', { name: 'Montrer la note au modèle sur la TV' });
    fireEvent.click(toggle);
    expect(localStorage.getItem('morrowfell.showLevelOnTv')).toBe('false');
    fireEvent.click(toggle);
    expect(localStorage.getItem('morrowfell.showLevelOnTv')).toBe('true');
    expect(tvShows()).toEqual([show(1, 'coeur', true), show(1, null, false), show(1, 'coeur', false)]);
  });

  it('starts with show rating off when stored so, and offers no switch without a TV', async () => {
    localStorage.setItem('morrowfell.showLevelOnTv', 'false');
    await open(photos(1), { marks: { 'p1.jpg': { level: 'coeur' } } });
    expect(tvShows()).toEqual([show(1, null, true)]);
    expect(screen.getByRole('switch').getAttribute('aria-checked')).toBe('false');
  });

  it('has no show-rating switch without a TV', async () => {
    await open(photos(1), { withTv: false });
    expect(screen.queryByRole('switch')).toBeNull();
  });
});

describe('PilotScreen: pause', () => {
  it('keeps the pick and the TV photo while paused, counts the waiting photos, and catches up on resume', async () => {
    await open(photos(3));
    await key('ArrowLeft');
    await key(' ');
    expect(status()).toBe('En pause · 0 photo en attente');
    expect(screen.getByRole('button', { name: 'Reprendre' }).getAttribute('title')).toBe("Barre d'espace");
    await arrive(photo(4));
    expect(caption()).toBe('p2.jpg');
    expect(status()).toBe('En pause · 1 photo en attente');
    await arrive(photo(5));
    expect(status()).toBe('En pause · 2 photos en attente');
    expect(tvShows()).toEqual([show(3, null, true)]);
    await click(screen.getByRole('button', { name: 'Reprendre' }));
    expect(status()).toBe("En direct sur l'écran du modèle");
    expect(caption()).toBe('p5.jpg · la plus récente');
    expect(tvShows()).toEqual([show(3, null, true), show(5, null, true)]);
  });

  it('pausing with no photo keeps the TV empty for the whole pause', async () => {
    await open([]);
    await key(' ');
    await arrive(photo(1));
    await arrive(photo(2));
    expect(status()).toBe('En pause · 0 photo en attente');
    expect(tvShows()).toEqual([show(null, null, false)]);
    // The control stage still shows the latest.
    expect(caption()).toBe('p2.jpg · la plus récente');
    await key(' ');
    expect(tvShows()).toEqual([show(null, null, false), show(2, null, true)]);
  });

  it('uses the plural rules of the language', async () => {
    setLanguage('de');
    await open(photos(1));
    await key(' ');
    expect(status()).toBe('Pausiert · 0 Fotos warten');
    await arrive(photo(2));
    expect(status()).toBe('Pausiert · 1 Foto wartet');
  });
});

describe('PilotScreen: browsing, the strip and the stage', () => {
  it('browses without wrapping; landing on the latest follows it again', async () => {
    await open(photos(3));
    await key('ArrowRight');
    expect(caption()).toBe('p3.jpg · la plus récente');
    await key('ArrowLeft');
    await key('ArrowLeft');
    await key('ArrowLeft');
    expect(caption()).toBe('p1.jpg');
    await key('ArrowRight');
    await key('ArrowRight');
    expect(caption()).toBe('p3.jpg · la plus récente');
    // Following the latest: a new photo shows.
    await arrive(photo(4));
    expect(caption()).toBe('p4.jpg · la plus récente');
  });

  it('shows the last 14 photos, the latest at the right; a 15th pushes the oldest out', async () => {
    await open(photos(14), { marks: { 'p3.jpg': { level: 'non' }, 'p4.jpg': { level: 'bof' } } });
    const tiles = () => [...document.querySelectorAll('.strip-tile')].map((t) => t.getAttribute('aria-label'));
    expect(tiles()).toEqual(photos(14).map((p) => p.name));
    await arrive(photo(15));
    expect(tiles()).toEqual(photos(15).slice(1).map((p) => p.name));
    expect(document.querySelector('[aria-current="true"]')?.getAttribute('aria-label')).toBe('p15.jpg');
    // A dot for a known level only.
    const dot = (name: string) => screen.getByRole('button', { name }).querySelector('.tile-dot');
    expect(dot('p3.jpg')).not.toBeNull();
    expect(dot('p4.jpg')).toBeNull();
  });

  it('a strip click picks a photo, the latest tile follows the latest again', async () => {
    await open(photos(3));
    await key('1');
    await click(screen.getByRole('button', { name: 'p1.jpg' }));
    expect(caption()).toBe('p1.jpg');
    expect(feedback()).toBe('Pas encore notée');
    await click(screen.getByRole('button', { name: 'p3.jpg' }));
    await arrive(photo(4));
    expect(caption()).toBe('p4.jpg · la plus récente');
  });

  it('counts the photos and every rated mark, also of photos no longer listed', async () => {
    await open(photos(2), { marks: { 'gone.jpg': { level: 'coeur' }, 'p1.jpg': { comment: 'x' } } });
    expect(screen.getByTestId('pilot-counts').textContent).toBe('Séance 12 · 2 photos · 1 notée');
    await key('2');
    expect(screen.getByTestId('pilot-counts').textContent).toBe('Séance 12 · 2 photos · 2 notées');
  });
});

describe('PilotScreen: what is on the stage is what is rated', () => {
  const src = (n: number) => photoSrc(`/shoot/p${n}.jpg`);
  const pressed = () => screen.queryAllByRole('button', { pressed: true }).map((b) => b.textContent);
  const decoded = (n: number) => act(async () => pictureDecoded(src(n)));

  it('a key between a photo\'s announcement and its decode rates the photo on the stage', async () => {
    vi.useFakeTimers();
    await open(photos(2));
    holdPictures();
    await arrive(photo(3));
    // The TV is told at once; the stage, the caption and the panel wait for the picture.
    expect(tvShows()).toEqual([show(2, null, true), show(3, null, true)]);
    expect(screen.getByTestId('stage-photo').getAttribute('src')).toBe(src(2));
    expect(caption()).toBe('p2.jpg');
    await key('1');
    expect(feedback()).toContain('Coup de cœur');
    expect(pressed()).toEqual(['Coup de cœur1']);
    await act(async () => vi.advanceTimersByTime(300));
    expect(levelsSaved()).toEqual({ 'p2.jpg': { level: 'coeur' } });

    await decoded(3);
    expect(screen.getByTestId('stage-photo').getAttribute('src')).toBe(src(3));
    expect(caption()).toBe('p3.jpg · la plus récente');
    expect(feedback()).toBe('Pas encore notée');
    expect(pressed()).toEqual([]);
    await key('3');
    await act(async () => vi.advanceTimersByTime(300));
    expect(levelsSaved()).toEqual({ 'p2.jpg': { level: 'coeur' }, 'p3.jpg': { level: 'non' } });
  });

  it('opens with nothing to rate until the first picture is up', async () => {
    holdPictures();
    await open(photos(2));
    expect(caption()).toBeNull();
    expect(screen.queryByTestId('stage-photo')).toBeNull();
    expect(screen.queryByText('En attente de la première photo…')).toBeNull();
    await key('1');
    expect(feedback()).toBe('Les touches 1, 2, 3 marchent à tout moment.');
    expect(invoke.mock.calls.filter(([c]) => c === 'save_session')).toEqual([]);
    await decoded(2);
    expect(caption()).toBe('p2.jpg · la plus récente');
  });

  it('decodes only the newest of a burst; an overtaken photo\'s load is dropped and its late picture ignored', async () => {
    await open(photos(1));
    holdPictures();
    for (const n of [2, 3, 4]) await arrive(photo(n));
    expect(decodesAsked().slice(-3)).toEqual([src(2), src(3), src(4)]);
    expect(decodesDropped()).toEqual(expect.arrayContaining([src(2), src(3)]));
    expect(decodesDropped()).not.toContain(src(4));
    await decoded(2);
    expect(caption()).toBe('p1.jpg');
    await decoded(4);
    expect(caption()).toBe('p4.jpg · la plus récente');
    expect(document.querySelectorAll('.stage-photo')).toHaveLength(2); // the one before fades out under it
  });

  it('a photo whose decode is under way when a newer one arrives comes up in passing: no decode is spent on a photo never shown', async () => {
    await open(photos(1));
    holdPictures();
    await arrive(photo(2));
    await act(async () => pictureLoaded(src(2)));
    await arrive(photo(3));
    await arrive(photo(4));
    // One decode at a time: 3 and 4 wait for 2's, and 3, overtaken meanwhile, is never loaded.
    expect(decodesAsked()).not.toContain(src(3));
    await decoded(2);
    expect(caption()).toBe('p2.jpg');
    await decoded(4);
    expect(caption()).toBe('p4.jpg · la plus récente');
    expect(decodesBegun().slice(-2)).toEqual([src(2), src(4)]);
  });

  it('a picture that cannot be loaded counts as shown, on an empty stage, and takes the keys', async () => {
    await open(photos(1));
    unreadable(src(2));
    await arrive(photo(2));
    expect(caption()).toBe('p2.jpg · la plus récente');
    expect(screen.getByTestId('stage-photo').className).toContain('broken');
    expect(document.querySelectorAll('.stage-photo')).toHaveLength(1);
    await key('2');
    expect(pressed()).toEqual(['Peut-être2']);
    // Held, then failing: the same.
    holdPictures();
    await key('ArrowLeft');
    await key('ArrowRight');
    await key('ArrowLeft');
    await act(async () => pictureFailed(src(1)));
    expect(caption()).toBe('p1.jpg');
    expect(screen.getByTestId('stage-photo').className).toContain('broken');
  });

  it('clears the confirmation when another photo comes up, also while paused', async () => {
    await open(photos(1));
    await key(' ');
    await key('1');
    holdPictures();
    await arrive(photo(2));
    // Paused, without a pick: the stage brings up the newest, the TV keeps the photo of the pause.
    expect(feedback()).toContain('✓ Noté « Coup de cœur »');
    await decoded(2);
    expect(caption()).toBe('p2.jpg · la plus récente');
    expect(feedback()).toBe('Pas encore notée');
    expect(tvShows()).toEqual([show(1, null, true), show(1, 'coeur', false)]);
  });

  it('moves one photo per arrow press while pictures decode, and going back to the picture up needs no decode', async () => {
    await open(photos(4));
    holdPictures();
    await key('ArrowLeft');
    await key('ArrowLeft');
    expect(caption()).toBe('p4.jpg · la plus récente');
    expect(decodesDropped()).toContain(src(3));
    await decoded(2);
    expect(caption()).toBe('p2.jpg');
    await key('ArrowLeft');
    await key('ArrowRight');
    // p1 was still loading: dropped, and p2 stays without a new decode.
    expect(decodesDropped()).toContain(src(1));
    expect(decodesAsked().filter((s) => s === src(2))).toHaveLength(1);
    expect(caption()).toBe('p2.jpg');
  });

  it('focusing the people editor holds the photo on the stage, not the one still decoding', async () => {
    vi.useFakeTimers();
    await open(photos(1));
    holdPictures();
    await arrive(photo(2));
    await act(async () => emailInput().focus());
    expect(decodesDropped()).toContain(src(2));
    fireEvent.change(emailInput(), { target: { value: 'ana@x.org, ' } });
    await act(async () => vi.advanceTimersByTime(300));
    expect(levelsSaved()).toEqual({ 'p1.jpg': { emails: ['ana@x.org'] } });
    expect(caption()).toBe('p1.jpg');
    await act(async () => emailInput().blur());
    await decoded(2);
    expect(caption()).toBe('p2.jpg · la plus récente');
  });
});

describe('PilotScreen: keyboard', () => {
  it('rates with 1, 2, 3 and clears with 0 and Backspace', async () => {
    await open(photos(1));
    await key('3');
    expect(feedback()).toContain('Non');
    await key('0');
    expect(feedback()).toBe('Pas encore notée');
    await key('2');
    expect(screen.getByRole('button', { name: /Peut-être/ }).getAttribute('aria-pressed')).toBe('true');
    expect(await key('Backspace')).toBe(false);
    expect(feedback()).toBe('Pas encore notée');
  });

  it('ignores keys with Control or Command held, and leaves other keys alone', async () => {
    await open(photos(2));
    expect(await key('1', { ctrlKey: true })).toBe(true);
    expect(await key('1', { metaKey: true })).toBe(true);
    expect(await key(' ', { ctrlKey: true })).toBe(true);
    expect(feedback()).toBe('Pas encore notée');
    expect(status()).toBe("En direct sur l'écran du modèle");
    expect(await key('x')).toBe(true);
    expect(await key('Enter')).toBe(true);
    // Shift is not tested.
    expect(await key('ArrowLeft', { shiftKey: true })).toBe(false);
    expect(caption()).toBe('p1.jpg');
  });

  it('rates nothing while no photo is shown', async () => {
    await open([]);
    await key('1');
    expect(invoke.mock.calls.filter(([c]) => c === 'save_session')).toEqual([]);
    expect(feedback()).toBe('Les touches 1, 2, 3 marchent à tout moment.');
    for (const b of screen.getAllByRole('button', { pressed: false })) expect((b as HTMLButtonElement).disabled).toBe(true);
  });

  it('a 1 typed in the e-mail field goes into the field and rates nothing', async () => {
    await open(photos(1));
    expect(await key('e')).toBe(false);
    expect(document.activeElement).toBe(emailInput());
    let notPrevented = true;
    act(() => {
      notPrevented = fireEvent.keyDown(emailInput(), { key: '1' });
    });
    expect(notPrevented).toBe(true);
    expect(feedback()).toBe('Pas encore notée');
  });

  it('still rates by key after a click on the social tick or the show-rating switch', async () => {
    await open(photos(1));
    for (const [role, name, k, label] of [
      ['checkbox', /Réseaux sociaux/, '1', 'Coup de cœur'],
      ['switch', /Montrer la note au modèle/, '3', 'Non'],
    ] as const) {
      const tick = screen.getByRole(role, { name });
      fireEvent.click(tick);
      tick.focus();
      act(() => {
        fireEvent.keyDown(tick, { key: k });
      });
      expect(feedback(), String(name)).toContain(label);
    }
  });

  it('stops listening when the screen goes', async () => {
    const { unmount } = await open(photos(1));
    unmount();
    expect(await key('1')).toBe(true);
  });
});

describe('PilotScreen: the people editor', () => {
  it('holds the photo being edited while a new one arrives, and jumps to the newest when the focus leaves', async () => {
    await open(photos(1));
    await act(async () => emailInput().focus());
    fireEvent.change(emailInput(), { target: { value: 'ana@x' } });
    await arrive(photo(2));
    expect(caption()).toBe('p1.jpg');
    expect(emailInput().value).toBe('ana@x');
    await act(async () => emailInput().blur());
    expect(caption()).toBe('p2.jpg · la plus récente');
    expect(tvShows()).toEqual([show(1, null, true), show(2, null, true)]);
  });

  it('keeps a pick the operator made before focusing the editor', async () => {
    await open(photos(3));
    await key('ArrowLeft');
    await act(async () => emailInput().focus());
    await act(async () => emailInput().blur());
    expect(caption()).toBe('p2.jpg');
  });

  it('keeps the automatic pick when the focus leaves during a pause', async () => {
    await open(photos(1));
    await key(' ');
    await act(async () => emailInput().focus());
    await arrive(photo(2));
    await act(async () => emailInput().blur());
    expect(caption()).toBe('p1.jpg');
  });

  it('edits the shown photo, offers the previous photo addresses, and starts empty on each photo', async () => {
    vi.useFakeTimers();
    await open(photos(2), { marks: { 'p1.jpg': { emails: ['ana@x.org', 'bob@x.org'] }, 'p2.jpg': { emails: ['bob@x.org'] } } });
    const copy = screen.getByRole('button', { name: /Mêmes personnes que la photo précédente/ });
    expect(copy.textContent).toContain('(ana@x.org)');
    fireEvent.click(copy);
    fireEvent.click(screen.getByRole('checkbox', { name: /Réseaux sociaux/ }));
    await act(async () => vi.advanceTimersByTime(300));
    expect(levelsSaved()).toEqual({
      'p1.jpg': { emails: ['ana@x.org', 'bob@x.org'] },
      'p2.jpg': { emails: ['bob@x.org', 'ana@x.org'], social: true },
    });
    fireEvent.change(emailInput(), { target: { value: 'wrong, ' } });
    await key('ArrowLeft');
    expect(caption()).toBe('p1.jpg');
    // The first photo has no previous one, and the editor starts afresh.
    expect(screen.queryByRole('button', { name: /Mêmes personnes/ })).toBeNull();
    expect(emailInput().value).toBe('');
  });

  it('adds two addresses to a photo and copies them to the next', async () => {
    await open(photos(1));
    await act(async () => emailInput().focus());
    fireEvent.change(emailInput(), { target: { value: 'Ana@Studio.lu, leo@studio.lu ' } });
    await act(async () => emailInput().blur());
    await arrive(photo(2));
    fireEvent.click(screen.getByRole('button', { name: /Mêmes personnes/ }));
    expect([...document.querySelectorAll('.chip-text')].map((c) => c.textContent)).toEqual(['ana@studio.lu', 'leo@studio.lu']);
  });
});

describe('PilotScreen: finish and errors', () => {
  it.each([['answered', () => Promise.resolve(null)], ['failing', () => Promise.reject('watch::gone')]])(
    'stops watching (%s) and ends the shoot at once',
    async (_what, answer) => {
      const { onFinish } = await open(photos(1));
      invoke.mockImplementation(answer as () => Promise<unknown>);
      fireEvent.click(screen.getByRole('button', { name: 'Terminer et choisir' }));
      expect(invoke.mock.calls.filter(([c]) => c === 'stop_watching')).toHaveLength(1);
      expect(onFinish).toHaveBeenCalledTimes(1);
    },
  );

  it('shows a failed save in the side panel until the next save succeeds', async () => {
    vi.useFakeTimers();
    await open(photos(1));
    let failed = false;
    invoke.mockImplementation(async (cmd) => {
      if (cmd !== 'save_session' || failed) return null;
      failed = true;
      throw 'save_notes::No space left on device (os error 28)';
    });
    await key('1');
    await act(async () => vi.advanceTimersByTime(300));
    expect(screen.getByRole('alert').textContent).toBe(
      "Impossible d'enregistrer les notes. (No space left on device (os error 28))",
    );
    await key('2');
    await act(async () => vi.advanceTimersByTime(300));
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('says the shoot runs without a TV on the control screen only', async () => {
    await open(photos(1), { withTv: false });
    expect(status()).toBe('Shooting en cours · écran de contrôle');
  });
});
