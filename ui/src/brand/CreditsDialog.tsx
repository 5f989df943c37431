import { useEffect, useState, type ReactNode } from 'react';
import { appVersion, openUrl } from '../bridge';
import { t } from '../i18n';
import { DialogFrame } from '../widgets/DialogFrame';
import { IconCheck, IconHeart, IconLock } from '../widgets/icons';
import { LogoMark } from './LogoMark';
import './credits.css';

/** The maker's web site, shown without its scheme. */
export const MAKER_URL = 'https://morrowfell.lu';
const MAKER_SHOWN = MAKER_URL.replace(/^https?:\/\//, '');

/** The privacy notes, in the order they are shown: each has a title (.t) and a text (.d). */
export const PRIVACY_ITEMS = ([1, 2, 3, 4, 5, 6, 7, 8] as const).map((n) => ({
  title: `priv.${n}.t` as const,
  text: `priv.${n}.d` as const,
}));

type Tab = 'credits' | 'privacy';

/** The application's version, asked anew at each opening; null while unknown or when the request fails. */
function useAppVersion(): string | null {
  const [version, setVersion] = useState<string | null>(null);
  useEffect(() => {
    let live = true;
    appVersion().then(
      (v) => {
        if (live && typeof v === 'string' && v !== '') setVersion(v);
      },
      () => {},
    );
    return () => {
      live = false;
    };
  }, []);
  return version;
}

function CreditsTab() {
  const [before, after = ''] = t('credits.made').split('{site}');
  const openMaker = () => {
    // Nothing to tell the operator when the browser cannot be started.
    openUrl(MAKER_URL).catch(() => {});
  };
  return (
    <div className="credits-tab">
      <div className="credits-thanks">
        <small>{t('credits.thanksTitle')}</small>
        <p className="credits-thanks-line">
          <span className="credits-heart">
            <IconHeart size={20} />
          </span>
          <span>{t('credits.thanks')}</span>
        </p>
      </div>
      <div className="credits-lines">
        <p>
          {before}
          <a
            className="credits-site"
            href={MAKER_URL}
            onClick={(e) => {
              e.preventDefault();
              openMaker();
            }}
          >
            {MAKER_SHOWN}
          </a>
          {after}
        </p>
        <p className="credits-tech">{t('credits.tech')}</p>
      </div>
    </div>
  );
}

function PrivacyTab() {
  return (
    <div className="privacy-tab">
      <p className="privacy-intro">{t('priv.intro')}</p>
      <ul className="privacy-list">
        {PRIVACY_ITEMS.map((item) => (
          <li key={item.title} className="privacy-item">
            <span className="privacy-check">
              <IconCheck size={14} />
            </span>
            <span>
              <strong>{t(item.title)}</strong>
              <span className="privacy-text">{t(item.text)}</span>
            </span>
          </li>
        ))}
      </ul>
    </div>
  );
}

/** The credits with the privacy notes; Escape closes it. */
export function CreditsDialog({ onClose }: { onClose: () => void }) {
  const [tab, setTab] = useState<Tab>('credits');
  const version = useAppVersion();
  const subtitle = version ? `${t('app.tagline')} · ${t('credits.version', { v: version })}` : t('app.tagline');
  const tabButton = (id: Tab, icon: ReactNode, label: string) => (
    <button
      type="button"
      role="tab"
      id={`credits-tab-${id}`}
      className="tab"
      aria-selected={tab === id}
      aria-controls="credits-panel"
      onClick={() => setTab(id)}
    >
      {icon} {label}
    </button>
  );

  return (
    <DialogFrame
      title="Morrowfell"
      titleClassName="product-name"
      subtitle={subtitle}
      leading={<LogoMark size={56} look />}
      className="credits-dialog"
      closeOnEscape
      onClose={onClose}
      footer={
        <button type="button" className="btn btn-accent" onClick={onClose}>
          {t('common.close')}
        </button>
      }
    >
      <div className="tabs credits-tabs" role="tablist">
        {tabButton('credits', <IconHeart />, t('credits.title'))}
        {tabButton('privacy', <IconLock />, t('priv.tab'))}
      </div>
      <div id="credits-panel" className="credits-panel" role="tabpanel" aria-labelledby={`credits-tab-${tab}`}>
        {tab === 'credits' ? <CreditsTab /> : <PrivacyTab />}
      </div>
    </DialogFrame>
  );
}
