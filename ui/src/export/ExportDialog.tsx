import { useEffect, useId, useMemo, useRef, useState } from 'react';
import { openDialog, saveDialog } from '../bridge';
import { useMounted } from '../hooks/useMounted';
import { LANGUAGES, getLanguage, t, tPlural } from '../i18n';
import { DialogFrame } from '../widgets/DialogFrame';
import { api } from '../session/api';
import { formatError } from '../session/formatError';
import { folderName, pathIn } from '../session/helpers';
import { buildItems } from '../session/items';
import { LEVELS } from '../session/levels';
import type { ExportResult, ScanResult } from '../session/types';
import type { SessionModel } from '../session/useSession';
import {
  LIGHTROOM_LANGS,
  readLastRawFolder,
  readLightroomLang,
  writeLastRawFolder,
  writeLightroomLang,
  type LightroomLang,
} from '../settings/storage';
import { IconCheck, IconSend } from '../widgets/icons';
import { csvText } from './csvText';
import { countWithLevel, exportList } from './exportList';
import { LIGHTROOM_LABELS } from './lightroomLabels';
import './ExportDialog.css';

export interface ExportDialogProps {
  seance: Pick<SessionModel, 'folder' | 'photos' | 'marks'>;
  onClose: () => void;
}

/** How many missing names the scan line spells out. */
const MISSING_SHOWN = 4;

const LIGHTROOM_LANGUAGES = LANGUAGES.filter((l) => (LIGHTROOM_LANGS as readonly string[]).includes(l.id));

function scanLine(scan: ScanResult, total: number): string {
  let line = tPlural('exp.found', scan.found, { total });
  if (scan.extensions.length > 0) line += ` (${scan.extensions.join(', ')})`;
  if (scan.missing.length > 0) {
    const list = scan.missing.slice(0, MISSING_SHOWN).join(', ') + (scan.missing.length > MISSING_SHOWN ? '…' : '');
    line += ` · ${t('exp.missing', { list })}`;
  }
  return line;
}

/**
 * Hands the selection on: ratings, colour labels and captions as XMP sidecars
 * next to the RAW files, and on request the CSV list. Everything it shows is
 * what the native side answered; nothing counts as sent before that.
 */
