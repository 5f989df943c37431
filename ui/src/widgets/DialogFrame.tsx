import { useEffect, useId, type ReactNode } from 'react';
import { t } from '../i18n';
import { IconClose } from './icons';
import './dialog.css';

export interface DialogFrameProps {
  /** The heading; the dialog is announced by it. */
  title: ReactNode;
  /** A muted line under the heading. */
  subtitle?: ReactNode;
  /** Drawn before the heading block in the head (the credits' logo mark). */
  leading?: ReactNode;
  /** Extra class of the heading (the credits show the product name in its own face). */
  titleClassName?: string;
  /** Extra class of the panel (its width, its own parts). */
  className?: string;
  /** Buttons at the right of the footer; no footer without them. */
  footer?: ReactNode;
  /** Escape closes the dialog; off unless a dialog asks for it. */
  closeOnEscape?: boolean;
  onClose: () => void;
  children?: ReactNode;
}

/**
 * The one frame of every dialog: a dimmed backdrop that closes on a press on
 * itself, a modal panel labelled by its heading, a close cross and the footer.
 */
export function DialogFrame({
  title,
  subtitle,
  leading,
  titleClassName,
  className,
  footer,
  closeOnEscape = false,
  onClose,
  children,
}: DialogFrameProps) {
  const titleId = useId();

  useEffect(() => {
    if (!closeOnEscape) return;
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape') onClose();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [closeOnEscape, onClose]);

  return (
    <div
      className="backdrop"
      onMouseDown={(e) => {
        if (e.target === e.currentTarget) onClose();
      }}
    >
      <div className={className ? `dialog card ${className}` : 'dialog card'} role="dialog" aria-modal="true" aria-labelledby={titleId}>
        <div className="dialog-head">
          <div className="dialog-title">
            {leading}
            <div className="dialog-title-text">
              <h2 id={titleId} className={titleClassName}>
                {title}
              </h2>
              {subtitle != null && <p className="muted">{subtitle}</p>}
            </div>
          </div>
          <button type="button" className="icon-btn" aria-label={t('common.close')} title={t('common.close')} onClick={onClose}>
            <IconClose />
          </button>
        </div>
        {children}
        {footer != null && <div className="dialog-footer">{footer}</div>}
      </div>
    </div>
  );
}
