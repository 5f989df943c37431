import { useEffect, useRef } from 'react';
import { useLanguage } from '../i18n';
import { TvView } from '../tv/TvView';
import { MainShell } from './MainShell';
import { isTvAddress } from './route';

/** The page's root: the TV view for "#/tv", the control window's shell otherwise. */
export function AppRoot() {
  const lang = useLanguage();
  const root = useRef<HTMLDivElement>(null);
  // Marks the first render for automation, which waits for it.
  useEffect(() => {
    root.current?.setAttribute('data-ready', 'true');
  }, []);
  return (
    <div className="app-root" ref={root} data-lang={lang}>
      {isTvAddress() ? <TvView /> : <MainShell />}
    </div>
  );
}
