// The test environment: a private X server, WebKitWebDriver on a free port,
// and the application started through a wrapper that records its exit code
// and gives it private XDG folders.

import { spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';

import { newSession, request } from './webdriver.mjs';

export function freePort() {
  return new Promise((resolve, reject) => {
    const srv = net.createServer();
    srv.unref();
    srv.on('error', reject);
    srv.listen(0, '127.0.0.1', () => {
      const { port } = srv.address();
      srv.close(() => resolve(port));
    });
  });
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Starts Xvfb on a display it picks itself (-displayfd). Returns { display, stop }.
export async function startXvfb() {
  const child = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1920x1080x24', '-nolisten', 'tcp'], {
    stdio: ['ignore', 'ignore', 'pipe', 'pipe'],
  });
  let err = '';
  child.stderr.on('data', (d) => { err += d; });
  const display = await new Promise((resolve, reject) => {
    let out = '';
    const timer = setTimeout(() => reject(new Error(`Xvfb did not start: ${err}`)), 15000);
    child.stdio[3].on('data', (d) => {
      out += d;
      if (out.includes('\n')) {
        clearTimeout(timer);
        resolve(':' + out.trim());
      }
    });
    child.on('exit', (code) => {
      clearTimeout(timer);
      reject(new Error(`Xvfb exited (${code}): ${err}`));
    });
  });
  return { display, stop: () => stopChild(child) };
}

// Ends a child process: TERM, then KILL after 3 s.
export async function stopChild(child) {
  if (child.exitCode !== null || child.signalCode !== null) return;
  const gone = new Promise((r) => child.once('exit', r));
  child.kill('SIGTERM');
  await Promise.race([gone, sleep(3000)]);
  if (child.exitCode === null && child.signalCode === null) child.kill('SIGKILL');
}

// Starts WebKitWebDriver on a free port. Returns { base, stop }.
export async function startDriver(env) {
  const port = await freePort();
  const child = spawn('WebKitWebDriver', [`--port=${port}`], { env, stdio: ['ignore', 'ignore', 'pipe'] });
  let err = '';
  child.stderr.on('data', (d) => { err += d; });
  const base = `http://127.0.0.1:${port}`;
  const end = Date.now() + 15000;
  for (;;) {
    if (child.exitCode !== null) throw new Error(`WebKitWebDriver exited: ${err}`);
    try {
      await request(base, 'GET', '/status');
      break;
    } catch {
      if (Date.now() > end) throw new Error(`WebKitWebDriver did not answer: ${err}`);
      await sleep(100);
    }
  }
  return { base, stop: () => stopChild(child), stderr: () => err };
}

// One launch of the application under the driver.
// A page function (text) that posts request text to the bridge and calls
// `done` with the JSON text of { ok: value } or { err: text }.
export const POST_REQUEST = `(text, done) => window.webkit.messageHandlers.morrowfell.postMessage(text).then(
  (answer) => done(typeof answer === 'string' ? '{"ok":' + answer + '}' : JSON.stringify({ err: 'an answer that is not JSON text' })),
  (e) => done(JSON.stringify({ err: e instanceof Error ? e.message : String(e) })))`;

// Posts request text to the bridge from the page: { ok } or { err }.
export async function postRequest(session, text) {
  return JSON.parse(
    await session.executeAsync(`(${POST_REQUEST})(arguments[0], arguments[arguments.length - 1]);`, [text]),
  );
}

export class AppRun {
  constructor(dir, session) {
    this.dir = dir;
    this.session = session;
  }

  get exitFile() { return path.join(this.dir, 'exit-code'); }
  get startFile() { return path.join(this.dir, 'start-ns'); }
  get stderrFile() { return path.join(this.dir, 'stderr'); }

  // Epoch milliseconds at which the wrapper started the process.
  startedAtMs() {
    return Number(BigInt(fs.readFileSync(this.startFile, 'utf8').trim()) / 1000000n);
  }

  // The process's exit code once it has ended (polled), or throws.
  async waitForExit(timeoutMs = 15000) {
    const end = Date.now() + timeoutMs;
    while (Date.now() < end) {
      if (fs.existsSync(this.exitFile)) {
        const text = fs.readFileSync(this.exitFile, 'utf8').trim();
        if (text !== '') return Number(text);
      }
      await sleep(50);
    }
    throw new Error('the application did not exit');
  }

