import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';

vi.mock('../bridge', async () => (await import('../test/fakeBridge')).fakeBridgeModule());

import { getLanguage, setLanguage, t, type TextKey } from '../i18n';
import type { PhotoFeed } from '../session/photoFeed';
import type { MonitorInfo, OpenResult } from '../session/types';
import { deferred } from '../test/deferred';
import { argsOf, fire, invoke, listen, resetFakeBridge } from '../test/fakeBridge';
import { applyTheme } from '../theme/themes';
import { HomeScreen } from './HomeScreen';
import { defaultMonitor, tvBoxText } from './home/tvBox';

type Handler = (args: Record<string, unknown>) => unknown;

/** Answers each command by name; a thrown value becomes the command's error. Unlisted commands answer null. */
function answer(handlers: Record<string, Handler>) {
  invoke.mockImplementation(async (cmd: string, args: Record<string, unknown> = {}) => {
    const h = handlers[cmd];
    return h ? h(args) : null;
  });
}

const calls = () => invoke.mock.calls.map(([cmd]) => cmd).filter((cmd) => !cmd.startsWith('plugin:event'));

const monitor = (index: number, name: string, primary: boolean, width = 1920, height = 1080): MonitorInfo => ({
  index,
  name,
  width,
  height,
  primary,
});
const LAPTOP_AND_TV = [monitor(0, 'Built-in Retina', true, 2560, 1600), monitor(1, 'LG TV', false, 3840, 2160)];

const opened = (folder: string): OpenResult => ({
  folder,
  photos: [{ name: 'a.jpg', path: `${folder}/a.jpg`, mtime: 1 }],
  session: { version: 1, photos: {} },
});
/** The photo feed handed over with the result. */
const aFeed = expect.objectContaining({ attach: expect.any(Function), close: expect.any(Function) });

function renderHome() {
  const onOpened = vi.fn();
  const onTheme = vi.fn();
  const onCredits = vi.fn();
  render(<HomeScreen onOpened={onOpened} onTheme={onTheme} onCredits={onCredits} />);
  return { onOpened, onTheme, onCredits };
}

const flush = () => act(async () => {});
const folderField = () => screen.getByLabelText(t('home.folder')) as HTMLInputElement;
const startButton = () => screen.getByTestId('start') as HTMLButtonElement;
const reviewButton = () => screen.getByTestId('review') as HTMLButtonElement;
const alertText = () => screen.queryByRole('alert')?.textContent ?? null;
const tvBox = () => screen.getByTestId('tv-box');

function typeFolder(text: string) {
  fireEvent.change(folderField(), { target: { value: text } });
}

beforeEach(() => {
  resetFakeBridge();
  setLanguage('fr');
  localStorage.clear();
});

