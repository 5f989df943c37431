import { api } from '../../session/api';
import { formatError } from '../../session/formatError';
import { openPhotoFeed, type PhotoFeed } from '../../session/photoFeed';
import type { OpenResult } from '../../session/types';
import { writeLastFolder } from '../../settings/storage';

export type StartTarget = 'pilot' | 'selection';

export interface StartRequest {
  folder: string;
  target: StartTarget;
  useTv: boolean;
  /** The selected display's index, or null when none is selected. */
  monitor: number | null;
}

export type StartOutcome = { ok: true; result: OpenResult; feed: PhotoFeed; withTv: boolean } | { ok: false; message: string };

/**
 * Opens the session folder (watched for a live shoot), remembers it, and for a
 * live shoot with the TV opens the TV window. Photos announced from the moment
 * the folder starts opening are kept by the feed that comes with the result,
 * for the session model.
 * A failure comes back as the message to show; a failing TV window comes after
 * the folder was opened and remembered.
 */
export async function startSession({ folder, target, useTv, monitor }: StartRequest): Promise<StartOutcome> {
  const feed = openPhotoFeed(folder);
  try {
    const result = await api.openFolder(folder, target === 'pilot');
    writeLastFolder(folder);
    const withTv = target === 'pilot' && useTv;
    if (withTv) await api.openTv(monitor);
    return { ok: true, result, feed, withTv };
  } catch (error) {
    feed.close();
    return { ok: false, message: formatError(error) };
  }
}
