import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { onBeforeClose } from '../bridge';
import { useMounted } from '../hooks/useMounted';
import { markOf } from './helpers';
import { createSaveQueue } from './saveQueue';
import { api } from './api';
import { openPhotoFeed, type PhotoFeed } from './photoFeed';
import type { Mark, OpenResult, Photo } from './types';

export const SAVE_DELAY_MS = 300;

export interface SessionModel {
  folder: string;
  /**
   * The session's photos in arrival order. Announced photos are pushed onto
   * this same array (a burst into a long shoot must not copy it per photo):
   * memoise on `photos.length` as well as on `photos`.
   */
  photos: readonly Photo[];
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

/** A new list: `list`, then each photo of `more` whose path it does not hold yet, in order. */
export function appendNew(list: readonly Photo[], more: readonly Photo[]): Photo[] {
  const out = [...list];
  const known = new Set(list.map((p) => p.path));
  for (const photo of more) {
    if (known.has(photo.path)) continue;
    known.add(photo.path);
    out.push(photo);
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
  const mark: Mark = { ...markOf(marks, name) };
  if (value === undefined || value === null) delete mark[field];
  else mark[field] = value;
  return { ...marks, [name]: mark };
}

/**
 * The session model: photos (the opened list, then each announced photo
 * appended once by path), marks with their setters, and the debounced
 * saving of the whole marks map. `feed` is the feed the home screen opened
 * before `open_folder`, handed over with its result; without one, or once it
 * is closed, the session opens its own.
 */
export function useSession(result: OpenResult | null | undefined, feed?: PhotoFeed | null): SessionModel | null {
  const [photos, setPhotos] = useState<Photo[]>([]);
  // Counts the announced photos pushed onto `photos`: each one re-renders the model.
  const [grown, setGrown] = useState(0);
  const [marks, setMarks] = useState<Record<string, Mark>>({});
  const [saveError, setSaveError] = useState<string | null>(null);
  const [loadedFrom, setLoadedFrom] = useState<OpenResult | null | undefined>(undefined);

  // A new open result replaces the photos and marks during render, so no
  // frame ever shows the new folder with the old marks.
  if (result !== loadedFrom) {
    setLoadedFrom(result);
    if (result) {
      // Photos announced while the folder was opening come right after the listed ones.
      setPhotos(appendNew(result.photos ?? [], feed && !feed.closed ? feed.waiting : []));
      setMarks(result.session?.photos ?? {});
    }
  }

  const folder = result ? (result.folder ?? '') : '';
  const folderRef = useRef(folder);
  folderRef.current = folder;

  const photosRef = useRef(photos);
  photosRef.current = photos;

  // Listen to announced photos while a session is open: through the feed the
  // home screen opened before the folder, so nothing announced since is lost.
  // Each one costs constant time: a set of the known paths beside the list,
  // and a push onto this result's own list.
  useEffect(() => {
    if (!result) return;
    const list = photosRef.current;
    const known = new Set(list.map((p) => p.path));
    // The handed-over feed serves once: closed, it listens no more (strict mode runs this twice).
    const listening = feed && !feed.closed ? feed : openPhotoFeed(result.folder ?? '');
    listening.attach((photo) => {
      if (known.has(photo.path)) return;
      known.add(photo.path);
      list.push(photo);
      setGrown((n) => n + 1);
    });
    return () => listening.close();
  }, [result, feed]);

  const isMounted = useMounted();

  // One waiting save per folder, each carrying the marks it was scheduled
  // with; all of them are written before the window closes.
  const [queue] = useState(() =>
    createSaveQueue(
      (target, marks) =>
        api.saveSession(target, { version: 1, photos: marks }).then(
          () => {
            if (isMounted()) setSaveError(null);
          },
          (e: unknown) => {
            if (isMounted()) setSaveError(e instanceof Error ? e.message : String(e));
          },
        ),
      SAVE_DELAY_MS,
    ),
  );
  useEffect(() => {
    const off = onBeforeClose(() => queue.flush());
    return () => {
      off();
      void queue.flush();
    };
  }, [queue]);

  const scheduleSave = useCallback((next: Record<string, Mark>) => queue.schedule(folderRef.current, next), [queue]);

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
    // `grown` stands for the in-place growth of `photos`.
    // eslint-disable-next-line react-hooks/exhaustive-deps -- see above
    [result, folder, photos, grown, marks, setLevel, setComment, setEmails, setSocial, knownEmails, saveError],
  );
}