describe('TV box', () => {
  it.each<[string, MonitorInfo[], string, TextKey, string[] | null]>([
    ['no display', [], 'Écran du modèle : …', 'home.tvNone', null],
    ['one display', [monitor(0, 'Built-in', true)], 'Écran du modèle : fenêtre sur cet ordinateur', 'home.tvNone', null],
    [
      'a laptop screen and a TV',
      LAPTOP_AND_TV,
      'Écran du modèle',
      'home.tvAuto',
      ['Écran de cet ordinateur (2560×1600)', 'LG TV (3840×2160)'],
    ],
    [
      'an unnamed display at index 1',
      [monitor(0, '', true, 1440, 900), monitor(1, '', false, 1280, 720)],
      'Écran du modèle',
      'home.tvAuto',
      ['Écran de cet ordinateur (1440×900)', 'Écran 2 (1280×720)'],
    ],
    ['one display that is not the primary one', [monitor(0, '', false)], 'Écran du modèle : Écran 1', 'home.tvAuto', null],
  ])('%s', (_name, monitors, title, lineKey, menu) => {
    const text = tvBoxText(monitors, defaultMonitor(monitors));
    expect(text.title).toBe(title);
    expect(text.line).toBe(t(lineKey));
    expect(text.menu?.map((e) => e.label) ?? null).toEqual(menu);
  });

  it.each<[string, MonitorInfo[], number | null]>([
    ['the first display that is not primary', [monitor(0, 'a', true), monitor(1, 'b', true), monitor(2, 'c', false)], 2],
    ['else the first', [monitor(0, 'a', true), monitor(1, 'b', true)], 0],
    ['else none', [], null],
  ])('a search selects %s', (_name, monitors, expected) => {
    expect(defaultMonitor(monitors)).toBe(expected);
  });

  it('in the screen: a laptop and a TV give the menu with the TV selected; a choice is what open_tv gets', async () => {
    localStorage.setItem('morrowfell.lastFolder', '/shoot');
    answer({ list_monitors: () => LAPTOP_AND_TV, open_folder: (a) => opened(a.folder as string) });
    renderHome();
    await flush();
    const menu = within(tvBox()).getByRole('combobox', { name: t('home.chooseScreen') }) as HTMLSelectElement;
    expect(menu.value).toBe('1');
    expect(within(tvBox()).getByText(t('home.tvAuto'))).toBeTruthy();
    expect(within(tvBox()).queryByText(t('home.search'))).toBeNull();
    fireEvent.change(menu, { target: { value: '0' } });
    fireEvent.click(startButton());
    await flush();
    expect(argsOf('open_tv')).toEqual([{ monitor: 0 }]);
  });

  it('a failed search says no TV, offers a new search, and a start asks for the TV window with null', async () => {
    localStorage.setItem('morrowfell.lastFolder', '/shoot');
    answer({
      list_monitors: () => {
        throw 'no display';
      },
      open_folder: (a) => opened(a.folder as string),
    });
    const { onOpened } = renderHome();
    await flush();
    expect(within(tvBox()).getByText('Écran du modèle : …')).toBeTruthy();
    expect(within(tvBox()).getByText(t('home.tvNone'))).toBeTruthy();
    expect(alertText()).toBeNull();
    fireEvent.click(startButton());
    await flush();
    expect(argsOf('open_tv')).toEqual([{ monitor: null }]);
    expect(onOpened).toHaveBeenCalledWith(opened('/shoot'), 'pilot', true, aFeed);
  });

  it('the search link searches again and resets the choice; a later failure keeps the choice', async () => {
    const found: MonitorInfo[][] = [[], [monitor(0, 'Built-in', true)]];
    let fail = false;
    answer({
      list_monitors: () => {
        if (fail) throw 'gone';
        return found.shift() ?? [];
      },
      open_folder: (a) => opened(a.folder as string),
    });
    renderHome();
    await flush();
    expect(within(tvBox()).getByText('Écran du modèle : …')).toBeTruthy();
    fireEvent.click(within(tvBox()).getByRole('button', { name: t('home.search') }));
    await flush();
    expect(within(tvBox()).getByText('Écran du modèle : fenêtre sur cet ordinateur')).toBeTruthy();
    fail = true;
    fireEvent.click(within(tvBox()).getByRole('button', { name: t('home.search') }));
    await flush();
    expect(argsOf('list_monitors')).toHaveLength(3);
    typeFolder('/shoot');
    fireEvent.click(startButton());
    await flush();
    expect(argsOf('open_tv')).toEqual([{ monitor: 0 }]);
  });
});

