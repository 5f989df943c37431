import { useState } from 'react';
import { CreditsDialog } from '../brand/CreditsDialog';
import { CursorGlow } from '../brand/CursorGlow';
import { Intro } from '../brand/Intro';
import { HomeScreen, type HomeScreenProps } from '../screens/HomeScreen';
import { PilotScreen } from '../screens/PilotScreen';
import { SelectionScreen } from '../screens/SelectionScreen';
import { prefetchFirstScreen } from '../screens/selection/firstScreen';
import type { PhotoFeed } from '../session/photoFeed';
import { useSession } from '../session/useSession';
import type { OpenResult } from '../session/types';
import { ThemeDialog } from '../theme/ThemeDialog';
import type { ScreenId } from './screens';

/** The control window: its screens, dialogs and intro. */
export function MainShell() {
  const [screen, setScreen] = useState<ScreenId>('home');
  // The open result with the feed of the photos announced since it began opening.
  const [opened, setOpened] = useState<{ result: OpenResult; feed: PhotoFeed } | null>(null);
  const [withTv, setWithTv] = useState(true);
  const [themeOpen, setThemeOpen] = useState(false);
  const [creditsOpen, setCreditsOpen] = useState(false);
  const [introShown, setIntroShown] = useState(true);
  const seance = useSession(opened?.result ?? null, opened?.feed);

  const onOpened: HomeScreenProps['onOpened'] = (result, target, tv, feed) => {
    // The grid's first thumbnails are on their way while it is drawn.
    if (target === 'selection') prefetchFirstScreen(result.photos ?? []);
    setOpened({ result, feed });
    setWithTv(tv);
    setScreen(target);
  };

  let body;
  if (screen === 'home' || !seance) {
    body = <HomeScreen onOpened={onOpened} onTheme={() => setThemeOpen(true)} onCredits={() => setCreditsOpen(true)} />;
  } else if (screen === 'pilot') {
    body = <PilotScreen seance={seance} withTv={withTv} onFinish={() => setScreen('selection')} />;
  } else {
    body = <SelectionScreen seance={seance} onHome={() => setScreen('home')} onTheme={() => setThemeOpen(true)} />;
  }

  return (
    <>
      {!(screen === 'pilot' && seance) && <CursorGlow />}
      {body}
      {themeOpen && <ThemeDialog onClose={() => setThemeOpen(false)} />}
      {creditsOpen && <CreditsDialog onClose={() => setCreditsOpen(false)} />}
      {introShown && <Intro onDone={() => setIntroShown(false)} />}
    </>
  );
}
