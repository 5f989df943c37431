// A nested Weston (Wayland) compositor with two displays, for what needs a
// window manager: full screen on a chosen display, maximising.

import { spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

import { withApp } from './assert.mjs';
import { startDriver } from './env.mjs';

// Runs `body(app)` with the application on a nested Weston (Wayland) that
// has two displays.
export async function withWeston(ctx, body, options) {
  const weston = await startWeston(ctx);
  let driver;
  try {
    driver = await startDriver({
      ...process.env,
      DISPLAY: ctx.display,
      WAYLAND_DISPLAY: weston.socket,
      XDG_RUNTIME_DIR: weston.runtimeDir,
      GDK_BACKEND: 'wayland',
    });
    await withApp({ ...ctx, driver }, body, options);
  } finally {
    if (driver) await driver.stop();
    await weston.stop();
  }
}

// A nested Weston on the test's X server with two outputs side by side: a
// television of 3840 x 2160 at scale 2 (1920 x 1080 logical), then a
// 960 x 540 screen at scale 1.
export async function startWeston(ctx) {
  const runtimeDir = fs.mkdtempSync(path.join(ctx.tmp, 'wl-'));
  fs.chmodSync(runtimeDir, 0o700);
  const ini = path.join(runtimeDir, 'weston.ini');
  fs.writeFileSync(
    ini,
    '[core]\nidle-time=0\n[shell]\npanel-position=none\nlocking=false\n' +
      '[output]\nname=X1\nmode=1920x1080\nscale=2\n[output]\nname=X2\nmode=960x540\n',
  );
  const socket = 'morrowfell-e2e';
  const log = path.join(runtimeDir, 'weston.log');
  const child = spawn(
    'weston',
    ['-c', ini, '--backend=x11-backend.so', '--output-count=2', '--use-pixman', '-S', socket, `--log=${log}`],
    { env: { ...process.env, DISPLAY: ctx.display, XDG_RUNTIME_DIR: runtimeDir }, stdio: 'ignore' },
  );
  const stop = async () => {
    if (child.exitCode !== null || child.signalCode !== null) return;
    const gone = new Promise((r) => child.once('exit', r));
    child.kill('SIGTERM');
    await Promise.race([gone, new Promise((r) => setTimeout(r, 3000))]);
    if (child.exitCode === null && child.signalCode === null) child.kill('SIGKILL');
  };
  const logText = () => (fs.existsSync(log) ? fs.readFileSync(log, 'utf8') : '');
  const end = Date.now() + 15000;
  while (!fs.existsSync(path.join(runtimeDir, socket))) {
    if (child.exitCode !== null) throw new Error(`weston exited: ${logText()}`);
    if (Date.now() > end) {
      await stop();
      throw new Error(`weston did not start: ${logText()}`);
    }
    await new Promise((r) => setTimeout(r, 50));
  }
  return { socket, runtimeDir, stop };
}
