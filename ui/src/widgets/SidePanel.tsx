import type { FocusEventHandler, ReactNode } from 'react';
import { formatError } from '../session/formatError';
import './sidePanel.css';

interface SidePanelProps {
  /** The screen's own classes: of the column (its width, border) and of the part that scrolls (spacing). */
  className: string;
  panelClassName: string;
  /** A failed save's message; null when there is none. */
  saveError: string | null;
  onFocus?: FocusEventHandler<HTMLDivElement>;
  children: ReactNode;
}

/**
 * A screen's side panel: its contents scroll, and under them a failed save
 * stays in sight, however far they scroll.
 */
export function SidePanel(p: SidePanelProps) {
  return (
    <aside className={`side ${p.className}`}>
      <div className={`side-panel ${p.panelClassName}`} onFocus={p.onFocus}>
        {p.children}
      </div>
      {p.saveError !== null && (
        <div className="side-alert">
          <p className="alert-error" role="alert">
            {formatError(p.saveError)}
          </p>
        </div>
      )}
    </aside>
  );
}
