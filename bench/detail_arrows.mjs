#!/usr/bin/env node
// The detail view's arrow press in the real application under Xvfb, with the
// TV window following it: a live shoot with the TV on a folder of 24-megapixel
// JPEGs (distinct files), ended at once, the detail view opened on the first
// photo, then the right arrow pressed once the neighbours have had their time
// to be made ahead (--pause ms between presses). For each press:
//   - from the key event to the frame after the one that drew the next
//     photo's picture on the stage (that frame's drawing done);
//   - the full-size JPEG decodes of the application's processes during the
//     press (libdecode_counter.so, preloaded): the neighbour made ahead is
//     one; the TV showing the same photo should add none.
// Beside it, in the same window: the frame interval the machine gives a plain
// page (animation frames of a plain text page over the view for three
// seconds). Goal: the press shown in at most one frame over that interval
// (the key's frame and the one after it), and at most 50 ms.
//
//   node bench/detail_arrows.mjs [--binary build-test/morrowfell] [presses=12] [pause=1500] [extra small photos=0]
// MF_BENCH_CSS and MF_BENCH_TV_CSS add style rules to the control and TV pages (to see what a frame's time goes to).
// Needs a build with -DMORROWFELL_AUTOMATION=ON and the targets thumbnail_bench
// and decode_counter in the binary's build folder.

import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { launchApp, setupContext } from '../tests/e2e/lib/env.mjs';
import { pageReady, pressKey } from '../tests/e2e/lib/page.mjs';
import { switchTo } from '../tests/e2e/lib/windows.mjs';
import { startLiveShoot } from '../tests/e2e/live.e2e.mjs';
import { benchArgs, median, quantile } from './lib/bench.mjs';

const { binary, numbers: [presses = 12, pause = 1500, extra = 0] } = benchArgs(process.argv.slice(2));
const build = path.dirname(binary);
execFileSync('cmake', ['--build', build, '--target', 'thumbnail_bench', 'decode_counter', '--', '-j2'], { stdio: 'inherit' });
const load = () => os.loadavg().map((l) => l.toFixed(1)).join(' ');
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Distinct photos: the same file twice would be decoded once.
const originals = '/tmp/mf-detail-bench-photos';
const count = presses + 2;
const originalNames = Array.from({ length: count }, (_, i) => `photo-${String(i + 1).padStart(2, '0')}.jpg`);
if (!originalNames.every((n) => fs.existsSync(path.join(originals, n)))) {
  console.log(`making ${count} distinct 24-megapixel photos in ${originals} ...`);
  execFileSync(path.join(build, 'thumbnail_bench'), ['--make-photos', originals, String(count)], { stdio: 'inherit' });
}
const work = fs.mkdtempSync('/tmp/mf-detail-bench-');
const folder = path.join(work, 'shoot');
fs.mkdirSync(folder);
const names = originalNames.map((n, i) => {
  const name = `IMG_${String(i + 1).padStart(4, '0')}.jpg`;
  fs.linkSync(path.join(originals, n), path.join(folder, name));
  // In list order.
  const t = Date.now() / 1000 - 1000 + i;
  fs.utimesSync(path.join(folder, name), t, t);
  return name;
});
// A session of realistic length: small photos after the large ones, so that
// the strip holds them all while the arrows go through the large ones.
if (extra > 0) {
  const small = path.join(work, 'small.jpg');
  execFileSync('convert', ['-size', '600x400', 'gradient:#336-#cc9', small]);
  for (let i = 0; i < extra; i++) {
    const file = path.join(folder, `IMG_${String(names.length + i + 1).padStart(4, '0')}.jpg`);
    fs.linkSync(small, file);
  }
  for (let i = 0; i < extra; i++) {
    const t = Date.now() / 1000 - 900 + i / 100;
    fs.utimesSync(path.join(folder, `IMG_${String(names.length + i + 1).padStart(4, '0')}.jpg`), t, t);
  }
}
const decodeLog = path.join(work, 'decodes.log');
const fullDecodes = () => {
  try {
    return fs.readFileSync(decodeLog, 'utf8').split('\n').filter((l) => l.startsWith('full ')).length;
  } catch {
    return 0;
  }
};

