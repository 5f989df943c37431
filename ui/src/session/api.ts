import { invoke } from '../bridge';
import type { ExportResult, Item, Labels, CsvText, MonitorInfo, OpenResult, ScanResult, Session } from './types';

/** The native commands, each sent with exactly its named arguments; failures reject with the error string. */
export const api = {
  openFolder: (folder: string, watch: boolean) => invoke<OpenResult>('open_folder', { folder, watch }),
  stopWatching: () => invoke<null>('stop_watching'),
  saveSession: (folder: string, session: Session) => invoke<null>('save_session', { folder, session }),
  thumbnail: (path: string) => invoke<string>('thumbnail', { path }),
  listMonitors: () => invoke<MonitorInfo[]>('list_monitors'),
  openTv: (monitor: number | null) => invoke<null>('open_tv', { monitor }),
  closeTv: () => invoke<null>('close_tv'),
  scanRaw: (rawFolder: string, names: string[]) => invoke<ScanResult>('scan_raw', { rawFolder, names }),
  exportLightroom: (rawFolder: string, items: Item[], includeNon: boolean, labels: Labels) =>
    invoke<ExportResult>('export_lightroom', { rawFolder, items, includeNon, labels }),
  saveCsv: (dest: string, items: Item[], text: CsvText) => invoke<null>('save_csv', { dest, items, text }),
};