  // Ends the session and makes sure the process is gone.
  async close() {
    await this.session.delete();
    let pid = 0;
    try {
      pid = Number(fs.readFileSync(path.join(this.dir, 'pid'), 'utf8'));
    } catch {
      return;
    }
    const end = Date.now() + 5000;
    while (!fs.existsSync(this.exitFile) && Date.now() < end) await sleep(50);
    if (!fs.existsSync(this.exitFile) && pid > 0) {
      try {
        process.kill(pid, 'SIGKILL');
      } catch {
        // already gone
      }
    }
  }

  stderr() {
    try {
      return fs.readFileSync(this.stderrFile, 'utf8');
    } catch {
      return '';
    }
  }

  // Calls a command through the page's bridge: { ok: value } when it answers
  // a value, { err: text } when it rejects the call.
  async invoke(cmd, args) {
    return postRequest(this.session, JSON.stringify(args === undefined ? { cmd } : { cmd, args }));
  }
}

// Launches the application with a fresh session. `home` keeps the XDG folders
// (pass the same one to see storage survive a restart); `env` adds variables
// to the application's environment (the language ones default to C.UTF-8).
export async function launchApp(ctx, { home, env = {} } = {}) {
  const dir = fs.mkdtempSync(path.join(ctx.tmp, 'run-'));
  const xdg = home ?? fs.mkdtempSync(path.join(ctx.tmp, 'home-'));
  const wrapper = path.join(dir, 'morrowfell-wrapper');
  const q = (s) => `'${String(s).replace(/'/g, `'\\''`)}'`;
  fs.writeFileSync(
    wrapper,
    `#!/bin/sh
date +%s%N > ${q(path.join(dir, 'start-ns'))}
export MESA_SHADER_CACHE_DISABLE=true
# The same language settings on every machine: the page then starts in French.
export LANG=C.UTF-8 LANGUAGE= LC_ALL=
export XDG_DATA_HOME=${q(path.join(xdg, 'data'))} XDG_CACHE_HOME=${q(path.join(xdg, 'cache'))} XDG_CONFIG_HOME=${q(path.join(xdg, 'config'))}
${Object.entries(env).map(([k, v]) => `export ${k}=${q(v)}\n`).join('')}${q(ctx.binary)} "$@" 2> ${q(path.join(dir, 'stderr'))} &
child=$!
echo $child > ${q(path.join(dir, 'pid'))}
trap 'kill -TERM $child 2>/dev/null' TERM INT HUP
wait $child
code=$?
while kill -0 $child 2>/dev/null; do wait $child; code=$?; done
echo $code > ${q(path.join(dir, 'exit-code'))}.tmp
mv ${q(path.join(dir, 'exit-code'))}.tmp ${q(path.join(dir, 'exit-code'))}
`,
    { mode: 0o755 },
  );
  const session = await newSession(ctx.driver.base, {
    'webkitgtk:browserOptions': { binary: wrapper, args: ['--automation'] },
  });
  await session.setTimeouts({ script: 20000 });
  return new AppRun(dir, session);
}

// The shared context of one e2e run.
export async function setupContext({ binary }) {
  if (!fs.existsSync(binary)) throw new Error(`no application binary at ${binary}`);
  const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'morrowfell-e2e-'));
  const xvfb = await startXvfb();
  const env = { ...process.env, DISPLAY: xvfb.display };
  delete env.WAYLAND_DISPLAY;
  let driver;
  try {
    driver = await startDriver(env);
  } catch (e) {
    await xvfb.stop();
    throw e;
  }
  return {
    binary,
    tmp,
    display: xvfb.display,
    driver,
    async teardown() {
      await driver.stop();
      await xvfb.stop();
      // Helper processes of the last launch may still be writing their caches
      // for a moment: removing the folder is best effort.
      for (let i = 0; i < 10; i++) {
        try {
          fs.rmSync(tmp, { recursive: true, force: true });
          return;
        } catch {
          await sleep(300);
        }
      }
      console.error(`(left ${tmp} behind)`);
    },
  };
}
