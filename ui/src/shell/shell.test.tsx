import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

vi.mock('../bridge', async () => (await import('../test/fakeBridge')).fakeBridgeModule());
vi.mock('../picture/decodePicture', async () => (await import('../test/fakePictures')).fakePicturesModule());
vi.mock('../picture/screenPicture', async () => (await import('../test/fakePictures')).fakeScreenPicturesModule());

// The home screen stands in with buttons that report an opened folder.
vi.mock('../screens/HomeScreen', () => ({
  HomeScreen: ({ onOpened, onTheme, onCredits }: { onOpened: (r: unknown, target: string, tv: boolean) => void; onTheme: () => void; onCredits: () => void }) => {
    const result = (folder: string) => ({ folder, photos: [{ name: 'a.jpg', path: `${folder}/a.jpg`, mtime: 1 }], session: { version: 1, photos: {} } });
    return (
      <div data-screen="home">
        <button onClick={() => onOpened(result('/one'), 'pilot', true)}>start</button>
        <button onClick={() => onOpened(result('/two'), 'selection', false)}>review</button>
        <button onClick={onTheme}>theme</button>
        <button onClick={onCredits}>credits</button>
      </div>
    );
  },
}));

import { setLanguage, t } from '../i18n';
import { thumbnailCache } from '../session/thumbnailCache';
import { resetThumbnailQueue } from '../session/thumbnailQueue';
import { fire, resetFakeBridge, invoke } from '../test/fakeBridge';
import { TV_SHOW } from '../tv/tvShow';
import { AppRoot } from './AppRoot';

const shown = () => document.querySelector('[data-screen]')?.getAttribute('data-screen');

beforeEach(() => {
  resetFakeBridge();
  invoke.mockResolvedValue(null);
});
afterEach(() => {
  window.location.hash = '';
  setLanguage('fr');
});

describe('AppRoot', () => {
  it('renders only the TV view for the #/tv address', () => {
    window.location.hash = '#/tv';
    render(<AppRoot />);
    expect(shown()).toBe('tv');
    expect(document.querySelectorAll('[data-screen]')).toHaveLength(1);
    expect(screen.getByText('En attente de la première photo')).toBeTruthy();
  });

  it('renders the shell on its home screen otherwise and marks itself ready', () => {
    const { container } = render(<AppRoot />);
    expect(shown()).toBe('home');
    expect(container.querySelector('[data-ready="true"]')).not.toBeNull();
  });

  it("renders every text anew when the language changes: the TV view's waiting text, badge and level", async () => {
    window.location.hash = '#/tv';
    render(<AppRoot />);
    await act(async () => {}); // the TV view's listener is registered
    act(() => setLanguage('de'));
    expect(screen.getByText('Warten auf das erste Foto')).toBeTruthy();
    await act(async () => fire(TV_SHOW, { src: 'asset://localhost/%2Fshoot%2Fa.jpg', name: 'a.jpg', fresh: true, level: 'coeur' }));
    expect(document.querySelector('.tv-badge')?.textContent).toBe(' Neues Foto');
    const pill = () => document.querySelector('.tv-level')?.textContent;
    const german = pill();
    act(() => setLanguage('fr'));
    expect(pill()).toBe('Coup de cœur');
    expect(german).not.toBe('Coup de cœur');
  });
});

describe('MainShell screens', () => {
  it('moves home -> pilot -> selection -> home, keeping the session, and a new start replaces it', () => {
    render(<AppRoot />);
    fireEvent.click(screen.getByText('start'));
    expect(shown()).toBe('pilot');
    fireEvent.click(screen.getByText(t('pilot.finish')));
    expect(shown()).toBe('selection');
    expect(screen.getByRole('heading').textContent).toBe('one');
    fireEvent.click(screen.getByRole('button', { name: t('sel.back') }));
    expect(shown()).toBe('home');
    fireEvent.click(screen.getByText('review'));
    expect(shown()).toBe('selection');
    expect(screen.getByRole('heading').textContent).toBe('two');
  });

  it("asks for the first screen's thumbnails from the opened folder, before the grid renders", () => {
    thumbnailCache.clear();
    resetThumbnailQueue();
    const gridThere: boolean[] = [];
    invoke.mockImplementation(async (cmd: string) => {
      if (cmd === 'thumbnail') gridThere.push(document.querySelector('.sel-tile') !== null);
      return null;
    });
    render(<AppRoot />);
    fireEvent.click(screen.getByText('review'));
    expect(document.querySelector('.sel-tile')).not.toBeNull();
    expect(gridThere).toEqual([false]);
  });

  it('opens the theme dialog from the home and selection screens', () => {
    render(<AppRoot />);
    fireEvent.click(screen.getByText('theme'));
    expect(screen.getByRole('dialog')).toBeTruthy();
    // By its text: naming every button of the nine theme cards is slow in jsdom.
    fireEvent.click(screen.getByText(t('common.ok')));
    expect(screen.queryByRole('dialog')).toBeNull();
    fireEvent.click(screen.getByText('review'));
    fireEvent.click(screen.getByRole('button', { name: t('common.changeTheme') }));
    expect(screen.getByRole('dialog')).toBeTruthy();
  });

  it('shows the intro over the home screen at start; once gone after a key it does not come back', () => {
    vi.useFakeTimers();
    try {
      render(<AppRoot />);
      expect(screen.getByTestId('intro')).toBeTruthy();
      expect(shown()).toBe('home');
      fireEvent.keyDown(window, { key: 'Enter' });
      act(() => vi.advanceTimersByTime(450));
      expect(screen.queryByTestId('intro')).toBeNull();
      fireEvent.click(screen.getByText('review'));
      fireEvent.click(screen.getByRole('button', { name: t('sel.back') }));
      expect(shown()).toBe('home');
      act(() => vi.advanceTimersByTime(5000));
      expect(screen.queryByTestId('intro')).toBeNull();
    } finally {
      vi.useRealTimers();
    }
  });

  it('shows the cursor glow on every screen but the live shoot of an open session', () => {
    render(<AppRoot />);
    const glow = () => screen.queryByTestId('cursor-glow') !== null;
    expect(glow()).toBe(true);
    fireEvent.click(screen.getByText('start'));
    expect(shown()).toBe('pilot');
    expect(glow()).toBe(false);
    fireEvent.click(screen.getByText(t('pilot.finish')));
    expect(glow()).toBe(true);
  });

  it('opens the credits dialog from the home screen', () => {
    render(<AppRoot />);
    fireEvent.click(screen.getByText('credits'));
    expect(screen.getByRole('dialog', { name: 'Morrowfell' })).toBeTruthy();
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(screen.queryByRole('dialog')).toBeNull();
  });
});
