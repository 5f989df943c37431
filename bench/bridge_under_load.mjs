#!/usr/bin/env node
// What a large photo's load does to the bridge, in the real application under
// Xvfb: the control page sends a small event to the TV window every 50 ms
// through the native side, while one 24-megapixel JPEG is renamed into the
// watched folder (the control stage and the TV then both load it through the
// local-file scheme). Prints each event's latency against the time it was
// sent (relative to the rename), and the stalls of both pages' main threads
// (timer turns later than 100 ms), so that a late event can be put down to
// the native side (no page stalled) or to a page.
//
//   node bench/bridge_under_load.mjs [--build build-test] [photo.jpg]
// Without a photo, the reference photo of thumbnail_bench is made.

import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { launchApp, setupContext } from '../tests/e2e/lib/env.mjs';
import { switchTo } from '../tests/e2e/lib/windows.mjs';
import { startLiveShoot } from '../tests/e2e/live.e2e.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const argv = process.argv.slice(2);
let build = path.join(root, 'build-test');
let photo = null;
for (let i = 0; i < argv.length; i++) {
  if (argv[i] === '--build') build = path.resolve(argv[++i]);
  else photo = path.resolve(argv[i]);
}
if (!photo) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'mf-bridge-ref-'));
  execFileSync(path.join(build, 'thumbnail_bench'), ['--make-reference', dir]);
  photo = path.join(dir, 'ref.jpg');
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
// Notes every turn of a 10 ms timer that comes over 100 ms late: the page's main thread was busy.
const WATCH_STALLS = `
  window.__stalls = [];
  let last = performance.now();
  (function tick() {
    const t = performance.now();
    if (t - last > 100) window.__stalls.push([performance.timeOrigin + last, t - last]);
    last = t;
    setTimeout(tick, 10);
  })();`;

const ctx = await setupContext({ binary: path.join(build, 'morrowfell') });
const base = fs.mkdtempSync(path.join(os.tmpdir(), 'mf-bridge-'));
const folder = path.join(base, 'shoot');
fs.mkdirSync(folder);
const app = await launchApp(ctx);
try {
  const s = app.session;
  const handles = await startLiveShoot(app, folder);
  await switchTo(s, handles.tv);
  await s.execute(`
    const g = window.__MORROWFELL__;
    const deliver = g.dispatchEvent;
    window.__pings = [];
    g.dispatchEvent = (name, payload) => {
      if (name === 'bench-ping') window.__pings.push([payload.sent, performance.timeOrigin + performance.now()]);
      return deliver(name, payload);
    };
    ${WATCH_STALLS}
    return true;`);
  await switchTo(s, handles.main);
  await s.execute(`
    window.__pinger = setInterval(() => {
      const sent = performance.timeOrigin + performance.now();
      window.webkit.messageHandlers.morrowfell.postMessage(
        JSON.stringify({ cmd: 'plugin:event|emit_to', args: { target: 'tv', event: 'bench-ping', payload: { sent } } }));
    }, 50);
    ${WATCH_STALLS}
    return true;`);
  await sleep(3000);
  fs.copyFileSync(photo, path.join(base, 'x.jpg'));
  const renamed = Date.now();
  fs.renameSync(path.join(base, 'x.jpg'), path.join(folder, 'x.jpg'));
  await sleep(12000);
  await s.execute('clearInterval(window.__pinger); return true;');
  const mainStalls = await s.execute('return window.__stalls');
  await switchTo(s, handles.tv);
  const pings = await s.execute('return window.__pings');
  const tvStalls = await s.execute('return window.__stalls');

  const at = (t) => Math.round(t - renamed);
  const before = pings.filter(([sent]) => sent < renamed).map(([a, b]) => b - a).sort((x, y) => x - y);
  console.log(`load ${os.loadavg().map((l) => l.toFixed(1)).join(' ')}`);
  console.log(`before the rename: median latency ${before[Math.floor(before.length / 2)]?.toFixed(0)} ms over ${before.length} events`);
  console.log('after (ms after the rename: latency), events over 100 ms:');
  console.log('  ' + pings.filter(([sent, got]) => sent >= renamed && got - sent > 100).map(([a, b]) => `${at(a)}: ${Math.round(b - a)}`).join(', '));
  console.log('TV page stalls (start: length):      ' + tvStalls.map(([a, d]) => `${at(a)}: ${Math.round(d)}`).join(', '));
  console.log('control page stalls (start: length): ' + mainStalls.map(([a, d]) => `${at(a)}: ${Math.round(d)}`).join(', '));
} finally {
  await app.close();
  await ctx.teardown();
  fs.rmSync(base, { recursive: true, force: true });
}
