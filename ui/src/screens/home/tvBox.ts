import { t } from '../../i18n';
import type { MonitorInfo } from '../../session/types';

/** A display's name, else "Screen n" counted from 1. */
export function monitorLabel(monitor: MonitorInfo): string {
  return monitor.name !== '' ? monitor.name : t('home.screenN', { n: monitor.index + 1 });
}

/** The display a search selects: the first that is not the primary one (the TV), else the first, else none. */
export function defaultMonitor(monitors: readonly MonitorInfo[]): number | null {
  return (monitors.find((m) => !m.primary) ?? monitors[0])?.index ?? null;
}

export interface TvBoxText {
  title: string;
  line: string;
  /** The menu's entries when there is a choice to make; otherwise the box offers a new search. */
  menu: { index: number; label: string }[] | null;
}

/** What the TV box says for the listed displays and the selected one. */
export function tvBoxText(monitors: readonly MonitorInfo[], selected: number | null): TvBoxText {
  const chosen = monitors.find((m) => m.index === selected);
  const several = monitors.length > 1;
  const name = chosen === undefined ? '…' : chosen.primary ? t('home.tvWindow') : monitorLabel(chosen);
  return {
    title: several ? t('home.tv') : t('home.tvTitle', { name }),
    line: monitors.some((m) => !m.primary) ? t('home.tvAuto') : t('home.tvNone'),
    menu: several
      ? monitors.map((m) => ({
          index: m.index,
          label: `${m.primary ? t('home.thisScreen') : monitorLabel(m)} (${m.width}×${m.height})`,
        }))
      : null,
  };
}
