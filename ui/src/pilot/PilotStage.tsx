import { useState } from 'react';
import { t } from '../i18n';
import { photoSrc } from '../session/helpers';
import type { Photo } from '../session/types';

interface StageProps {
  shown: Photo | null;
  isLatest: boolean;
}

/** The shown photo, fitted whole, with its caption; or the wait for the first photo. */
export function PilotStage({ shown, isLatest }: StageProps) {
  if (!shown) {
    return (
      <div className="stage stage-waiting" data-testid="stage">
        <div className="spinner" aria-hidden="true" />
        <p className="stage-wait-title">{t('pilot.waitFirst')}</p>
        <p className="stage-wait-help">{t('pilot.waitHelp')}</p>
      </div>
    );
  }
  return (
    <div className="stage" data-testid="stage">
      <StagePicture photo={shown} />
      <p className="stage-caption">
        <span className="stage-caption-name">{shown.name}</span>
        {isLatest && <span className="stage-caption-latest"> · {t('pilot.latest')}</span>}
      </p>
    </div>
  );
}

/**
 * A photo overtaken by a newer one before it loaded stops loading: during a
 * burst the stage then spends its time on the photo it will show.
 */
function letGoWhenOvertaken(img: HTMLImageElement | null) {
  return () => {
    if (img && !img.complete) img.removeAttribute('src');
  };
}

/**
 * The picture of the shown photo. The previous one stays until the new one is
 * decoded, so the stage never flashes empty while a large file loads; the new
 * one then fades in. A photo that cannot be read (deleted since it was
 * announced) leaves the stage empty, with no broken-image sign.
 */
function StagePicture({ photo }: { photo: Photo }) {
  const src = photoSrc(photo.path);
  const [current, setCurrent] = useState(src);
  const [under, setUnder] = useState<string | null>(null);
  const [state, setState] = useState<'loading' | 'shown' | 'broken'>('loading');

  if (current !== src) {
    setUnder(state === 'shown' ? current : under);
    setCurrent(src);
    setState('loading');
  }

  const settle = (next: 'shown' | 'broken') => {
    setState(next);
    setUnder(null);
  };

  return (
    <>
      {under !== null && <img className="stage-photo" src={under} alt="" draggable={false} />}
      <img
        key={current}
        className={`stage-photo stage-photo-top ${state}`}
        src={current}
        alt=""
        draggable={false}
        data-testid="stage-photo"
        ref={letGoWhenOvertaken}
        onLoad={(e) => {
          const img = e.currentTarget;
          // Shown once decoded, so the fade is not spent waiting for the decoder.
          const decoded = typeof img.decode === 'function' ? img.decode() : Promise.resolve();
          decoded.then(
            () => {
              if (img.isConnected) settle('shown');
            },
            () => {
              if (img.isConnected) settle('broken');
            },
          );
        }}
        onError={() => settle('broken')}
      />
    </>
  );
}
