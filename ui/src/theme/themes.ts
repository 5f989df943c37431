import { useSyncExternalStore } from 'react';
import { KEYS, readTolerant, writeTolerant } from '../settings/storage';

export type ThemeGroup = 'Sombre' | 'Bonbon' | 'Sticker' | 'Arcade';

export interface Theme {
  id: string;
  /** Display name, the same in every language. */
  name: string;
  group: ThemeGroup;
  dark: boolean;
  bg: string;
  p: string;
  p2: string;
  t: string;
  m: string;
  l: string;
  a: string;
  o: string;
  r: string;
  b: string;
  s: string;
}

/** The light candy themes share everything but their colours. */
export function bonbonTheme(
  id: string,
  name: string,
  bg: string,
  p2: string,
  t: string,
  m: string,
  l: string,
  a: string,
  o: string,
  glow: string,
): Theme {
  return {
    id,
    name,
    group: 'Bonbon',
    dark: false,
    bg,
    p: '#ffffff',
    p2,
    t,
    m,
    l,
    a,
    o,
    r: '22px',
    b: `1px solid ${l}`,
    s: `0 14px 34px ${glow}`,
  };
}

export const DEFAULT_THEME = 'minuit';

export const THEMES: readonly Theme[] = [
  {
    id: 'minuit',
    name: 'Minuit',
    group: 'Sombre',
    dark: true,
    bg: 'radial-gradient(1200px 700px at 15% -10%, #3a2f8f 0%, transparent 60%), radial-gradient(900px 600px at 110% 110%, #1b4f8f 0%, transparent 55%), linear-gradient(160deg, #0b1028 0%, #0d1330 50%, #160f33 100%)',
    p: '#171b40',
    p2: 'rgba(255,255,255,0.07)',
    t: '#f4f1ff',
    m: '#a9a6d6',
    l: 'rgba(255,255,255,0.12)',
    a: '#f3d9a4',
    o: '#0d1330',
    r: '20px',
    b: '1px solid rgba(255,255,255,0.12)',
    s: '0 24px 60px rgba(0,0,0,0.45)',
  },
  {
    id: 'velours',
    name: 'Velours',
    group: 'Sombre',
    dark: true,
    bg: 'radial-gradient(1100px 650px at 90% -15%, #7a1f4f 0%, transparent 60%), radial-gradient(900px 600px at -10% 110%, #5a2a12 0%, transparent 55%), linear-gradient(160deg, #0e0810 0%, #160b17 50%, #1d0c1a 100%)',
    p: '#24111f',
    p2: 'rgba(255,255,255,0.07)',
    t: '#fff3ef',
    m: '#cfa9b4',
    l: 'rgba(255,255,255,0.12)',
    a: '#f0b48c',
    o: '#1d0c1a',
    r: '20px',
    b: '1px solid rgba(255,255,255,0.12)',
    s: '0 24px 60px rgba(0,0,0,0.5)',
  },
  bonbonTheme('rose', 'Rose', '#fff4fa', '#fff0f7', '#3b1f52', '#7a5c8e', '#f2d6e8', '#ff7aa8', '#3b1f52', 'rgba(255,105,180,0.18)'),
  bonbonTheme('sorbet', 'Sorbet', '#f2fbf7', '#e9f8f1', '#1f3b33', '#557a6d', '#cfeee1', '#3ccf9b', '#1f3b33', 'rgba(46,196,140,0.18)'),
  bonbonTheme('myrtille', 'Myrtille', '#f3f5ff', '#eceffe', '#1d2350', '#5a6497', '#dbe0fb', '#6a7dff', '#ffffff', 'rgba(90,110,255,0.18)'),
  bonbonTheme('agrume', 'Agrume', '#fffaf0', '#fff3dc', '#3d2a12', '#7f6542', '#f8e4c0', '#ff9f1c', '#3d2a12', 'rgba(255,150,40,0.18)'),
  bonbonTheme('pasteque', 'Pastèque', '#fff5f5', '#ffecee', '#3f1d24', '#85565f', '#fbd8dc', '#ff5a6e', '#3f1d24', 'rgba(255,90,110,0.16)'),
  {
    id: 'sticker',
    name: 'Sticker',
    group: 'Sticker',
    dark: false,
    bg: '#f1edff',
    p: '#ffffff',
    p2: '#f6f3ff',
    t: '#1c1a33',
    m: '#55507a',
    l: '#1c1a33',
    a: '#ffd23f',
    o: '#1c1a33',
    r: '16px',
    b: '2px solid #1c1a33',
    s: '4px 4px 0 #1c1a33',
  },
  {
    id: 'arcade',
    name: 'Arcade',
    group: 'Arcade',
    dark: true,
    bg: '#15103a',
    p: '#201950',
    p2: '#2a2263',
    t: '#ffffff',
    m: '#b9b0ea',
    l: '#3a3180',
    a: '#ffe14d',
    o: '#15103a',
    r: '18px',
    b: '2px solid #3a3180',
    s: '0 0 22px rgba(167,123,255,0.35)',
  },
];

/** The theme with this id; any other id gives Minuit. */
export function findTheme(id: string | null | undefined): Theme {
  return THEMES.find((th) => th.id === id) ?? THEMES[0];
}

/** The stored theme id (possibly one no theme has); Minuit when none can be read. */
export function readStoredTheme(): string {
  return readTolerant(KEYS.theme) ?? DEFAULT_THEME;
}

/** The custom properties a theme sets on the document's root. */
export function themeVariables(theme: Theme): Record<string, string> {
  return {
    '--bg': theme.bg,
    '--p': theme.p,
    '--p2': theme.p2,
    '--t': theme.t,
    '--m': theme.m,
    '--l': theme.l,
    '--a': theme.a,
    '--o': theme.o,
    '--r': theme.r,
    '--b': theme.b,
    '--s': theme.s,
    '--st': theme.dark ? '#07080c' : '#2b2930',
  };
}

/** Applies a theme to the document and remembers it (an unknown id applies and stores Minuit). */
export function applyTheme(id: string | null | undefined, root: HTMLElement = document.documentElement): Theme {
  const theme = findTheme(id);
  for (const [name, value] of Object.entries(themeVariables(theme))) root.style.setProperty(name, value);
  root.style.colorScheme = theme.dark ? 'dark' : 'light';
  root.dataset.theme = theme.id;
  writeTolerant(KEYS.theme, theme.id);
  applied = theme;
  for (const fn of [...appliedSubscribers]) fn();
  return theme;
}

let applied: Theme | null = null;
const appliedSubscribers = new Set<() => void>();

/** The theme this window shows: the last one applied, else the stored one. */
export function appliedTheme(): Theme {
  return applied ?? findTheme(readStoredTheme());
}

function subscribeApplied(fn: () => void): () => void {
  appliedSubscribers.add(fn);
  return () => appliedSubscribers.delete(fn);
}

/** Renders the calling component again whenever a theme is applied (the theme dialog applies at each click). */
export function useAppliedTheme(): Theme {
  return useSyncExternalStore(subscribeApplied, appliedTheme, appliedTheme);
}
