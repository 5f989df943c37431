import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  dispatchEvent,
  installBridgeGlobal,
  installDragRegions,
  invoke,
  isFullscreen,
  isMaximized,
  listen,
  setFullscreen,
  startDragging,
  toggleMaximize,
} from '.';

type Reply = (cmd: string, args: Record<string, unknown>) => unknown;

/**
 * Installs a fake native message handler: it resolves with the JSON text of what
 * `reply` returns (as the native side answers), or rejects as it throws. With
 * `raw`, it resolves with what `reply` returns as it is.
 */
function fakeNative(reply: Reply, raw = false) {
  const sent: { cmd: string; args: Record<string, unknown> }[] = [];
  const postMessage = vi.fn(async (message: string) => {
    const { cmd, args } = JSON.parse(message);
    sent.push({ cmd, args });
    const value = await reply(cmd, args);
    return raw ? value : JSON.stringify(value);
  });
  window.webkit = { messageHandlers: { morrowfell: { postMessage } } };
  return sent;
}

// Listeners live in the module; each test removes its own.
const offs: (() => void)[] = [];
const track = async (p: Promise<() => void>) => {
  const off = await p;
  offs.push(off);
  return off;
};

afterEach(() => {
  offs.splice(0).forEach((off) => off());
  delete window.webkit;
  delete window.__MORROWFELL__;
});

/** The native side's rejection: an Error carrying the error text. */
const refuse = (text: string) => () => Promise.reject(new Error(text));

describe('invoke', () => {
  it('sends the command with its arguments and resolves with the value itself', async () => {
    const sent = fakeNative(() => ({ folder: '/shoot', photos: [] }));
    await expect(invoke('open_folder', { folder: '/shoot', watch: true })).resolves.toEqual({ folder: '/shoot', photos: [] });
    expect(sent).toEqual([{ cmd: 'open_folder', args: { folder: '/shoot', watch: true } }]);
  });

  it('sends an empty object for a command without arguments and resolves null', async () => {
    const sent = fakeNative(() => null);
    await expect(invoke('stop_watching')).resolves.toBeNull();
    expect(sent[0].args).toEqual({});
  });

  it.each([false, 0, '', '{"err":"x"}'])('resolves a value as it is: %j', async (value) => {
    fakeNative(() => value);
    await expect(invoke('x')).resolves.toBe(value);
  });

  it.each([
    ['an unknown command', refuse('Command nope not found'), 'Command nope not found'],
    ['a code with detail', refuse('csv_write::Permission denied (os error 13)'), 'csv_write::Permission denied (os error 13)'],
    ['a rejection that is no Error', () => Promise.reject('handler gone'), 'handler gone'],
  ])('rejects with the error string on %s', async (_name, reply, expected) => {
    fakeNative(reply as Reply);
    await expect(invoke('nope')).rejects.toBe(expected);
  });

  it.each([
    ['text that is not JSON', '{"folder": '],
    ['an empty text', ''],
    ['a value instead of its text', { folder: '/shoot' }],
    ['no answer at all', undefined],
  ])('rejects %s as a malformed answer', async (_name, answer) => {
    fakeNative(() => answer, true);
    await expect(invoke('open_folder')).rejects.toBe('open_folder: malformed answer from the native side');
  });

  it('rejects when no native side is there', async () => {
    await expect(invoke('stop_watching')).rejects.toMatch(/not available/);
  });

  it('window functions send no window label: the native side knows the calling window', async () => {
    const sent = fakeNative(() => null);
    await isMaximized();
    await toggleMaximize();
    await isFullscreen();
    await setFullscreen(true);
    await startDragging();
    expect(sent.map((s) => s.args)).toEqual([{}, {}, {}, { value: true }, {}]);
  });
});