export function ExportDialog({ seance, onClose }: ExportDialogProps) {
  const [rawFolder, setRawFolder] = useState(readLastRawFolder);
  const [scan, setScan] = useState<ScanResult | null>(null);
  const [includeNon, setIncludeNon] = useState(true);
  const [csv, setCsv] = useState(false);
  const [lrLang, setLrLang] = useState<LightroomLang>(() => readLightroomLang(getLanguage()));
  const [sending, setSending] = useState(false);
  const [result, setResult] = useState<ExportResult | null>(null);
  const [error, setError] = useState<string | null>(null);
  const ids = useId();

  // Answers that arrive after the dialog closed are not shown anywhere.
  const isOpen = useMounted();
  const busy = useRef(false);

  // A message that appears below the fold of a low window is brought into view.
  const message = useRef<HTMLDivElement>(null);
  useEffect(() => {
    message.current?.scrollIntoView?.({ block: 'nearest' });
  }, [error, result]);

  // eslint-disable-next-line react-hooks/exhaustive-deps -- announced photos grow the same list: its length is what changed
  const items = useMemo(() => buildItems(seance.photos, seance.marks), [seance.photos, seance.photos.length, seance.marks]);
  const toSend = useMemo(() => exportList(items, includeNon), [items, includeNon]);

  // The last answer to arrive is shown, whichever scan it belongs to.
  const rescan = (folder: string, withNon: boolean) => {
    setScan(null);
    setResult(null);
    if (folder === '') return;
    const names = exportList(items, withNon).map((item) => item.name);
    api.scanRaw(folder, names).then(
      (answer) => isOpen() && setScan(answer),
      (e) => isOpen() && setError(formatError(e)),
    );
  };

  useEffect(() => {
    // Only on opening: later scans follow the operator's own changes.
    // eslint-disable-next-line react-hooks/set-state-in-effect -- the scan of the folder remembered from last time starts with the dialog
    rescan(rawFolder, includeNon);
    // eslint-disable-next-line react-hooks/exhaustive-deps -- see above: once
  }, []);

  const chooseFolder = async () => {
    let chosen: string | null;
    try {
      chosen = await openDialog({ directory: true, title: t('exp.rawDialog'), ...(rawFolder ? { defaultPath: rawFolder } : {}) });
    } catch (e) {
      if (isOpen()) setError(formatError(e));
      return;
    }
    if (chosen === null || !isOpen()) return;
    writeLastRawFolder(chosen);
    setRawFolder(chosen);
    setError(null);
    rescan(chosen, includeNon);
  };

  const toggleNon = (on: boolean) => {
    setIncludeNon(on);
    rescan(rawFolder, on);
  };

  const send = async () => {
    if (busy.current) return;
    busy.current = true;
    setSending(true);
    setError(null);
    try {
      if (rawFolder !== '') {
        writeLightroomLang(lrLang);
        const answer = await api.exportLightroom(rawFolder, toSend, includeNon, LIGHTROOM_LABELS[lrLang]);
        if (isOpen()) setResult(answer);
      }
      if (csv) {
        const dest = await saveDialog({
          title: t('exp.csvDialog'),
          // Offered in the session folder, beside the photos it lists.
          defaultPath: pathIn(seance.folder, `${folderName(seance.folder)}-${t('exp.csvFile')}.csv`),
          filters: [{ name: 'CSV', extensions: ['csv'] }],
        });
        if (dest !== null) await api.saveCsv(dest, items, csvText());
      }
    } catch (e) {
      if (isOpen()) setError(formatError(e));
    } finally {
      busy.current = false;
      if (isOpen()) setSending(false);
    }
  };

  const canSend = !sending && items.length > 0 && (rawFolder !== '' || csv);
  const levels = LEVELS.filter((level) => includeNon || level.id !== 'non');

  return (
    <DialogFrame
      title={t('exp.title')}
      subtitle={t('exp.intro')}
      className="export-dialog"
      onClose={onClose}
      footer={
        <>
          <button type="button" className="btn" onClick={onClose}>
            {t(result ? 'common.close' : 'common.cancel')}
          </button>
          <button type="button" className="btn btn-accent" disabled={!canSend} onClick={send}>
            <IconSend /> {t(sending ? 'exp.sending' : 'exp.send')}
          </button>
        </>
      }
    >
      {items.length === 0 ? (
        <div className="alert-note" role="alert">
          {t('exp.nothing')}
        </div>
      ) : (
        <>
          <div className="export-raw">
            <label htmlFor={`${ids}-raw`}>{t('exp.raw')}</label>
            <div className="export-raw-row">
              <input
                id={`${ids}-raw`}
                type="text"
                readOnly
                value={rawFolder}
                placeholder={t('home.folderPlaceholder')}
                title={rawFolder}
              />
              <button type="button" className="btn" onClick={chooseFolder}>
                {t('common.choose')}
              </button>
            </div>
            {scan && (
              <p className={scan.missing.length > 0 ? 'export-scan line-warn' : 'export-scan line-ok'}>
                {scanLine(scan, toSend.length)}
              </p>
            )}
          </div>
          <table className="export-table">
            <thead>
              <tr>
                <th scope="col">{t('exp.colLevel')}</th>
                <th scope="col">{t('exp.colStars')}</th>
                <th scope="col">{t('exp.colLabel')}</th>
                <th scope="col" className="export-count">
                  {t('exp.colPhotos')}
                </th>
              </tr>
            </thead>
            <tbody>
              {levels.map((level) => (
                <tr key={level.id} data-level={level.id}>
                  <td>
                    <span className="export-level">
                      <span className="export-dot" style={{ background: level.color }} aria-hidden="true" />
                      {t(level.labelKey)}
                    </span>
                  </td>
                  <td className="export-stars">{'★'.repeat(level.stars)}</td>
                  <td>{LIGHTROOM_LABELS[lrLang][level.id]}</td>
                  <td className="export-count">{countWithLevel(items, level.id)}</td>
                </tr>
              ))}
            </tbody>
          </table>
          <p className="muted">{t('exp.keepNote')}</p>
          <div className="export-options">
            <label className="export-check">
              <input type="checkbox" checked={includeNon} onChange={(e) => toggleNon(e.target.checked)} />
              <span>{t('exp.includeNon', { label: t('level.non') })}</span>
            </label>
            <label className="export-check">
              <input type="checkbox" checked={csv} onChange={(e) => setCsv(e.target.checked)} />
              <span>{t('exp.csv')}</span>
            </label>
            <div className="export-lang">
              <label htmlFor={`${ids}-lang`}>{t('exp.lrLang')}</label>
              <select id={`${ids}-lang`} value={lrLang} onChange={(e) => setLrLang(e.target.value as LightroomLang)}>
                {LIGHTROOM_LANGUAGES.map((l) => (
                  <option key={l.id} value={l.id}>
                    {l.name}
                  </option>
                ))}
              </select>
              <span className="muted">{t('exp.lrWhy')}</span>
            </div>
          </div>
        </>
      )}
      {error !== null && (
        <div className="alert-error" role="alert" ref={message}>
          {error}
        </div>
      )}
      {result && (
        <div className="alert-success export-done" role="status" ref={error === null ? message : undefined}>
          <IconCheck size={22} />
          <div>
            <strong>{tPlural('exp.done', result.created + result.updated)}</strong>
            <p>
              {t('exp.doneHelp')}
              {result.missing.length > 0 && ` ${t('exp.rawMissing', { n: result.missing.length })}`}
            </p>
          </div>
        </div>
      )}
    </DialogFrame>
  );
}