const ctx = await setupContext({ binary });
try {
  const app = await launchApp(ctx, { env: { LD_PRELOAD: path.join(build, 'libdecode_counter.so'), MF_DECODE_LOG: decodeLog } });
  try {
    const s = app.session;
    const handles = await startLiveShoot(app, folder);
    await s.waitFor(() => s.execute("return document.querySelectorAll(\".strip-tile\").length > 0"), { what: "the strip" });
    await s.execute('[...document.querySelectorAll("button")].find((b) => b.textContent.includes("Terminer et choisir")).click(); return true;');
    await s.waitFor(() => s.execute('return !!document.querySelector(`.sel-tile[data-name="${arguments[0]}"]`)', [names[0]]), { what: 'the grid' });
    const order = await s.execute('return [...document.querySelectorAll(".sel-tile")].map((t) => t.dataset.name).slice(0, arguments[0])', [names.length]);
    if (order.join() !== names.join()) throw new Error(`the grid begins with ${order.join(', ')}, not ${names.join(', ')}`);
    await s.execute('document.querySelector(`.sel-tile[data-name="${arguments[0]}"]`).click(); return true;', [order[0]]);
    await s.waitFor(() => s.execute('return document.querySelector(".sel-detail h2")?.textContent === arguments[0]', [order[0]]), { what: 'the detail view' });
    if (process.env.MF_BENCH_TV_CSS) {
      await switchTo(s, handles.tv);
      await s.execute('const st = document.createElement("style"); st.textContent = arguments[0]; document.head.append(st); return true;', [process.env.MF_BENCH_TV_CSS]);
      await switchTo(s, handles.main);
    }
    if (process.env.MF_BENCH_CSS) await s.execute('const st = document.createElement("style"); st.textContent = arguments[0]; document.head.append(st); return true;', [process.env.MF_BENCH_CSS]);
    // At each key: its time; at each new picture on the stage: the frame after it.
    await s.execute(`
      window.__presses = [];
      addEventListener('keydown', (e) => window.__presses.push({ key: e.timeStamp }), { capture: true });
      new MutationObserver((records) => {
        for (const rec of records) for (const n of rec.addedNodes) {
          if (n.nodeType !== 1 || !(n.classList.contains('sel-stage-picture') || n.classList.contains('sel-stage-photo'))) continue;
          const p = window.__presses.at(-1);
          if (!p || p.inserted) continue;
          p.inserted = performance.now();
          p.name = n.getAttribute('aria-label') ?? n.getAttribute('alt');
          // The frame after the one that drew it: the drawing is done.
          requestAnimationFrame((t1) => {
            p.first = t1;
            requestAnimationFrame((t) => { p.frame = t; });
          });
        }
      }).observe(document.body, { childList: true, subtree: true });
      return true;`);
    const rows = [];
    await sleep(pause);
    for (let i = 1; i <= presses; i++) {
      const before = fullDecodes();
      await pressKey(s, '\uE014');
      await s.waitFor(() => s.execute('return window.__presses.at(-1)?.frame !== undefined'), { what: `press ${i} shown`, timeoutMs: 20000 });
      await sleep(pause);
      const p = await s.execute('return window.__presses.at(-1)');
      if (p.name !== order[i]) throw new Error(`press ${i} showed ${p.name}, not ${order[i]}`);
      rows.push({ ms: p.frame - p.key, script: p.inserted - p.key, first: p.first - p.inserted, drawn: p.frame - p.first, decodes: fullDecodes() - before });
    }
    // The TV shows the last photo.
    await switchTo(s, handles.tv);
    const tvSrc = await s.execute('const all = document.querySelectorAll(".tv-picture"); return all[all.length - 1]?.getAttribute("src")');
    await switchTo(s, handles.main);
    // The floor: a plain text page over the view, its animation frames for three seconds.
    const plain = await s.executeAsync(`
      const done = arguments[arguments.length - 1];
      const page = document.createElement('div');
      page.style.cssText = 'position:fixed;inset:0;z-index:100;background:#fff;color:#000;font:14px sans-serif';
      page.textContent = 'plain page';
      document.body.append(page);
      const deltas = [];
      let last = null;
      let t0 = null;
      const frame = (now) => {
        if (t0 === null) t0 = now;
        if (last !== null) deltas.push(now - last);
        last = now;
        page.textContent = 'plain page ' + deltas.length;
        if (now - t0 < 3000) return requestAnimationFrame(frame);
        page.remove();
        done(deltas);
      };
      requestAnimationFrame(frame);`);
    const ms = rows.map((r) => r.ms);
    const interval = median(plain);
    console.log(`\n${presses} arrow presses, ${pause} ms apart, 24-megapixel photos, the TV following; load ${load()}`);
    console.log(`  key to the frame showing the next photo: median ${median(ms).toFixed(1)} ms, p95 ${quantile(ms, 0.95).toFixed(1)} ms, worst ${Math.max(...ms).toFixed(1)} ms`);
    console.log(`    each: ${ms.map((x) => x.toFixed(0)).join(' ')}`);
    const part = (k) => median(rows.map((r) => r[k])).toFixed(1);
    console.log(`    medians: key to the picture in the document ${part('script')} ms, to the next frame ${part('first')} ms, that frame drawn ${part('drawn')} ms`);
    console.log(`  full-size decodes per press (the new neighbour, and the TV): ${rows.map((r) => r.decodes).join(' ')}`);
    console.log(`  the TV shows ${tvSrc?.includes(encodeURIComponent(order[presses])) ? 'the last photo' : `something else: ${tvSrc}`}`);
    console.log(`  floor: a plain page's frame interval, median ${interval.toFixed(1)} ms, p95 ${quantile(plain, 0.95).toFixed(1)} ms (${plain.length} frames)`);
    console.log(`  goal: median <= ${Math.min(50, 2 * interval).toFixed(1)} ms (one frame over the interval, at most 50 ms)`);
  } finally {
    await app.close();
  }
} finally {
  await ctx.teardown();
  fs.rmSync(work, { recursive: true, force: true });
}
