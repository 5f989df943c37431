/**
 * The page's channel to the native side.
 *
 * Wire protocol (shared with the native layer in src/framework/gtk/):
 *  - page -> native: window.webkit.messageHandlers.morrowfell.postMessage(JSON.stringify({cmd, args}))
 *    returns a Promise that the native side resolves with the answer's JSON text
 *    or rejects with an Error carrying the error text. `invoke` parses the text
 *    and resolves with the value, or rejects with the error string. (Text, because
 *    the page's JSON.parse builds a large answer several times faster than the
 *    engine's C API does on the native side's main thread.)
 *  - native -> page: the native side evaluates
 *    window.__MORROWFELL__.dispatchEvent(<name>, <payload>) in the target window.
 *  - window.__MORROWFELL__.label is injected at document start: this window's label;
 *    beside it window.__MORROWFELL__.languages: the user's preferred languages as
 *    the system lists them (locale names such as "de_DE.UTF-8", most wanted first).
 *  - before closing a window, the native side awaits window.__MORROWFELL__.beforeClose()
 *    (for a bounded time), so that the page can write what it still holds.
 *
 * Framework and plugin functions travel on the same channel under their full
 * names ("plugin:<family>|<command>"); the argument shapes are those below.
 * Window functions always act on the calling window, which the native side
 * knows from the web view the message came from.
 */

export type Payload = unknown;

/** What a listener receives for each event. */
export interface BridgeEvent<T = Payload> {
  event: string;
  payload: T;
}

export type EventHandler<T = Payload> = (event: BridgeEvent<T>) => void;
export type Unlisten = () => void;

interface MessageHandler {
  postMessage(message: string): Promise<unknown>;
}

interface PageGlobal {
  label?: string;
  languages?: unknown;
  dispatchEvent?: (name: string, payload: Payload) => void;
  invoke?: (cmd: string, args?: Record<string, unknown>) => Promise<unknown>;
  beforeClose?: () => Promise<void>;
}

declare global {
  interface Window {
    __MORROWFELL__?: PageGlobal;
    webkit?: { messageHandlers?: Record<string, MessageHandler | undefined> };
  }
}

const listeners = new Map<string, Set<EventHandler>>();

function channel(): MessageHandler | undefined {
  return window.webkit?.messageHandlers?.morrowfell;
}

/** Calls a native command with one object of named arguments. Rejects with the error string. */
export async function invoke<T = unknown>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  const handler = channel();
  if (!handler) throw 'the native bridge is not available';
  let answer: unknown;
  try {
    answer = await handler.postMessage(JSON.stringify({ cmd, args }));
  } catch (e) {
    throw e instanceof Error ? e.message : String(e);
  }
  return readAnswer<T>(cmd, answer);
}

/** The value of an answer's JSON text; anything else is a fault of the native side, reported as one. */
function readAnswer<T>(cmd: string, answer: unknown): T {
  if (typeof answer === 'string') {
    try {
      return JSON.parse(answer) as T;
    } catch {
      // falls through to the error below
    }
  }
  throw `${cmd}: malformed answer from the native side`;
}

/** This window's label ("main" or "tv"); "main" when the native side injected none. */
export function windowLabel(): string {
  return window.__MORROWFELL__?.label ?? 'main';
}

/**
 * The user's preferred languages as the system lists them, most wanted first.
 * The web view itself only knows the character-type locale, so the native side
 * hands this list over at document start; empty when it did not.
 */
export function systemLanguages(): string[] {
  const list = window.__MORROWFELL__?.languages;
  return Array.isArray(list) ? list.filter((x): x is string => typeof x === 'string') : [];
}

/** Delivers one event to this page's listeners (called by the native side). */
export function dispatchEvent(name: string, payload: Payload): void {
  const set = listeners.get(name);
  if (!set) return;
  for (const handler of [...set]) {
    try {
      handler({ event: name, payload });
    } catch (e) {
      // One faulty listener must not keep the event from the others.
      console.error(e);
    }
  }
}

/**
 * Listens to an event. The listener is active at once; the native side is told
 * too (it checks this window may listen) and a refusal removes it again.
 */
export async function listen<T = Payload>(event: string, handler: EventHandler<T>): Promise<Unlisten> {
  let set = listeners.get(event);
  if (!set) {
    set = new Set();
    listeners.set(event, set);
  }
  const h = handler as EventHandler;
  set.add(h);
  let active = true;
  const remove = () => {
    if (!active) return;
    active = false;
    const current = listeners.get(event);
    current?.delete(h);
    if (current && current.size === 0) listeners.delete(event);
  };
  try {
    await invoke('plugin:event|listen', { event });
  } catch (e) {
    remove();
    throw e;
  }
  return () => {
    if (!active) return;
    remove();
    invoke('plugin:event|unlisten', { event }).catch(() => {});
  };
}

