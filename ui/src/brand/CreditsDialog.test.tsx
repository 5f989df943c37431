import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

vi.mock('../bridge', async () => (await import('../test/fakeBridge')).fakeBridgeModule());

import { LANGUAGES, setLanguage } from '../i18n';
import { invoke, resetFakeBridge } from '../test/fakeBridge';
import { ThemeDialog } from '../theme/ThemeDialog';
import { CreditsDialog, MAKER_URL } from './CreditsDialog';
import appConfig from '../../../config/app.json';

const { version } = appConfig;

const subtitle = () => screen.getByRole('dialog').querySelector('.dialog-head .muted')!.textContent;
const settle = () => act(async () => {});

function answer(version: () => Promise<unknown>, open: () => Promise<unknown> = async () => null) {
  invoke.mockImplementation(async (cmd: string) => {
    if (cmd === 'plugin:app|version') return version();
    if (cmd === 'plugin:opener|open_url') return open();
    throw `unexpected ${cmd}`;
  });
}

beforeEach(() => resetFakeBridge());
afterEach(() => setLanguage('fr'));

describe('CreditsDialog', () => {
  it('shows the mark, the product name and the tagline with the version, on the Credits tab', async () => {
    answer(async () => version);
    render(<CreditsDialog onClose={() => {}} />);
    await settle();
    const dialog = screen.getByRole('dialog', { name: 'Morrowfell' });
    expect(dialog.querySelector('svg.logo')!.getAttribute('width')).toBe('56');
    expect(subtitle()).toBe(`Chaque photo, en direct sur la TV. · Version ${version}`);
    expect(screen.getByRole('tab', { name: 'Crédits' }).getAttribute('aria-selected')).toBe('true');
    expect(screen.getByRole('tab', { name: 'Confidentialité' }).getAttribute('aria-selected')).toBe('false');
    expect(screen.getByText(/Merci aux photographes/)).toBeTruthy();
    expect(screen.getByText(/GTK et WebKitGTK/)).toBeTruthy();
  });

  it.each([
    ['fails', () => Promise.reject('not allowed')],
    ['answers nothing usable', () => Promise.resolve(null)],
  ])('leaves the version out when the request %s', async (_name, version) => {
    answer(version);
    render(<CreditsDialog onClose={() => {}} />);
    await settle();
    expect(subtitle()).toBe('Chaque photo, en direct sur la TV.');
  });

  it('asks for the version at each opening', async () => {
    answer(async () => '2.0.0');
    const { unmount } = render(<CreditsDialog onClose={() => {}} />);
    await settle();
    unmount();
    render(<CreditsDialog onClose={() => {}} />);
    await settle();
    expect(invoke.mock.calls.filter(([cmd]) => cmd === 'plugin:app|version')).toHaveLength(2);
  });

  it('lists the eight privacy items in order on the Privacy tab, and opens on Credits again', async () => {
    answer(async () => version);
    const { unmount } = render(<CreditsDialog onClose={() => {}} />);
    fireEvent.click(screen.getByRole('tab', { name: 'Confidentialité' }));
    expect(screen.getByRole('tab', { name: 'Confidentialité' }).getAttribute('aria-selected')).toBe('true');
    const items = within(screen.getByRole('tabpanel')).getAllByRole('listitem');
    expect(items).toHaveLength(8);
    expect(items[0].textContent).toMatch(/^Aucune connexion à Internet/);
    expect(items[3].textContent).toContain('.morrowfell.json');
    expect(items[7].textContent).toMatch(/^Le droit à l'image du modèle/);
    expect(screen.getByText(/fonctionne entièrement sur cet ordinateur/)).toBeTruthy();
    unmount();
    render(<CreditsDialog onClose={() => {}} />);
    expect(screen.getByRole('tab', { name: 'Crédits' }).getAttribute('aria-selected')).toBe('true');
    await settle();
  });

  it('opens the maker site through the opener and ignores a failure', async () => {
    const failed = vi.fn();
    answer(async () => version, () => {
      failed();
      return Promise.reject('no browser');
    });
    render(<CreditsDialog onClose={() => {}} />);
    const link = screen.getByRole('link', { name: MAKER_URL.replace('https://', '') });
    expect(link.closest('p')!.textContent).toBe(`Cette application a été développée par ${MAKER_URL.replace('https://', '')}`);
    fireEvent.click(link);
    await settle();
    expect(invoke).toHaveBeenCalledWith('plugin:opener|open_url', { url: MAKER_URL });
    expect(failed).toHaveBeenCalledOnce();
    expect(screen.getByRole('dialog')).toBeTruthy();
  });

  it('places the link where the language puts {site}', async () => {
    answer(async () => version);
    setLanguage('de');
    render(<CreditsDialog onClose={() => {}} />);
    await settle();
    expect(screen.getByRole('link').closest('p')!.textContent).toBe('Diese Anwendung wurde entwickelt von morrowfell.lu');
  });

  it.each([
    ['Escape', () => fireEvent.keyDown(window, { key: 'Escape' })],
    ['the close cross', () => fireEvent.click(screen.getAllByRole('button', { name: 'Fermer' })[0])],
    ['the footer button', () => fireEvent.click(screen.getAllByRole('button', { name: 'Fermer' })[1])],
    ['a press on the backdrop', () => fireEvent.mouseDown(document.querySelector('.backdrop')!)],
  ])('closes through %s', async (_name, close) => {
    answer(async () => version);
    const onClose = vi.fn();
    render(<CreditsDialog onClose={onClose} />);
    await settle();
    close();
    expect(onClose).toHaveBeenCalledOnce();
  });

  it('Escape does not close the theme dialog', () => {
    const onClose = vi.fn();
    render(<ThemeDialog onClose={onClose} />);
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(onClose).not.toHaveBeenCalled();
  });

  it.each(LANGUAGES.map((l) => [l.id, l.dict] as const))('in %s, names the toolkit, React and the three fonts, and places {site} once', (_id, dict) => {
    for (const name of ['GTK', 'WebKitGTK', 'React', 'Inter', 'Space Grotesk', 'Jost', 'SIL Open Font License']) expect(dict['credits.tech']).toContain(name);
    expect(dict['credits.made'].split('{site}')).toHaveLength(2);
    expect(dict['credits.thanks']).not.toBe('');
  });
});