describe('startSession', () => {
  it('live shoot with the TV: listens, opens the folder watched, stores it, then opens the TV window', async () => {
    let storedAtTv: string | null = null;
    answer({
      list_monitors: () => LAPTOP_AND_TV,
      open_folder: (a) => opened(a.folder as string),
      open_tv: () => {
        storedAtTv = localStorage.getItem('morrowfell.lastFolder');
        return null;
      },
    });
    const { onOpened } = renderHome();
    await flush();
    typeFolder('/Volumes/Shoot 1');
    fireEvent.click(startButton());
    await flush();
    expect(calls()).toEqual(['list_monitors', 'open_folder', 'open_tv']);
    expect(argsOf('open_folder')).toEqual([{ folder: '/Volumes/Shoot 1', watch: true }]);
    expect(argsOf('open_tv')).toEqual([{ monitor: 1 }]);
    expect(storedAtTv).toBe('/Volumes/Shoot 1');
    // The photo listener is in place before the folder is opened.
    const listenedAt = listen.mock.invocationCallOrder[listen.mock.calls.findIndex(([e]) => e === 'photo-added')];
    const openedAt = invoke.mock.invocationCallOrder[invoke.mock.calls.findIndex(([c]) => c === 'open_folder')];
    expect(listenedAt).toBeLessThan(openedAt);
    expect(onOpened).toHaveBeenCalledTimes(1);
    expect(onOpened).toHaveBeenCalledWith(opened('/Volumes/Shoot 1'), 'pilot', true, aFeed);
  });

  it.each<[string, 'start' | 'review', boolean, string[], boolean, 'pilot' | 'selection']>([
    ['review with the TV switch on', 'review', true, ['open_folder'], false, 'selection'],
    ['review with the TV switch off', 'review', false, ['open_folder'], false, 'selection'],
    ['live shoot with the TV switch off', 'start', false, ['open_folder'], true, 'pilot'],
  ])('%s: no TV window', async (_name, button, useTv, expected, watch, target) => {
    localStorage.setItem('morrowfell.lastFolder', '/shoot');
    localStorage.setItem('morrowfell.useTv', String(useTv));
    answer({ list_monitors: () => LAPTOP_AND_TV, open_folder: (a) => opened(a.folder as string) });
    const { onOpened } = renderHome();
    await flush();
    fireEvent.click(button === 'start' ? startButton() : reviewButton());
    await flush();
    expect(calls().filter((c) => c !== 'list_monitors')).toEqual(expected);
    expect(argsOf('open_folder')).toEqual([{ folder: '/shoot', watch }]);
    expect(onOpened).toHaveBeenCalledWith(opened('/shoot'), target, false, aFeed);
  });

  it('blocks both buttons while a start runs, and a second click starts nothing', async () => {
    localStorage.setItem('morrowfell.lastFolder', '/shoot');
    const folder = deferred<OpenResult>();
    answer({ list_monitors: () => [], open_folder: () => folder.promise });
    const { onOpened } = renderHome();
    await flush();
    fireEvent.click(reviewButton());
    fireEvent.click(reviewButton());
    fireEvent.click(startButton());
    await flush();
    expect(startButton().disabled).toBe(true);
    expect(reviewButton().disabled).toBe(true);
    expect(argsOf('open_folder')).toHaveLength(1);
    await act(async () => folder.resolve(opened('/shoot')));
    expect(onOpened).toHaveBeenCalledTimes(1);
  });

  it('an empty folder field: the message, and nothing is called', async () => {
    answer({ list_monitors: () => [] });
    const { onOpened } = renderHome();
    await flush();
    typeFolder('');
    fireEvent.click(startButton());
    await flush();
    expect(alertText()).toBe("Choisissez d'abord le dossier de la séance.");
    expect(calls()).toEqual(['list_monitors']);
    expect(startButton().disabled).toBe(false);
    expect(onOpened).not.toHaveBeenCalled();
  });

  it('blanks count as a folder: they are not trimmed', async () => {
    answer({ list_monitors: () => [], open_folder: () => opened('  ') });
    renderHome();
    await flush();
    typeFolder('  ');
    fireEvent.click(reviewButton());
    await flush();
    expect(argsOf('open_folder')).toEqual([{ folder: '  ', watch: false }]);
  });

  it.each<[string, unknown, string]>([
    ['folder_missing', 'folder_missing', "Ce dossier n'existe pas (ou plus)."],
    ['folder_unreadable with its detail', 'folder_unreadable::Permission denied (os error 13)', 'Dossier illisible. (Permission denied (os error 13))'],
    ['watch with its detail', 'watch::No space left on device (os error 28)', 'Impossible de surveiller ce dossier. (No space left on device (os error 28))'],
  ])('open_folder failing with %s: the message, the folder not stored, the screen stays', async (_name, error, message) => {
    answer({
      list_monitors: () => [],
      open_folder: () => {
        throw error;
      },
    });
    const { onOpened } = renderHome();
    await flush();
    typeFolder('/gone');
    fireEvent.click(startButton());
    await flush();
    expect(alertText()).toBe(message);
    expect(localStorage.getItem('morrowfell.lastFolder')).toBeNull();
    expect(calls()).not.toContain('open_tv');
    expect(onOpened).not.toHaveBeenCalled();
    expect(startButton().disabled).toBe(false);
    expect(reviewButton().disabled).toBe(false);
  });

  it('open_tv failing after the folder was stored: its text as it is, the screen stays; a new start clears the message', async () => {
    let tvFails = true;
    answer({
      list_monitors: () => [monitor(0, 'Built-in', true)],
      open_folder: (a) => opened(a.folder as string),
      open_tv: () => {
        if (tvFails) throw 'the window could not be built';
        return null;
      },
    });
    const { onOpened } = renderHome();
    await flush();
    typeFolder('/shoot');
    fireEvent.click(startButton());
    await flush();
    expect(alertText()).toBe('the window could not be built');
    expect(localStorage.getItem('morrowfell.lastFolder')).toBe('/shoot');
    expect(onOpened).not.toHaveBeenCalled();
    expect(startButton().disabled).toBe(false);

    tvFails = false;
    const tv = deferred<null>();
    answer({ list_monitors: () => [], open_folder: (a) => opened(a.folder as string), open_tv: () => tv.promise });
    fireEvent.click(startButton());
    await flush();
    expect(alertText()).toBeNull();
    await act(async () => tv.resolve(null));
    expect(onOpened).toHaveBeenCalledWith(opened('/shoot'), 'pilot', true, aFeed);
  });

  it('photos announced during a slow open_tv reach the session with the result', async () => {
    const tv = deferred<null>();
    answer({ list_monitors: () => [], open_folder: (a) => opened(a.folder as string), open_tv: () => tv.promise });
    const { onOpened } = renderHome();
    await flush();
    typeFolder('/shoot');
    fireEvent.click(startButton());
    await flush();
    act(() => fire('photo-added', { name: 'b.jpg', path: '/shoot/b.jpg', mtime: 2 }));
    await act(async () => tv.resolve(null));
    const [, , , feed] = onOpened.mock.calls[0] as [OpenResult, string, boolean, PhotoFeed];
    expect(feed.closed).toBe(false);
    expect(feed.waiting.map((p) => p.name)).toEqual(['b.jpg']);
  });
});

