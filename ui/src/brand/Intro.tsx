import { useEffect, useRef, useState } from 'react';
import { t } from '../i18n';
import { useReducedMotion } from '../theme/reducedMotion';
import { LogoMark } from './LogoMark';
import { Wordmark } from './Wordmark';
import './intro.css';

/** How long the intro stays, with and without reduced motion, and how long it takes to leave. */
export const INTRO_MS = 2300;
export const INTRO_REDUCED_MS = 300;
export const INTRO_LEAVE_MS = 450;

/**
 * The opening over the whole control window. It leaves once: after its time,
 * at the first click on it or at the first key pressed anywhere; onDone
 * follows when it has faded out.
 */
export function Intro({ onDone }: { onDone: () => void }) {
  const reduced = useReducedMotion();
  const [leaving, setLeaving] = useState(false);
  const done = useRef(onDone);
  const stay = useRef(reduced ? INTRO_REDUCED_MS : INTRO_MS);

  useEffect(() => {
    done.current = onDone;
  }, [onDone]);

  useEffect(() => {
    const leave = () => setLeaving(true);
    const timer = setTimeout(leave, stay.current);
    window.addEventListener('keydown', leave, true);
    return () => {
      clearTimeout(timer);
      window.removeEventListener('keydown', leave, true);
    };
  }, []);

  useEffect(() => {
    if (!leaving) return;
    const timer = setTimeout(() => done.current(), INTRO_LEAVE_MS);
    return () => clearTimeout(timer);
  }, [leaving]);

  const leave = () => setLeaving(true);
  return (
    <div
      className="intro"
      data-testid="intro"
      data-drag-region=""
      data-leaving={leaving ? '' : undefined}
      onMouseDown={leave}
      onClick={leave}
    >
      <LogoMark size={150} animated={false} look />
      <Wordmark size={34} />
      <p className="intro-tagline">{t('app.tagline')}</p>
    </div>
  );
}