/** Sends an event to every window. */
export function emit(event: string, payload?: Payload): Promise<void> {
  return invoke('plugin:event|emit', { event, payload: payload ?? null });
}

/** Sends an event to the window with the given label. */
export function emitTo(target: string, event: string, payload?: Payload): Promise<void> {
  return invoke('plugin:event|emit_to', { target, event, payload: payload ?? null });
}

// Window functions (the calling window).
export const isMaximized = () => invoke<boolean>('plugin:window|is_maximized');
export const toggleMaximize = () => invoke<null>('plugin:window|toggle_maximize');
export const isFullscreen = () => invoke<boolean>('plugin:window|is_fullscreen');
export const setFullscreen = (value: boolean) => invoke<null>('plugin:window|set_fullscreen', { value });
export const startDragging = () => invoke<null>('plugin:window|start_dragging');

/** Calls the handler after each change of the window's size (maximise, restore, full screen). */
export function onResized(handler: () => void): Unlisten {
  window.addEventListener('resize', handler);
  return () => window.removeEventListener('resize', handler);
}

export const appVersion = () => invoke<string>('plugin:app|version');

// Dialog plugin.
export interface OpenDialogOptions {
  directory?: boolean;
  multiple?: boolean;
  title?: string;
  defaultPath?: string;
}
/** The chosen path, or null when the operator cancelled. */
export const openDialog = (options: OpenDialogOptions) =>
  invoke<string | null>('plugin:dialog|open', { options });

export interface SaveDialogOptions {
  filters?: { name: string; extensions: string[] }[];
  defaultPath?: string;
  title?: string;
}
export const saveDialog = (options: SaveDialogOptions) =>
  invoke<string | null>('plugin:dialog|save', { options });

export const messageDialog = (message: string, title?: string, kind?: 'info' | 'warning' | 'error') =>
  invoke<null>('plugin:dialog|message', { message, title, kind });

// Opener plugin.
export const openUrl = (url: string) => invoke<null>('plugin:opener|open_url', { url });
export const revealItemInDir = (path: string) => invoke<null>('plugin:opener|reveal_item_in_dir', { path });

const INTERACTIVE = 'a, button, input, select, textarea, label, [contenteditable=""], [contenteditable="true"], [role="button"], [data-no-drag]';

/**
 * Elements marked with data-drag-region move the window on a primary-button
 * press (not when the press starts on an interactive child); the second press
 * of a double click maximises or restores it instead. The press count is read
 * on mousedown because a window-manager drag may swallow the dblclick event.
 */
export function installDragRegions(doc: Document = document): () => void {
  const inRegion = (e: MouseEvent): boolean => {
    const target = e.target instanceof Element ? e.target : null;
    const region = target?.closest('[data-drag-region]');
    if (!target || !region) return false;
    const interactive = target.closest(INTERACTIVE);
    return !(interactive && interactive !== region && region.contains(interactive));
  };
  const onDown = (e: MouseEvent) => {
    if (e.button !== 0 || !inRegion(e)) return;
    e.preventDefault();
    if (e.detail === 2) {
      invoke('plugin:window|internal_toggle_maximize').catch(() => {});
    } else if (e.detail <= 1) {
      startDragging().catch(() => {});
    }
  };
  doc.addEventListener('mousedown', onDown);
  return () => doc.removeEventListener('mousedown', onDown);
}

const beforeClose = new Set<() => unknown>();

/** Runs `handler` (and awaits what it returns) before this window closes. */
export function onBeforeClose(handler: () => unknown): Unlisten {
  beforeClose.add(handler);
  return () => {
    beforeClose.delete(handler);
  };
}

/** Runs every before-close handler; one failing does not keep the others from finishing. */
export async function runBeforeClose(): Promise<void> {
  await Promise.allSettled([...beforeClose].map(async (h) => h()));
}

/**
 * Publishes this module on window.__MORROWFELL__: the native side delivers
 * events through dispatchEvent, and automation scripts call invoke.
 */
export function installBridgeGlobal(): void {
  const g: PageGlobal = window.__MORROWFELL__ ?? {};
  g.dispatchEvent = dispatchEvent;
  g.invoke = invoke;
  g.beforeClose = runBeforeClose;
  window.__MORROWFELL__ = g;
}
