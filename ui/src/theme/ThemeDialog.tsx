import { useState, type CSSProperties } from 'react';
import { t } from '../i18n';
import { DialogFrame } from '../widgets/DialogFrame';
import { IconCheck } from '../widgets/icons';
import { THEMES, applyTheme, readStoredTheme, type Theme } from './themes';
import './theme.css';

function ThemeCard({ theme, selected, onPick }: { theme: Theme; selected: boolean; onPick: () => void }) {
  const cardStyle: CSSProperties = {
    background: theme.bg,
    border: selected ? `4px solid ${theme.a}` : theme.b,
    boxShadow: selected ? theme.s : 'none',
  };
  return (
    <button
      type="button"
      className="theme-card"
      aria-pressed={selected}
      data-theme-id={theme.id}
      style={cardStyle}
      onClick={onPick}
    >
      <span className="theme-preview" style={{ background: theme.p, border: theme.b, borderRadius: theme.r }}>
        <span className="theme-bar" style={{ background: theme.t, width: '60%', height: 10 }} />
        <span className="theme-bar" style={{ background: theme.m, width: '40%', height: 8 }} />
        <span className="theme-chip" style={{ background: theme.a, color: theme.o }}>
          {t('themes.sample')}
        </span>
      </span>
      <span className="theme-caption">
        <span className="theme-text">
          <span className="theme-name" style={{ color: theme.t }}>
            {theme.name}
          </span>
          <span className="theme-group" style={{ color: theme.m }}>
            {t(`themes.group.${theme.group}`)}
          </span>
        </span>
        {selected && (
          <span className="theme-badge" style={{ background: theme.a, color: theme.o }}>
            <IconCheck size={14} />
          </span>
        )}
      </span>
    </button>
  );
}

/** The theme chooser: each click applies and remembers the theme at once; there is no cancel. */
export function ThemeDialog({ onClose }: { onClose: () => void }) {
  const [selected, setSelected] = useState(readStoredTheme);
  return (
    <DialogFrame
      title={t('themes.title')}
      subtitle={t('themes.intro')}
      className="theme-dialog"
      onClose={onClose}
      footer={
        <button type="button" className="btn btn-accent" onClick={onClose}>
          {t('common.ok')}
        </button>
      }
    >
      <div className="theme-grid">
        {THEMES.map((theme) => (
          <ThemeCard
            key={theme.id}
            theme={theme}
            selected={theme.id === selected}
            onPick={() => setSelected(applyTheme(theme.id).id)}
          />
        ))}
      </div>
    </DialogFrame>
  );
}
