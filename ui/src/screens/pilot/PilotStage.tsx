import { useState } from 'react';
import { t } from '../../i18n';
import { photoSrc } from '../../session/helpers';
import type { Photo } from '../../session/types';
import '../../picture/picture.css';

interface StageProps {
  /** The photo whose picture is up; null while there is none yet. */
  shown: Photo | null;
  /** False when the shown photo's picture could not be loaded. */
  drawn: boolean;
  /** The session has photos: without any, the stage waits for the first. */
  hasPhotos: boolean;
  isLatest: boolean;
}

/** The shown photo, fitted whole, with its caption; or the wait for the first photo. */
export function PilotStage({ shown, drawn, hasPhotos, isLatest }: StageProps) {
  if (!hasPhotos) {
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
      {shown && (
        <>
          <StagePicture src={photoSrc(shown.path)} drawn={drawn} />
          <p className="stage-caption">
            <span className="stage-caption-name">{shown.name}</span>
            {isLatest && <span className="stage-caption-latest"> · {t('pilot.latest')}</span>}
          </p>
        </>
      )}
    </div>
  );
}

/**
 * The shown photo's picture, decoded before it comes here: it fades in over
 * the one before, which goes when the fade ends. A photo that cannot be read
 * (deleted since it was announced) leaves the stage empty, with no
 * broken-image sign.
 */
function StagePicture({ src, drawn }: { src: string; drawn: boolean }) {
  const [current, setCurrent] = useState(src);
  const [under, setUnder] = useState<string | null>(null);
  const [currentDrawn, setCurrentDrawn] = useState(drawn);

  if (current !== src) {
    setUnder(drawn && currentDrawn ? current : null);
    setCurrent(src);
    setCurrentDrawn(drawn);
  }

  return (
    <>
      {under !== null && <img className="stage-photo picture-fit" src={under} alt="" draggable={false} />}
      <img
        key={current}
        className={`stage-photo picture-fit picture-layer stage-photo-top ${drawn ? 'shown' : 'broken'}`}
        src={current}
        alt=""
        draggable={false}
        data-testid="stage-photo"
        onAnimationEnd={() => setUnder(null)}
      />
    </>
  );
}
