import { useEffect, useMemo, useSyncExternalStore } from 'react';
import { emit, listen, type Unlisten } from '../bridge';
import { t } from '../i18n';
import { levelById } from '../session/levels';
import { decodePicture } from '../picture/decodePicture';
import { createTvStage } from './tvStage';
import { readTvShow, TV_READY, TV_SHOW } from './tvShow';
import { useFullscreenToggle } from './useFullscreenToggle';
import { useIdle } from './useIdle';
import '../picture/picture.css';
import './tv.css';

/** The pointer hides after resting this long over the model's screen. */
export const IDLE_MS = 2000;

/**
 * What the model sees: the photo the control window sends, fitted whole on
 * black, each new one fading in over the one before, with the new-photo badge
 * and the level when the operator shows it.
 */
export function TvView() {
  const stage = useMemo(() => createTvStage(decodePicture), []);
  const { current, previous, badge } = useSyncExternalStore(stage.subscribe, stage.state, stage.state);
  const idle = useIdle(IDLE_MS);
  const toggleFullscreen = useFullscreenToggle();

  useEffect(() => {
    let stopped = false;
    let unlisten: Unlisten | undefined;
    listen<unknown>(TV_SHOW, (e) => stage.receive(readTvShow(e.payload)))
      .then((off) => {
        if (stopped) return off();
        unlisten = off;
        // Only now can the control window's answer reach us.
        emit(TV_READY).catch(() => {});
      })
      .catch(() => {});
    return () => {
      stopped = true;
      unlisten?.();
      stage.stop();
    };
  }, [stage]);

  const level = current ? levelById(current.level) : undefined;
  return (
    <div className={idle ? 'tv-stage idle' : 'tv-stage'} data-screen="tv" onDoubleClick={toggleFullscreen}>
      {[previous, current].map(
        (p) =>
          p && (
            <img
              key={p.id}
              className="tv-picture picture-fit picture-layer"
              src={p.src}
              alt=""
              draggable={false}
              onAnimationEnd={() => stage.fadeEnded(p.id)}
            />
          ),
      )}
      {!current && (
        <div className="tv-wait">
          <div className="spinner" />
          <p>{t('tv.waitFirst')}</p>
        </div>
      )}
      {current && badge && (
        <div className="tv-badge">
          <span className="tv-badge-dot" /> {t('tv.newPhoto')}
        </div>
      )}
      {level && (
        <div className="tv-level" data-level={level.id} style={{ background: level.color, color: level.ink }}>
          {t(level.labelKey)}
        </div>
      )}
    </div>
  );
}