describe('folder field and chooser', () => {
  it('starts from the last folder and the stored TV switch', async () => {
    localStorage.setItem('morrowfell.lastFolder', '/Shoots/Ana');
    localStorage.setItem('morrowfell.useTv', 'false');
    answer({ list_monitors: () => [] });
    renderHome();
    await flush();
    expect(folderField().value).toBe('/Shoots/Ana');
    expect(folderField().id).toBe('dossier');
    expect(folderField().placeholder).toBe(t('home.folderPlaceholder'));
    expect(folderField().getAttribute('spellcheck')).toBe('false');
    expect(screen.getByRole('switch').getAttribute('aria-checked')).toBe('false');
    expect(screen.queryByTestId('tv-box')).toBeNull();
  });

  it('the TV switch shows or hides the TV box and stores each change', async () => {
    answer({ list_monitors: () => [] });
    renderHome();
    await flush();
    const toggle = screen.getByRole('switch', { name: t('home.useTv') });
    expect(toggle.getAttribute('aria-checked')).toBe('true');
    fireEvent.click(toggle);
    expect(localStorage.getItem('morrowfell.useTv')).toBe('false');
    expect(screen.queryByTestId('tv-box')).toBeNull();
    fireEvent.click(toggle);
    expect(localStorage.getItem('morrowfell.useTv')).toBe('true');
    expect(screen.getByTestId('tv-box')).toBeTruthy();
  });

  it('a chosen folder fills the field and clears the message; a cancelled chooser changes nothing', async () => {
    let chosen: string | null = '/Shoots/Léa';
    answer({ list_monitors: () => [], 'plugin:dialog|open': () => chosen });
    renderHome();
    await flush();
    fireEvent.click(startButton());
    expect(alertText()).toBe(t('home.needFolder'));

    fireEvent.click(screen.getByRole('button', { name: t('common.choose') }));
    await flush();
    expect(argsOf('plugin:dialog|open')[0]).toEqual({ options: { directory: true, title: 'Dossier où arrivent les photos' } });
    expect(folderField().value).toBe('/Shoots/Léa');
    expect(alertText()).toBeNull();

    // Cancelled: field and message stay as they were.
    typeFolder('');
    fireEvent.click(startButton());
    typeFolder('/typed');
    chosen = null;
    fireEvent.click(screen.getByRole('button', { name: t('common.choose') }));
    await flush();
    expect(argsOf('plugin:dialog|open')[1]).toEqual({
      options: { directory: true, defaultPath: '/typed', title: 'Dossier où arrivent les photos' },
    });
    expect(folderField().value).toBe('/typed');
    expect(alertText()).toBe(t('home.needFolder'));
  });
});

describe('top bar and footer', () => {
  it('the language pill shows the current language and its menu changes it', async () => {
    answer({ list_monitors: () => [] });
    renderHome();
    await flush();
    const menu = screen.getByRole('combobox', { name: t('common.language') }) as HTMLSelectElement;
    expect([...menu.options].map((o) => o.textContent)).toEqual([
      'Français',
      'English',
      'Deutsch',
      'Español',
      'Italiano',
      'Português',
      'Lëtzebuergesch',
    ]);
    expect(menu.closest('.pill')?.textContent).toContain('Français');
    act(() => {
      fireEvent.change(menu, { target: { value: 'de' } });
    });
    expect(getLanguage()).toBe('de');
    expect(localStorage.getItem('morrowfell.lang')).toBe('de');
  });

  it('the theme pill names the theme applied, at once, and opens the theme dialog; the link opens the credits', async () => {
    applyTheme('pasteque');
    answer({ list_monitors: () => [] });
    const { onTheme, onCredits } = renderHome();
    await flush();
    expect(screen.getByTestId('theme-pill').textContent).toBe(' Thème : Pastèque');
    act(() => {
      applyTheme('arcade');
    });
    expect(screen.getByTestId('theme-pill').textContent).toBe(' Thème : Arcade');
    fireEvent.click(screen.getByTestId('theme-pill'));
    expect(onTheme).toHaveBeenCalledTimes(1);
    fireEvent.click(screen.getByRole('button', { name: t('common.credits') }));
    expect(onCredits).toHaveBeenCalledTimes(1);
  });

  it('shows no maximise button where the system is not a Mac', async () => {
    answer({ list_monitors: () => [] });
    renderHome();
    await flush();
    expect(screen.queryByRole('button', { name: t('win.maximize') })).toBeNull();
  });
});
