// A nested Weston (Wayland) compositor with two displays, for what needs a
// window manager: full screen on a chosen display, maximising.

import { spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import path from 'node:path';

import { assert, withApp } from './assert.mjs';
import { startDriver, startXvfb, stopChild } from './env.mjs';

const ATTEMPTS = 3;
const READY_MS = 20000;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Runs `body(app)` with the application on a nested Weston (Wayland) that
// has two displays.
export async function withWeston(ctx, body, options) {
  const weston = await startWeston(ctx);
  let driver;
  try {
    driver = await startDriver({
      ...process.env,
      DISPLAY: weston.display,
      WAYLAND_DISPLAY: weston.socket,
      XDG_RUNTIME_DIR: weston.runtimeDir,
      GDK_BACKEND: 'wayland',
    });
    await withApp({ ...ctx, display: weston.display, driver }, body, options);
  } finally {
    if (driver) await driver.stop();
    await weston.stop();
  }
}

// The index of the display holding the control window on the tests' Weston,
// whose two displays are 1920 and 1440 logical units wide: maximised, the
// window fills its own one.
export async function displayOfMain(app) {
  const s = app.session;
  const maximized = async () => (await app.invoke('plugin:window|is_maximized', { label: 'main' })).ok;
  assert.deepEqual(await app.invoke('plugin:window|internal_toggle_maximize', { label: 'main' }), { ok: null });
  await s.waitFor(async () => (await maximized()) && [1920, 1440].includes(await s.execute('return innerWidth')), {
    what: 'the control window to fill its display',
  });
  const display = (await s.execute('return innerWidth')) === 1920 ? 0 : 1;
  assert.deepEqual(await app.invoke('plugin:window|internal_toggle_maximize', { label: 'main' }), { ok: null });
  await s.waitFor(async () => !(await maximized()) && (await s.execute('return innerWidth')) === 1280, {
    what: 'the control window to be restored',
  });
  return display;
}

// A Weston with two outputs side by side: a television of 3840 x 2160 at
// scale 2 (1920 x 1080 logical), then a computer's 1440 x 900 screen at
// scale 1, where the windows open (the X server's pointer, in the middle of
// its screen, lies on that output's window, which is mapped last). It runs
// on an X server of its own, so no other window shares its outputs; a slow
// start is tried again, up to three times, and the failure carries every
// attempt's log.
export async function startWeston(ctx) {
  const failures = [];
  for (let attempt = 1; attempt <= ATTEMPTS; attempt++) {
    const xvfb = await startXvfb();
    try {
      const weston = await startWestonOn(ctx, xvfb.display);
      return {
        ...weston,
        display: xvfb.display,
        async stop() {
          await weston.stop();
          await xvfb.stop();
        },
      };
    } catch (e) {
      await xvfb.stop();
      failures.push(`attempt ${attempt}: ${e.message}`);
    }
  }
  throw new Error(`weston did not start in ${ATTEMPTS} attempts\n${failures.join('\n')}`);
}

// One start of Weston on `display`; ready once a client's round trip is answered.
async function startWestonOn(ctx, display) {
  const runtimeDir = fs.mkdtempSync(path.join(ctx.tmp, 'wl-'));
  fs.chmodSync(runtimeDir, 0o700);
  const ini = path.join(runtimeDir, 'weston.ini');
  fs.writeFileSync(
    ini,
    '[core]\nidle-time=0\n[shell]\npanel-position=none\nlocking=false\n' +
      '[output]\nname=X1\nmode=1920x1080\nscale=2\n[output]\nname=X2\nmode=1440x900\n',
  );
  const socket = 'morrowfell-e2e';
  const log = path.join(runtimeDir, 'weston.log');
  const child = spawn(
    'weston',
    ['-c', ini, '--backend=x11-backend.so', '--output-count=2', '--use-pixman', '-S', socket, `--log=${log}`],
    { env: { ...process.env, DISPLAY: display, XDG_RUNTIME_DIR: runtimeDir }, stdio: 'ignore' },
  );
  const stop = () => stopChild(child);
  const failed = async (why) => {
    await stop();
    const text = fs.existsSync(log) ? fs.readFileSync(log, 'utf8') : '(no log)';
    return new Error(`${why}\n--- weston log ---\n${text}`);
  };
  const end = Date.now() + READY_MS;
  for (;;) {
    if (child.exitCode !== null || child.signalCode !== null) {
      throw await failed(`weston exited (${child.exitCode ?? child.signalCode})`);
    }
    if (await roundTrip(path.join(runtimeDir, socket))) return { socket, runtimeDir, stop };
    if (Date.now() > end) throw await failed(`weston did not answer a client within ${READY_MS / 1000} s`);
    await sleep(100);
  }
}

// Whether the compositor at `socketPath` answers a client: wl_display.sync
// (object 1, opcode 0) with a new callback (object 2), answered by the
// callback's done event. A socket that exists is not yet a compositor that
// serves.
function roundTrip(socketPath, timeoutMs = 2000) {
  return new Promise((resolve) => {
    const conn = net.connect(socketPath);
    let got = Buffer.alloc(0);
    const finish = (ok) => {
      clearTimeout(timer);
      conn.destroy();
      resolve(ok);
    };
    const timer = setTimeout(() => finish(false), timeoutMs);
    conn.on('error', () => finish(false));
    conn.on('close', () => finish(false));
    conn.on('connect', () => {
      const sync = Buffer.alloc(12);
      sync.writeUInt32LE(1, 0);
      sync.writeUInt32LE((12 << 16) | 0, 4);
      sync.writeUInt32LE(2, 8);
      conn.write(sync);
    });
    conn.on('data', (d) => {
      got = Buffer.concat([got, d]);
      // Events: object id, then size << 16 | opcode; done is opcode 0 on object 2.
      for (let at = 0; at + 8 <= got.length; ) {
        const size = got.readUInt32LE(at + 4) >>> 16;
        if (size < 8) return finish(false);
        if (got.readUInt32LE(at) === 2 && (got.readUInt32LE(at + 4) & 0xffff) === 0) return finish(true);
        at += size;
      }
    });
  });
}
