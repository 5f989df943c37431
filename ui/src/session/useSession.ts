import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { api } from './api';
import { claimFeed, openPhotoFeed, peekFeed } from './photoFeed';
import type { Mark, OpenResult, Photo } from './types';

export const SAVE_DELAY_MS = 300;

export interface SessionModel {
  folder: string;
  photos: Photo[];
  marks: Record<string, Mark>;
  setLevel: (name: string, level: string | null | undefined) => void;
  setComment: (name: string, comment: string) => void;
  setEmails: (name: string, emails: string[]) => void;
  setSocial: (name: string, social: boolean) => void;
  knownEmails: string[];
  saveError: string | null;
}

/** Every address of every mark, once each, in ascending code-unit order. */
export function collectEmails(marks: Readonly<Record<string, Mark>>): string[] {
  const set = new Set<string>();
  for (const mark of Object.values(marks)) for (const e of mark.emails ?? []) set.add(e);
  return [...set].sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));
}

/** `list` with each photo of `more` whose path it does not hold yet appended, in order. */
export function appendNew(list: Photo[], more: readonly Photo[]): Photo[] {
  let out = list;
  for (const photo of more) {
    if (!out.some((p) => p.path === photo.path)) out = [...out, photo];
  }
  return out;
}

/** Replaces one field of one mark; a cleared level leaves no `level` key at all. */
export function withField<K extends keyof Mark>(
  marks: Readonly<Record<string, Mark>>,
  name: string,
  field: K,
  value: Mark[K] | null | undefined,
): Record<string, Mark> {
  const mark: Mark = { ...(Object.prototype.hasOwnProperty.call(marks, name) ? marks[name] : {}) };
  if (value === undefined || value === null) delete mark[field];
  else mark[field] = value;
  return { ...marks, [name]: mark };
}

/**
 * The session model: photos (the opened list, then each announced photo
 * appended once by path), marks with their setters, and the debounced
 * saving of the whole marks map.
 */
export function useSession(result: OpenResult | null | undefined): SessionModel | null {
  const [photos, setPhotos] = useState<Photo[]>([]);
  const [marks, setMarks] = useState<Record<string, Mark>>({});
  const [saveError, setSaveError] = useState<string | null>(null);
  const [loadedFrom, setLoadedFrom] = useState<OpenResult | null | undefined>(undefined);

  // A new open result replaces the photos and marks during render, so no
  // frame ever shows the new folder with the old marks.
  if (result !== loadedFrom) {
    setLoadedFrom(result);
    if (result) {
      // Photos announced while the folder was opening come right after the listed ones.
      setPhotos(appendNew(result.photos ?? [], peekFeed(result)?.waiting ?? []));
      setMarks(result.session?.photos ?? {});
    }
  }

  const folder = result ? (result.folder ?? '') : '';
  const folderRef = useRef(folder);
  folderRef.current = folder;

  // Listen to announced photos while a session is open: through the feed the
  // home screen opened before the folder, so nothing announced since is lost.
  useEffect(() => {
    if (!result) return;
    const feed = claimFeed(result) ?? openPhotoFeed(result.folder ?? '');
    feed.attach((photo) => setPhotos((list) => appendNew(list, [photo])));
    return () => feed.close();
  }, [result]);

  // At most one save waits; it carries the folder and marks it was scheduled with.
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  const scheduleSave = useCallback((next: Record<string, Mark>) => {
    if (timer.current !== undefined) clearTimeout(timer.current);
    const target = folderRef.current;
    timer.current = setTimeout(() => {
      timer.current = undefined;
      api.saveSession(target, { version: 1, photos: next }).then(
        () => {
          if (mounted.current) setSaveError(null);
        },
        (e: unknown) => {
          if (mounted.current) setSaveError(e instanceof Error ? e.message : String(e));
        },
      );
    }, SAVE_DELAY_MS);
  }, []);

  // Setters work on the latest marks even when called several times before a render.
  const marksRef = useRef(marks);
  marksRef.current = marks;
  const change = useCallback(
    <K extends keyof Mark>(name: string, field: K, value: Mark[K] | null | undefined) => {
      const next = withField(marksRef.current, name, field, value);
      marksRef.current = next;
      setMarks(next);
      scheduleSave(next);
    },
    [scheduleSave],
  );

  const setLevel = useCallback((name: string, level: string | null | undefined) => change(name, 'level', level), [change]);
  const setComment = useCallback((name: string, comment: string) => change(name, 'comment', comment), [change]);
  const setEmails = useCallback((name: string, emails: string[]) => change(name, 'emails', emails), [change]);
  const setSocial = useCallback((name: string, social: boolean) => change(name, 'social', social), [change]);

  const knownEmails = useMemo(() => collectEmails(marks), [marks]);

  return useMemo(
    () =>
      result
        ? { folder, photos, marks, setLevel, setComment, setEmails, setSocial, knownEmails, saveError }
        : null,
    [result, folder, photos, marks, setLevel, setComment, setEmails, setSocial, knownEmails, saveError],
  );
}
