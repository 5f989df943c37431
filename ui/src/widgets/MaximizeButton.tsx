import { useEffect, useState } from 'react';
import { isMaximized, onResized, toggleMaximize } from '../bridge';
import { t } from '../i18n';
import { IconMaximize, IconRestore } from './icons';

/** The window buttons of macOS are drawn over the page; only there does the page offer its own maximise button. */
const isMac = () => /mac/i.test(navigator.userAgent);

/** The top bars' maximise / restore button; it follows the window's state, however it changed. */
export function MaximizeButton() {
  const mac = isMac();
  const [maximized, setMaximized] = useState(false);

  useEffect(() => {
    if (!mac) return;
    let gone = false;
    const ask = () => {
      isMaximized().then(
        (value) => {
          if (!gone) setMaximized(value === true);
        },
        () => {},
      );
    };
    ask();
    const off = onResized(ask);
    return () => {
      gone = true;
      off();
    };
  }, [mac]);

  if (!mac) return null;
  const label = t(maximized ? 'win.restore' : 'win.maximize');
  return (
    <button
      type="button"
      className="icon-btn"
      aria-label={label}
      title={label}
      data-testid="maximize"
      onClick={() => {
        toggleMaximize().catch(() => {});
      }}
    >
      {maximized ? <IconRestore /> : <IconMaximize />}
    </button>
  );
}
