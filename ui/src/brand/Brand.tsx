import { LogoMark } from './LogoMark';
import './brand.css';
import { Wordmark } from './Wordmark';

/** The logo mark beside the wordmark: one drag region that drags the window as a whole. */
export function Brand() {
  return (
    <div className="brand" data-drag-region="" role="img" aria-label="Morrowfell">
      <LogoMark size={34} look />
      <Wordmark size={19} />
    </div>
  );
}
