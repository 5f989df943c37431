// The records that cross the bridge, with the JSON names the native side uses.

export type LevelId = 'coeur' | 'peut' | 'non';

export interface Photo {
  name: string;
  path: string;
  /** Milliseconds since the Unix epoch; 0 when unknown. */
  mtime: number;
}

/** One photo's marks; every field may be absent. `level` may hold a foreign text from an older file. */
export interface Mark {
  level?: string;
  comment?: string;
  emails?: string[];
  social?: boolean;
}

export interface Session {
  version: number;
  photos: Record<string, Mark>;
}

export interface OpenResult {
  folder: string;
  photos: Photo[];
  session: Session;
}

export interface Item {
  name: string;
  level?: string;
  comment: string;
  emails: string[];
  social: boolean;
}

export interface Labels {
  coeur: string;
  peut: string;
  non: string;
}

export interface CsvText {
  photo: string;
  level: string;
  stars: string;
  comment: string;
  emails: string;
  social: string;
  yes: string;
  coeur: string;
  peut: string;
  non: string;
  none: string;
}

export interface MonitorInfo {
  index: number;
  name: string;
  width: number;
  height: number;
  primary: boolean;
}

export interface ScanResult {
  found: number;
  missing: string[];
  extensions: string[];
}

export interface ExportResult {
  created: number;
  updated: number;
  missing: string[];
}
