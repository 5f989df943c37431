import { useCallback, useEffect, useRef, useState } from 'react';
import { Brand } from '../brand/Brand';
import { openDialog } from '../bridge';
import { useMounted } from '../hooks/useMounted';
import { t } from '../i18n';
import { api } from '../session/api';
import { formatError } from '../session/formatError';
import type { PhotoFeed } from '../session/photoFeed';
import type { MonitorInfo, OpenResult } from '../session/types';
import { readLastFolder, readUseTv, writeUseTv } from '../settings/storage';
import { MaximizeButton } from '../widgets/MaximizeButton';
import { IconHeart, IconPalette, IconPlay } from '../widgets/icons';
import { useAppliedTheme } from '../theme/themes';
import { LanguagePill } from './home/LanguagePill';
import { startSession, type StartTarget } from './home/startSession';
import { TvBox } from './home/TvBox';
import { defaultMonitor } from './home/tvBox';
import './home/home.css';

export interface HomeScreenProps {
  /** `feed` holds the photos announced since the folder began opening, and listens on: the session's. */
  onOpened: (result: OpenResult, target: StartTarget, withTv: boolean, feed: PhotoFeed) => void;
  onTheme: () => void;
  onCredits: () => void;
}

const STEPS = ['home.step1', 'home.step2', 'home.step3'] as const;

/** The first screen: the session folder, the model's screen, then a live shoot or a review. */
export function HomeScreen({ onOpened, onTheme, onCredits }: HomeScreenProps) {
  const theme = useAppliedTheme();
  const [folder, setFolder] = useState(readLastFolder);
  const [useTv, setUseTv] = useState(readUseTv);
  const [monitors, setMonitors] = useState<MonitorInfo[]>([]);
  const [selected, setSelected] = useState<number | null>(null);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);

  // A start runs once at a time, even for two clicks before the next render.
  const starting = useRef(false);
  const isMounted = useMounted();
  // Only the latest search may set the displays.
  const searchRun = useRef(0);

  const search = useCallback(() => {
    const run = ++searchRun.current;
    api.listMonitors().then(
      (list) => {
        if (!isMounted() || run !== searchRun.current) return;
        const rows = Array.isArray(list) ? list : [];
        setMonitors(rows);
        setSelected(defaultMonitor(rows));
      },
      () => {
        if (isMounted() && run === searchRun.current) setMonitors([]);
      },
    );
  }, [isMounted]);

  useEffect(() => {
    search();
  }, [search]);

  const chooseFolder = async () => {
    try {
      const chosen = await openDialog({
        directory: true,
        defaultPath: folder === '' ? undefined : folder,
        title: t('home.folderDialog'),
      });
      if (!isMounted() || typeof chosen !== 'string') return;
      setFolder(chosen);
      setError(null);
    } catch (e) {
      if (isMounted()) setError(formatError(e));
    }
  };

  const changeUseTv = (on: boolean) => {
    setUseTv(on);
    writeUseTv(on);
  };

  const start = async (target: StartTarget) => {
    if (starting.current) return;
    if (folder === '') {
      setError(t('home.needFolder'));
      return;
    }
    starting.current = true;
    setBusy(true);
    setError(null);
    const outcome = await startSession({ folder, target, useTv, monitor: selected });
    starting.current = false;
    if (outcome.ok) {
      onOpened(outcome.result, target, outcome.withTv, outcome.feed);
    } else if (isMounted()) {
      setError(outcome.message);
    }
    if (isMounted()) setBusy(false);
  };

  return (
    <div className="shell home" data-screen="home">
      <header className="topbar" data-drag-region="">
        <Brand />
        <div className="topbar-actions">
          <LanguagePill />
          <button type="button" className="pill" onClick={onTheme} data-testid="theme-pill">
            <IconPalette /> {t('common.theme', { name: theme.name })}
          </button>
          <MaximizeButton />
        </div>
      </header>

      <main className="home-main">
        <div className="home-grid">
          <section className="home-intro">
            <h1 className="home-title">
              {t('home.title1')}
              <br />
              {t('home.title2')}
            </h1>
            <p className="home-lead">{t('home.lead')}</p>
            <ol className="home-steps">
              {STEPS.map((key, i) => (
                <li key={key}>
                  <span className="home-step-disc" aria-hidden="true">
                    {i + 1}
                  </span>
                  <span>{t(key)}</span>
                </li>
              ))}
            </ol>
          </section>

          <section className="card home-card">
            <div className="home-field">
              <label htmlFor="dossier" className="home-label">
                {t('home.folder')}
              </label>
              <div className="home-folder-row">
                <input
                  id="dossier"
                  type="text"
                  value={folder}
                  placeholder={t('home.folderPlaceholder')}
                  spellCheck={false}
                  autoComplete="off"
                  onChange={(e) => setFolder(e.target.value)}
                />
                <button type="button" className="btn" onClick={chooseFolder} data-testid="choose-folder">
                  {t('common.choose')}
                </button>
              </div>
              <small>{t('home.folderHelp')}</small>
            </div>

            <div className="home-switch-row">
              <div className="home-switch-text">
                <strong id="home-use-tv">{t('home.useTv')}</strong>
                <small id="home-use-tv-help">{t('home.useTvHelp')}</small>
              </div>
              <button
                type="button"
                role="switch"
                className="switch"
                aria-checked={useTv}
                aria-labelledby="home-use-tv"
                aria-describedby="home-use-tv-help"
                onClick={() => changeUseTv(!useTv)}
                data-testid="use-tv"
              />
            </div>

            {useTv && <TvBox monitors={monitors} selected={selected} onSelect={setSelected} onSearch={search} />}

            {error !== null && (
              <div className="alert-error" role="alert">
                {error}
              </div>
            )}

            <button
              type="button"
              className="btn-start"
              disabled={busy}
              onClick={() => start('pilot')}
              data-testid="start"
            >
              <IconPlay /> {t('home.start')}
            </button>
            <button
              type="button"
              className="btn btn-wide home-review"
              disabled={busy}
              onClick={() => start('selection')}
              data-testid="review"
            >
              {t('home.review')}
            </button>
          </section>
        </div>
        {/* Inside the scrolling area: it follows the content when the window is short. */}
        <footer className="footer">
          <button type="button" className="link link-small" onClick={onCredits}>
            <IconHeart /> {t('common.credits')}
          </button>
        </footer>
      </main>
    </div>
  );
}
