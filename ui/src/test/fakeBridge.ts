import { vi } from 'vitest';
import type { BridgeEvent, EventHandler } from '../bridge';

/**
 * Stands in for the bridge module in tests:
 *   vi.mock('../bridge', async () => (await import('../test/fakeBridge')).fakeBridgeModule());
 * `invoke` is a mock (answer with mockResolvedValue / mockImplementation);
 * `fire` delivers an event to the listeners registered through `listen`.
 * Every other function is the bridge module's own: its commands reach the
 * `invoke` mock through the native channel this fake puts in the page.
 */
const handlers = new Map<string, Set<EventHandler>>();

export const invoke = vi.fn<(cmd: string, args?: Record<string, unknown>) => Promise<unknown>>();
export const listen = vi.fn(async (event: string, handler: EventHandler) => {
  let set = handlers.get(event);
  if (!set) handlers.set(event, (set = new Set()));
  set.add(handler);
  return () => {
    set.delete(handler);
  };
});

/** The arguments of every call of `cmd` so far, in order. */
export const argsOf = (cmd: string) =>
  invoke.mock.calls.filter(([c]) => c === cmd).map(([, args]) => args as Record<string, unknown>);

export const emit = vi.fn(async (_event: string, _payload?: unknown) => {});

/** Messages sent to one window, seen in emitTo.mock.calls; like the real bridge, each is also a command through `invoke`. */
export const emitTo = vi.fn((target: string, event: string, payload?: unknown) =>
  Promise.resolve(invoke('plugin:event|emit_to', { target, event, payload: payload ?? null })).then(() => {}),
);

const closeHandlers = new Set<() => unknown>();
export const onBeforeClose = vi.fn((handler: () => unknown) => {
  closeHandlers.add(handler);
  return () => {
    closeHandlers.delete(handler);
  };
});

/** What the native side does before closing the window: runs the page's handlers and awaits them. */
export async function closeWindow(): Promise<void> {
  await Promise.allSettled([...closeHandlers].map(async (h) => h()));
}

export function fire<T>(event: string, payload: T): void {
  const e: BridgeEvent<T> = { event, payload };
  for (const h of [...(handlers.get(event) ?? [])]) h(e as BridgeEvent);
}

export function listenerCount(event: string): number {
  return handlers.get(event)?.size ?? 0;
}

/** The native channel the real bridge posts to, answered by the `invoke` mock. */
function installChannel(): void {
  window.webkit = {
    messageHandlers: {
      morrowfell: {
        async postMessage(message: string) {
          const { cmd, args } = JSON.parse(message) as { cmd: string; args: Record<string, unknown> };
          return JSON.stringify((await invoke(cmd, args)) ?? null);
        },
      },
    },
  };
}

export function resetFakeBridge(): void {
  installChannel();
  handlers.clear();
  closeHandlers.clear();
  invoke.mockReset();
  listen.mockClear();
  emit.mockClear();
  emitTo.mockClear();
}

export async function fakeBridgeModule() {
  const actual = await vi.importActual<typeof import('../bridge')>('../bridge');
  installChannel();
  const fakes = {
    invoke,
    listen,
    emit,
    emitTo,
    onBeforeClose,
    windowLabel: () => 'main',
    systemLanguages: () => [],
    onResized: (handler: () => void) => {
      window.addEventListener('resize', handler);
      return () => window.removeEventListener('resize', handler);
    },
  } satisfies Partial<Record<keyof typeof actual, unknown>>;
  return { ...actual, ...fakes };
}
