import { StrictMode } from 'react';
import { flushSync } from 'react-dom';
import { createRoot } from 'react-dom/client';
import './styles/fonts';
import './styles/app.css';
import { startPage } from './start';
import { AppRoot } from './shell/AppRoot';

startPage();

// Drawn before the page's first frame rather than in a later task: the first
// frame then already shows the page (the intro, or the TV's black), and the
// next one is not left waiting behind an empty one.
const root = createRoot(document.getElementById('root')!);
flushSync(() =>
  root.render(
    <StrictMode>
      <AppRoot />
    </StrictMode>,
  ),
);