describe('events', () => {
  it('delivers dispatched events to the listeners of that name until unlisten', async () => {
    const sent = fakeNative(() => 1);
    const got: unknown[] = [];
    const other = vi.fn();
    const off = await track(listen('photo-added', (e) => got.push(e)));
    await track(listen('tv-show', other));
    dispatchEvent('photo-added', { name: 'a.jpg' });
    expect(got).toEqual([{ event: 'photo-added', payload: { name: 'a.jpg' } }]);
    expect(other).not.toHaveBeenCalled();
    off();
    off(); // a second call is harmless
    dispatchEvent('photo-added', { name: 'b.jpg' });
    expect(got).toHaveLength(1);
    await Promise.resolve();
    expect(sent.map((s) => s.cmd)).toEqual(['plugin:event|listen', 'plugin:event|listen', 'plugin:event|unlisten']);
    expect(sent[0].args).toEqual({ event: 'photo-added' });
  });

  it('removes the listener again when the native side refuses it', async () => {
    fakeNative(refuse('not allowed: plugin:event|listen'));
    const handler = vi.fn();
    await expect(listen('tv-ready', handler)).rejects.toMatch(/not allowed/);
    dispatchEvent('tv-ready', null);
    expect(handler).not.toHaveBeenCalled();
  });

  it('keeps delivering to the other listeners when one throws', async () => {
    fakeNative(() => 1);
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    const second = vi.fn();
    await track(
      listen('tv-show', () => {
        throw new Error('boom');
      }),
    );
    await track(listen('tv-show', second));
    dispatchEvent('tv-show', 1);
    expect(second).toHaveBeenCalledOnce();
    expect(errors).toHaveBeenCalled();
  });

  it('publishes dispatchEvent and invoke on the page global, keeping the injected label', async () => {
    fakeNative(() => null);
    window.__MORROWFELL__ = { label: 'tv' };
    installBridgeGlobal();
    expect(window.__MORROWFELL__.label).toBe('tv');
    const handler = vi.fn();
    await track(listen('tv-show', handler));
    window.__MORROWFELL__.dispatchEvent!('tv-show', { src: null });
    expect(handler).toHaveBeenCalledWith({ event: 'tv-show', payload: { src: null } });
    await expect(window.__MORROWFELL__.invoke!('stop_watching')).resolves.toBeNull();
  });
});

describe('drag regions', () => {
  let sent: { cmd: string; args: Record<string, unknown> }[];
  let uninstall: () => void;
  beforeEach(() => {
    sent = fakeNative(() => null);
    document.body.innerHTML = `
      <header data-drag-region><span id="title">Title</span><button id="btn"><svg id="icon"></svg></button></header>
      <div id="outside"></div>`;
    uninstall = installDragRegions();
  });
  afterEach(() => {
    uninstall();
    document.body.innerHTML = '';
  });

  const press = (id: string, init: MouseEventInit = {}) =>
    document.getElementById(id)!.dispatchEvent(new MouseEvent('mousedown', { bubbles: true, button: 0, detail: 1, ...init }));

  it.each([
    ['a plain child of the region', 'title', {}, ['plugin:window|start_dragging']],
    ['a button inside the region', 'btn', {}, []],
    ['an icon inside that button', 'icon', {}, []],
    ['outside any region', 'outside', {}, []],
    ['the secondary button', 'title', { button: 2 }, []],
    ['the second press of a double click', 'title', { detail: 2 }, ['plugin:window|internal_toggle_maximize']],
    ['a double click on a button', 'btn', { detail: 2 }, []],
    ['the third press of a triple click', 'title', { detail: 3 }, []],
  ])('a press on %s', async (_name, id, init, expected) => {
    press(id, init);
    await Promise.resolve();
    expect(sent.map((s) => s.cmd)).toEqual(expected);
  });

  it('acts on the region itself and its non-interactive children only', async () => {
    document.body.innerHTML = '<div data-drag-region id="region"><a id="link" href="#">x</a><span data-no-drag id="quiet">q</span></div>';
    press('region');
    press('link');
    press('quiet');
    await Promise.resolve();
    expect(sent.map((s) => s.cmd)).toEqual(['plugin:window|start_dragging']);
  });
});
