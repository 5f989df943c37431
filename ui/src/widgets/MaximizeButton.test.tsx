import { act, fireEvent, render, screen } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';

vi.mock('../bridge', async () => (await import('../test/fakeBridge')).fakeBridgeModule());

import { invoke, resetFakeBridge } from '../test/fakeBridge';
import { MaximizeButton } from './MaximizeButton';

const MAC_UA = 'Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko)';
const LINUX_UA = 'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko)';

const asked = () => invoke.mock.calls.filter(([cmd]) => cmd === 'plugin:window|is_maximized').length;
const flush = () => act(async () => {});

/** Answers is_maximized from `state` (or fails when it is an Error). */
function windowAnswers(state: { value: boolean | Error }) {
  invoke.mockImplementation(async (cmd: string) => {
    if (cmd === 'plugin:window|is_maximized') {
      if (state.value instanceof Error) throw 'no window';
      return state.value;
    }
    return null;
  });
}

beforeEach(() => {
  resetFakeBridge();
});

describe('MaximizeButton', () => {
  it('renders nothing and asks nothing where the user agent does not say Mac', async () => {
    vi.spyOn(navigator, 'userAgent', 'get').mockReturnValue(LINUX_UA);
    windowAnswers({ value: true });
    const { container } = render(<MaximizeButton />);
    await flush();
    expect(container.innerHTML).toBe('');
    expect(invoke).not.toHaveBeenCalled();
  });

  it('on a Mac follows the window state at start and after every resize, and toggles on click', async () => {
    vi.spyOn(navigator, 'userAgent', 'get').mockReturnValue(MAC_UA.toUpperCase());
    const state: { value: boolean | Error } = { value: false };
    windowAnswers(state);
    const { unmount } = render(<MaximizeButton />);
    await flush();
    expect(screen.getByRole('button', { name: 'Agrandir la fenêtre' }).getAttribute('title')).toBe('Agrandir la fenêtre');

    state.value = true;
    fireEvent(window, new Event('resize'));
    await flush();
    const button = screen.getByRole('button', { name: 'Rétablir la taille de la fenêtre' });
    expect(button.getAttribute('title')).toBe('Rétablir la taille de la fenêtre');

    // A failed question keeps what was known.
    state.value = new Error('gone');
    fireEvent(window, new Event('resize'));
    await flush();
    expect(screen.getByRole('button', { name: 'Rétablir la taille de la fenêtre' })).toBeTruthy();

    fireEvent.click(button);
    expect(invoke).toHaveBeenCalledWith('plugin:window|toggle_maximize', {});

    const before = asked();
    unmount();
    fireEvent(window, new Event('resize'));
    await flush();
    expect(asked()).toBe(before);
  });
});
