import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import './styles/fonts.css';

createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <div data-ready="true">Morrowfell</div>
  </StrictMode>,
);
