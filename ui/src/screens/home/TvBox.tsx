import { t } from '../../i18n';
import type { MonitorInfo } from '../../session/types';
import { IconTv } from '../../widgets/icons';
import { tvBoxText } from './tvBox';

export interface TvBoxProps {
  monitors: readonly MonitorInfo[];
  selected: number | null;
  onSelect: (index: number) => void;
  onSearch: () => void;
}

/** Which display the model's view opens on: a menu when there is a choice, else a new search. */
export function TvBox({ monitors, selected, onSelect, onSearch }: TvBoxProps) {
  const text = tvBoxText(monitors, selected);
  return (
    <div className="tv-box" data-testid="tv-box">
      <div className="tv-box-head">
        <IconTv className="tv-box-icon" />
        <div className="tv-box-text">
          <strong>{text.title}</strong>
          <small>{text.line}</small>
        </div>
        {!text.menu && (
          <button type="button" className="link link-small tv-box-search" onClick={onSearch}>
            {t('home.search')}
          </button>
        )}
      </div>
      {text.menu && (
        <select
          className="tv-box-menu"
          aria-label={t('home.chooseScreen')}
          value={selected ?? ''}
          onChange={(e) => onSelect(Number(e.target.value))}
        >
          {text.menu.map((entry) => (
            <option key={entry.index} value={entry.index}>
              {entry.label}
            </option>
          ))}
        </select>
      )}
    </div>
  );
}
