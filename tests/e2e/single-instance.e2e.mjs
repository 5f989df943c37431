// One instance per user: a second launch on the same session bus brings the
// first one's control window forward and exits 0. Launches driven for
// automation never look for another instance, and without a session bus each
// launch runs on its own. Each check has a private bus (dbus-daemon).

import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

import { assert, withApp } from './lib/assert.mjs';
import { startDriver, stopChild } from './lib/env.mjs';
import { pageReady } from './lib/page.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const CLASS = 'lu.morrowfell.app';
const ALONE = 'this launch runs on its own';

// A private session bus; { address, stop }.
async function startBus() {
  const child = spawn('dbus-daemon', ['--session', '--nofork', '--print-address=1'], {
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let out = '';
  let err = '';
  child.stderr.on('data', (d) => { err += d; });
  const address = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`dbus-daemon did not start: ${err}`)), 10000);
    child.stdout.on('data', (d) => {
      out += d;
      if (out.includes('\n')) {
        clearTimeout(timer);
        resolve(out.split('\n')[0].trim());
      }
    });
    child.on('exit', (code) => {
      clearTimeout(timer);
      reject(new Error(`dbus-daemon exited (${code}): ${err}`));
    });
  });
  return { address, stop: () => stopChild(child) };
}

// Starts the program as a user would (no --automation) with private folders.
// Returns { child, stderr(), exited: Promise<code> }.
function startPlain(ctx, home, bus) {
  const env = {
    ...process.env,
    DISPLAY: ctx.display,
    DBUS_SESSION_BUS_ADDRESS: bus,
    LANG: 'C.UTF-8',
    LANGUAGE: '',
    LC_ALL: '',
    MESA_SHADER_CACHE_DISABLE: 'true',
    XDG_DATA_HOME: path.join(home, 'data'),
    XDG_CACHE_HOME: path.join(home, 'cache'),
    XDG_CONFIG_HOME: path.join(home, 'config'),
  };
  delete env.WAYLAND_DISPLAY;
  const child = spawn(ctx.binary, [], { env, stdio: ['ignore', 'ignore', 'pipe'] });
  let err = '';
  child.stderr.on('data', (d) => { err += d; });
  const exited = new Promise((resolve) => child.once('exit', (code, signal) => resolve(code ?? signal)));
  return { child, stderr: () => err, exited };
}

function xdotool(ctx, args) {
  try {
    // A window going away while xdotool looks at it makes it complain: not ours to show.
    return execFileSync('xdotool', args, {
      env: { ...process.env, DISPLAY: ctx.display },
      encoding: 'utf8',
      stdio: ['ignore', 'pipe', 'ignore'],
    }).trim();
  } catch {
    return '';
  }
}

const visibleWindows = (ctx) => xdotool(ctx, ['search', '--onlyvisible', '--class', `^${CLASS}$`]).split('\n').filter(Boolean);

async function waitUntil(what, fn, timeoutMs = 30000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const value = await fn();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(100);
  }
}

// Runs `body` with a private bus and folder, stopping whatever it started.
async function withBus(ctx, body) {
  const bus = await startBus();
  const home = fs.mkdtempSync(path.join(ctx.tmp, 'single-'));
  const started = [];
  const start = (address = bus.address) => {
    const run = startPlain(ctx, home, address);
    started.push(run);
    return run;
  };
  try {
    await body({ bus, start });
  } catch (e) {
    e.message += started.map((r, i) => `\n--- stderr of launch ${i + 1} ---\n${r.stderr()}`).join('');
    throw e;
  } finally {
    for (const r of started) await stopChild(r.child);
    await bus.stop();
  }
}

export const tests = [
  {
    name: 'a second launch brings the running control window forward and exits 0; the first keeps running',
    async run(ctx) {
      await withBus(ctx, async ({ start }) => {
        const first = start();
        const [id] = await waitUntil('the control window', () => {
          const ids = visibleWindows(ctx);
          return ids.length > 0 && ids;
        });
        assert.ok(!first.stderr().includes(ALONE), first.stderr());
        // Out of sight and without the focus (no window manager here: unmapped by hand).
        xdotool(ctx, ['windowunmap', '--sync', id]);
        assert.deepEqual(visibleWindows(ctx), []);
        assert.notEqual(xdotool(ctx, ['getwindowfocus', '-f']), id);

        const second = start();
        const code = await Promise.race([second.exited, sleep(15000).then(() => 'still running after 15 s')]);
        assert.equal(code, 0);

        await waitUntil('the control window to be shown again', () => visibleWindows(ctx).includes(id), 10000);
        await waitUntil('the control window to have the focus', () => xdotool(ctx, ['getwindowfocus', '-f']) === id, 10000);
        assert.deepEqual(visibleWindows(ctx), [id], 'the second launch opened no window of its own');
        assert.equal(first.child.exitCode, null, 'the first launch still runs');
        assert.equal(first.child.signalCode, null);
      });
    },
  },
  {
    name: 'without a session bus each launch runs on its own and says so',
    async run(ctx) {
      await withBus(ctx, async ({ start }) => {
        const nowhere = `unix:path=${path.join(ctx.tmp, 'no-bus-here')}`;
        const first = start(nowhere);
        await waitUntil('the first control window', () => visibleWindows(ctx).length === 1);
        const second = start(nowhere);
        await waitUntil('the second control window', () => visibleWindows(ctx).length === 2);
        for (const run of [first, second]) {
          assert.equal(run.child.exitCode, null);
          assert.match(run.stderr(), /no session bus .*this launch runs on its own/);
        }
      });
    },
  },
  {
    name: 'launches driven for automation on one bus both run',
    async run(ctx) {
      const bus = await startBus();
      // The driver takes one session at a time: the second launch gets its own.
      const driverEnv = { ...process.env, DISPLAY: ctx.display };
      delete driverEnv.WAYLAND_DISPLAY;
      const driver = await startDriver(driverEnv);
      try {
        const env = { DBUS_SESSION_BUS_ADDRESS: bus.address };
        await withApp(ctx, async (a) => {
          await pageReady(a.session);
          await withApp({ ...ctx, driver }, async (b) => {
            await pageReady(b.session);
            for (const run of [a, b]) {
              assert.ok(!fs.existsSync(run.exitFile), 'both launches still run');
              assert.ok(!run.stderr().includes(ALONE), run.stderr());
            }
            assert.equal(await a.session.execute('return window.__MORROWFELL__.label'), 'main');
            assert.equal(await b.session.execute('return window.__MORROWFELL__.label'), 'main');
          }, { env });
        }, { env });
      } finally {
        await driver.stop();
        await bus.stop();
      }
    },
  },
];
