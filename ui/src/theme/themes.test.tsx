import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { ThemeDialog } from './ThemeDialog';
import { THEMES, applyTheme, bonbonTheme, findTheme, readStoredTheme, themeVariables, useAppliedTheme } from './themes';

const root = document.documentElement;
const prop = (name: string) => root.style.getPropertyValue(name);

afterEach(() => {
  root.removeAttribute('style');
  delete root.dataset.theme;
});

describe('themes', () => {
  it('lists the nine themes in dialog order', () => {
    expect(THEMES.map((th) => th.id)).toEqual(['minuit', 'velours', 'rose', 'sorbet', 'myrtille', 'agrume', 'pasteque', 'sticker', 'arcade']);
  });

  it('builds the candy themes from their colours', () => {
    expect(bonbonTheme('x', 'X', '#bg', '#p2', '#t', '#m', '#line', '#a', '#o', 'rgba(1,2,3,0.1)')).toEqual({
      id: 'x',
      name: 'X',
      group: 'Bonbon',
      dark: false,
      bg: '#bg',
      p: '#ffffff',
      p2: '#p2',
      t: '#t',
      m: '#m',
      l: '#line',
      a: '#a',
      o: '#o',
      r: '22px',
      b: '1px solid #line',
      s: '0 14px 34px rgba(1,2,3,0.1)',
    });
    expect(findTheme('pasteque')).toMatchObject({ name: 'Pastèque', b: '1px solid #fbd8dc', s: '0 14px 34px rgba(255,90,110,0.16)' });
  });

  it.each([
    ['arcade', 'arcade'],
    ['sepia', 'minuit'],
    [null, 'minuit'],
    ['', 'minuit'],
  ])('findTheme(%s) gives %s', (id, expected) => {
    expect(findTheme(id).id).toBe(expected);
  });

  it('derives the photo stage from darkness', () => {
    const vars = themeVariables(findTheme('arcade'));
    expect(Object.keys(vars)).toEqual(['--bg', '--p', '--p2', '--t', '--m', '--l', '--a', '--o', '--r', '--b', '--s', '--st']);
    expect(vars['--st']).toBe('#07080c');
    expect(themeVariables(findTheme('sticker'))['--st']).toBe('#2b2930');
  });
});

describe('applyTheme', () => {
  it('sets the properties, colour scheme and theme attribute, and stores the id', () => {
    const applied = applyTheme('sorbet');
    expect(applied.id).toBe('sorbet');
    expect(prop('--a')).toBe('#3ccf9b');
    expect(prop('--st')).toBe('#2b2930');
    expect(prop('--b')).toBe('1px solid #cfeee1');
    expect(root.style.colorScheme).toBe('light');
    expect(root.dataset.theme).toBe('sorbet');
    expect(localStorage.getItem('morrowfell.theme')).toBe('sorbet');
  });

  it('replaces an unknown stored id by minuit, in the page and in storage', () => {
    localStorage.setItem('morrowfell.theme', 'sepia');
    expect(readStoredTheme()).toBe('sepia');
    expect(applyTheme(readStoredTheme()).id).toBe('minuit');
    expect(root.style.colorScheme).toBe('dark');
    expect(prop('--bg')).toContain('radial-gradient');
    expect(localStorage.getItem('morrowfell.theme')).toBe('minuit');
  });

  it('reads minuit when nothing is stored or the storage fails', () => {
    expect(readStoredTheme()).toBe('minuit');
    vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => {
      throw new Error('SecurityError');
    });
    expect(readStoredTheme()).toBe('minuit');
  });

  it('still applies when the storage cannot be written', () => {
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new Error('QuotaExceeded');
    });
    expect(applyTheme('rose').id).toBe('rose');
    expect(root.dataset.theme).toBe('rose');
  });
});

describe('useAppliedTheme', () => {
  function AppliedName() {
    return <output>{useAppliedTheme().name}</output>;
  }

  it('names the theme applied, and follows each new one at once', () => {
    applyTheme('pasteque');
    render(<AppliedName />);
    expect(screen.getByRole('status').textContent).toBe('Pastèque');
    act(() => {
      applyTheme('arcade');
    });
    expect(screen.getByRole('status').textContent).toBe('Arcade');
    act(() => {
      applyTheme('sepia');
    });
    expect(screen.getByRole('status').textContent).toBe('Minuit');
  });
});

describe('ThemeDialog', () => {
  const card = (id: string) => document.querySelector(`[data-theme-id="${id}"]`) as HTMLButtonElement;
  const pressed = () => [...document.querySelectorAll('[aria-pressed="true"]')].map((e) => e.getAttribute('data-theme-id'));

  it('opens on the stored theme, applies and stores a clicked card at once', () => {
    const onClose = vi.fn();
    render(<ThemeDialog onClose={onClose} />);
    expect(document.querySelectorAll('.theme-card')).toHaveLength(9);
    expect(pressed()).toEqual(['minuit']);
    fireEvent.click(card('arcade'));
    expect(pressed()).toEqual(['arcade']);
    expect(root.dataset.theme).toBe('arcade');
    expect(prop('--bg')).toBe('#15103a');
    expect(localStorage.getItem('morrowfell.theme')).toBe('arcade');
    expect(onClose).not.toHaveBeenCalled();
  });

  it('shows each card in its own theme with the group label', () => {
    localStorage.setItem('morrowfell.theme', 'pasteque');
    render(<ThemeDialog onClose={() => {}} />);
    expect(pressed()).toEqual(['pasteque']);
    expect(card('pasteque').style.border).toBe('4px solid rgb(255, 90, 110)');
    expect(card('rose').style.boxShadow).toBe('none');
    expect(card('rose').textContent).toContain('Bonbon');
    expect(card('minuit').textContent).toContain('Sombre');
  });

  it.each([
    ['the close button', () => fireEvent.click(screen.getByRole('button', { name: 'Fermer' }))],
    ['the OK button', () => fireEvent.click(screen.getByRole('button', { name: 'Valider' }))],
    ['a press on the backdrop', () => fireEvent.mouseDown(document.querySelector('.backdrop')!)],
  ])('closes through %s, keeping the last choice', (_name, close) => {
    const onClose = vi.fn();
    render(<ThemeDialog onClose={onClose} />);
    fireEvent.click(card('velours'));
    close();
    expect(onClose).toHaveBeenCalledOnce();
    expect(localStorage.getItem('morrowfell.theme')).toBe('velours');
  });

  it('does not close on a press inside the dialog', () => {
    const onClose = vi.fn();
    render(<ThemeDialog onClose={onClose} />);
    fireEvent.mouseDown(screen.getByRole('dialog'));
    fireEvent.mouseDown(card('rose'));
    expect(onClose).not.toHaveBeenCalled();
  });
});
