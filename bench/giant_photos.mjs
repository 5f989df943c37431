#!/usr/bin/env node
// What many large photos and giant or fake ones cost the application when a
// page asks for them: the resident memory of the application's own process
// (which reads the photos it hands over) and of the page process (which holds
// and decodes them), sampled every 20 ms, and how long the answers take.
//   - 20 photos of 63 MiB asked at once: the asset scheme holds at most
//     256 MiB of photos read whole and streams the rest; what WebKit keeps
//     of the bytes it is handed comes on top.
//   - a 2 GiB sparse .jpg and a header of 65,500 x 65,500 pixels: refused
//     from their size or header, so neither process grows.
//
//   node bench/giant_photos.mjs [--binary build-test/morrowfell]
// Needs a build with -DMORROWFELL_AUTOMATION=ON.

import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

import { launchApp, setupContext } from '../tests/e2e/lib/env.mjs';
import { assetUrl, pageReady } from '../tests/e2e/lib/page.mjs';
import { benchArgs, newestProcessOf } from './lib/bench.mjs';

const { binary } = benchArgs();
const MiB = 1 << 20;

function rssMiB(pid) {
  try {
    const m = /VmRSS:\s+(\d+) kB/.exec(fs.readFileSync(`/proc/${pid}/status`, 'utf8'));
    return m ? Number(m[1]) / 1024 : 0;
  } catch {
    return 0;
  }
}

function pageProcesses(appPid) {
  const out = execFileSync('sh', ['-c', `pgrep -P ${Number(appPid)} -f WebKitWebProcess || true`], { encoding: 'utf8' });
  return out.trim().split('\n').filter(Boolean).map(Number);
}

// Runs `load` while sampling both processes; their resident memory before and at the peak.
async function measure(appPid, load) {
  const pages = pageProcesses(appPid);
  const pageRss = () => pages.reduce((sum, p) => sum + rssMiB(p), 0);
  const before = { app: rssMiB(appPid), page: pageRss() };
  const peak = { ...before };
  const timer = setInterval(() => {
    peak.app = Math.max(peak.app, rssMiB(appPid));
    peak.page = Math.max(peak.page, pageRss());
  }, 20);
  const t0 = performance.now();
  const result = await load();
  const ms = performance.now() - t0;
  await new Promise((r) => setTimeout(r, 300));
  clearInterval(timer);
  return { before, peak, ms, result };
}

// Asks for every URL at once; how many loaded, once every one has answered.
async function loadAll(s, urls) {
  await s.execute(
    `const state = (window.__giant = { left: arguments[0].length, shown: 0 });
     for (const url of arguments[0]) {
       const img = new Image();
       img.onload = () => { state.shown++; state.left--; };
       img.onerror = () => { state.left--; };
       img.src = url;
     }`,
    [urls],
  );
  for (;;) {
    const state = await s.execute('return window.__giant');
    if (state.left === 0) return state.shown;
    await new Promise((r) => setTimeout(r, 50));
  }
}

const work = fs.mkdtempSync('/tmp/mf-giant-bench-');
const folder = path.join(work, 'Shoot');
fs.mkdirSync(folder);
// A real 1200 x 800 JPEG followed by bytes up to 63 MiB: the file is as large
// as a big camera's, its picture small, so what is measured is the bytes.
execFileSync('convert', ['-size', '1200x800', 'gradient:#e0567a-#2b2a63', '-quality', '85', path.join(work, 'seed.jpg')]);
const seed = fs.readFileSync(path.join(work, 'seed.jpg'));
const big = [];
for (let i = 0; i < 20; i++) {
  const p = path.join(folder, `BIG_${String(i).padStart(2, '0')}.jpg`);
  const fd = fs.openSync(p, 'w');
  fs.writeSync(fd, seed);
  fs.writeSync(fd, Buffer.alloc(63 * MiB - seed.length, i + 1));
  fs.closeSync(fd);
  big.push(p);
}
const jpegHead = (w, h) => Buffer.from([0xff, 0xd8, 0xff, 0xc0, 0x00, 0x11, 0x08, h >> 8, h & 255, w >> 8, w & 255, 3]);
fs.writeFileSync(path.join(folder, 'sparse.jpg'), jpegHead(4000, 3000));
fs.truncateSync(path.join(folder, 'sparse.jpg'), 2 ** 31);
fs.writeFileSync(path.join(folder, 'fake.jpg'), Buffer.concat([jpegHead(65500, 65500), seed.subarray(2)]));

const ctx = await setupContext({ binary });
const lines = [];
try {
  const app = await launchApp(ctx, { home: path.join(work, 'home') });
  try {
    const s = app.session;
    await pageReady(s);
    const opened = await app.invoke('open_folder', { folder, watch: false });
    if (!opened.ok) throw new Error(JSON.stringify(opened));
    const pid = newestProcessOf(binary);
    await new Promise((r) => setTimeout(r, 1000));
    const many = await measure(pid, () => loadAll(s, big.map(assetUrl)));
    lines.push(
      `20 x 63 MiB at once: ${many.result} of 20 shown in ${many.ms.toFixed(0)} ms; ` +
        `application ${many.before.app.toFixed(0)} -> peak ${many.peak.app.toFixed(0)} MiB (+${(many.peak.app - many.before.app).toFixed(0)}; read-whole cap 256); ` +
        `page ${many.before.page.toFixed(0)} -> peak ${many.peak.page.toFixed(0)} MiB`,
    );
    await s.execute('location.reload()');
    await pageReady(s);
    await new Promise((r) => setTimeout(r, 1000));
    const fakes = await measure(pid, () => loadAll(s, [path.join(folder, 'sparse.jpg'), path.join(folder, 'fake.jpg')].map(assetUrl)));
    lines.push(
      `2 GiB sparse + 65,500 x 65,500 header: ${fakes.result} of 2 shown, answered in ${fakes.ms.toFixed(0)} ms; ` +
        `application ${fakes.before.app.toFixed(0)} -> peak ${fakes.peak.app.toFixed(0)} MiB; ` +
        `page ${fakes.before.page.toFixed(0)} -> peak ${fakes.peak.page.toFixed(0)} MiB`,
    );
  } finally {
    await app.close();
  }
} finally {
  await ctx.teardown();
  fs.rmSync(work, { recursive: true, force: true });
}
for (const line of lines) console.log(line);
