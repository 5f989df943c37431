#!/usr/bin/env node
// Reviewing a session of 3,000 24-megapixel JPEGs in the real application
// under Xvfb, with a cold thumbnail cache (a fresh cache folder each run; the
// page cache dropped too when this runs as root):
//   - from pressing the review button to the grid shown, and to every tile of
//     the first screen painted with its thumbnail;
//   - beside it, the floor: the same thumbnails made directly by the native
//     thumbnail code (thumbnail_bench --batch) with as many threads as the
//     application has workers;
//   - a filter change (all -> "coeur" and back);
//   - frame times (requestAnimationFrame deltas) while the grid is scrolled
//     from top to bottom, and how long the last screen then waits for its
//     thumbnails; beside them, the frames of a plain text scroller scrolled
//     at the same pace in the same window (what the machine gives any page).
// The 3,000 photos are 30 distinct files (thumbnail_bench --make-photos, kept
// in /tmp/mf-review-bench-photos for later runs), each hard-linked 100 times:
// distinct paths, so distinct thumbnails.
//
//   node bench/review.mjs [--binary build-test/morrowfell] [--shader-cache DIR] [runs=3]
// MF_KEEP_PAGE_CACHE=1 leaves the page cache as it is.
// Needs a build with -DMORROWFELL_AUTOMATION=ON; builds thumbnail_bench in
// the binary's build folder.

import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { launchApp, setupContext } from '../tests/e2e/lib/env.mjs';
import { pageReady, skipIntro } from '../tests/e2e/lib/page.mjs';
import { setInnerSize } from '../tests/e2e/lib/windows.mjs';
import { benchArgs, median, newestProcessOf, processTreeSeconds, threadSeconds, threadSecondsSpent } from './lib/bench.mjs';

const args = benchArgs(process.argv.slice(2), ['shader-cache']);
const { binary, numbers: [runs = 3] } = args;
// The checks compile the GL shaders afresh at every start, as a machine's very
// first start does; with --shader-cache they are kept in DIR, as a machine does
// from its second start on (the first run then fills it).
const appEnv = args['shader-cache']
  ? { MESA_SHADER_CACHE_DISABLE: 'false', MESA_SHADER_CACHE_DIR: args['shader-cache'] }
  : {};
const build = path.dirname(binary);
const PHOTOS = 3000;
const DISTINCT = 30;
const WIDTH = 1280;
const HEIGHT = 820;
const SCROLL_PX_PER_S = 4000;
// The application's blocking workers: one per hardware thread, at least 2.
const workers = Math.max(2, os.cpus().length);

execFileSync('cmake', ['--build', build, '--target', 'thumbnail_bench', '--', '-j2'], { stdio: 'inherit' });
const thumbnailBench = path.join(build, 'thumbnail_bench');

const originals = '/tmp/mf-review-bench-photos';
const originalNames = Array.from({ length: DISTINCT }, (_, i) => `photo-${String(i + 1).padStart(2, '0')}.jpg`);
if (!originalNames.every((n) => fs.existsSync(path.join(originals, n)))) {
  console.log(`making ${DISTINCT} distinct 24-megapixel photos in ${originals} ...`);
  execFileSync(thumbnailBench, ['--make-photos', originals, String(DISTINCT)], { stdio: 'inherit' });
}

const work = fs.mkdtempSync('/tmp/mf-review-bench-');
const folder = path.join(work, 'Shoot 3000');
fs.mkdirSync(folder);
const names = [];
for (let i = 0; i < PHOTOS; i++) {
  const name = `IMG_${String(i + 1).padStart(4, '0')}.jpg`;
  fs.linkSync(path.join(originals, originalNames[i % DISTINCT]), path.join(folder, name));
  names.push(name);
}
// Marks as a reviewed session has them: some of every level, people, comments.
const marks = {};
names.forEach((name, i) => {
  if (i % 10 === 3) marks[name] = { level: 'coeur', emails: ['lea@example.lu'] };
  else if (i % 10 === 6) marks[name] = { level: 'peut', comment: 'recadrer' };
  else if (i % 10 === 8) marks[name] = { level: 'non' };
});
fs.writeFileSync(path.join(folder, '.morrowfell.json'), JSON.stringify({ version: 1, photos: marks }));
const firstCoeur = names.find((n) => marks[n]?.level === 'coeur');

// Empties the kernel's page cache so that the photos are read from disk; says whether it could.
function dropPageCache() {
  if (process.env.MF_KEEP_PAGE_CACHE === '1') return false;
  try {
    execFileSync('sync');
    fs.writeFileSync('/proc/sys/vm/drop_caches', '3');
    return true;
  } catch {
    return false;
  }
}

// In the page: calls `start` and resolves with the time from then to the first
// frame after `ready()` held, painted (ready is checked at each frame; the
// frame after the one where it held has drawn it).
const TIME_UNTIL = `
  window.__timeUntil = (start, ready, timeoutMs) => new Promise((resolve) => {
    const t0 = performance.now();
    let seenAt = null;
    const frame = (now) => {
      if (seenAt !== null) return resolve({ ms: now - t0, wall: performance.timeOrigin + t0 });
      if (ready()) seenAt = now;
      if (performance.now() - t0 > timeoutMs) return resolve({ ms: null });
      requestAnimationFrame(frame);
    };
    start();
    requestAnimationFrame(frame);
  });
  // The grid's tiles within its visible part.
  window.__visibleTiles = () => {
    const box = document.querySelector('.sel-scroll')?.getBoundingClientRect();
    if (!box) return [];
    return [...document.querySelectorAll('.sel-tile')].filter((t) => {
      const r = t.querySelector('.sel-tile-box').getBoundingClientRect();
      return r.bottom > box.top && r.top < box.bottom;
    });
  };
  // Every tile of the visible part shows its thumbnail (not the photo itself), loaded.
  window.__screenThumbed = () => {
    const tiles = window.__visibleTiles();
    return tiles.length > 0 && tiles.every((t) => {
      const img = t.querySelector('img.thumb.loaded');
      return !!img && img.getAttribute('src').includes('thumbs');
    });
  };
`;

const pct = (xs, p) => [...xs].sort((a, b) => a - b)[Math.min(xs.length - 1, Math.floor((xs.length * p) / 100))];
const fmt = (x) => (x === null || x === undefined ? 'n/a' : x.toFixed(0));

async function oneRun(ctx, run) {
  const home = fs.mkdtempSync(path.join(ctx.tmp, 'home-'));
  const app = await launchApp(ctx, { home, env: appEnv });
  const s = app.session;
  const r = {};
  try {
    await s.setTimeouts({ script: 180000 });
    await pageReady(s);
    await s.execute(
      `localStorage.setItem('morrowfell.lang', 'fr');
       localStorage.setItem('morrowfell.lastFolder', arguments[0]);
       location.reload();`,
      [folder],
    );
    await pageReady(s);
    await skipIntro(s);
    await setInnerSize(s, WIDTH, HEIGHT);
    await s.waitFor(() => s.execute('return !!document.querySelector("[data-testid=review]:not(:disabled)")'), { what: 'the review button' });
    r.pageCacheDropped = dropPageCache();
    await new Promise((res) => setTimeout(res, 500));

    // Press the review button; the grid, then the first screen of thumbnails.
    const pid = newestProcessOf(binary);
    const cpuBefore = processTreeSeconds(pid);
    const threadsBefore = threadSeconds(pid);
    Object.assign(
      r,
      await s.executeAsync(
        `${TIME_UNTIL}
         const done = arguments[arguments.length - 1];
         window.__timeUntil(() => document.querySelector('[data-testid=review]').click(),
           () => window.__visibleTiles().length > 0, 30000)
           .then((grid) => window.__timeUntil(() => {}, window.__screenThumbed, 60000)
             .then((thumbs) => done({
               gridMs: grid.ms,
               pressWall: grid.wall,
               firstScreenMs: thumbs.ms === null ? null : grid.ms + thumbs.ms,
               firstScreen: window.__visibleTiles().map((t) => t.dataset.name),
             })));`,
      ),
    );
    r.firstScreenCpu = processTreeSeconds(pid) - cpuBefore;
    r.firstScreenThreads = threadSecondsSpent(threadsBefore, threadSeconds(pid));
    const thumbDir = path.join(home, 'cache', 'lu.morrowfell.app', 'thumbs');
    r.thumbsMadeAtFirstScreen = fs.existsSync(thumbDir) ? fs.readdirSync(thumbDir).length : 0;
    // When the native side had written as many thumbnails as the first screen shows (the first
    // screen's are asked for first): what the page adds after that is loading and drawing them.
    const written = fs.existsSync(thumbDir) ? fs.readdirSync(thumbDir).map((n) => fs.statSync(path.join(thumbDir, n)).mtimeMs).sort((a, b) => a - b) : [];
    r.thumbsWrittenMs = written.length >= r.firstScreen.length ? written[r.firstScreen.length - 1] - r.pressWall : null;

    // A filter change and back to every photo: until the grid shows the filtered list's first photo first.
    const filter = (id, first) =>
      s.executeAsync(
        `const done = arguments[arguments.length - 1];
         window.__timeUntil(() => document.querySelector('[data-filter=' + arguments[0] + ']').click(),
           () => window.__visibleTiles()[0]?.dataset.name === arguments[1], 30000).then((t) => done(t.ms));`,
        [id, first],
      );
    r.filterCoeurMs = await filter('coeur', firstCoeur);
    r.filterAllMs = await filter('all', names[0]);
    await s.waitFor(() => s.execute('return window.__screenThumbed()'), { what: 'the first screen again', timeoutMs: 60000 });

    // Scroll from top to bottom at a steady pace; every frame's delta; then the last screen's thumbnails.
    Object.assign(
      r,
      await s.executeAsync(
        `const done = arguments[arguments.length - 1];
         const speed = arguments[0];
         const scroller = document.querySelector('.sel-scroll');
         const end = scroller.scrollHeight - scroller.clientHeight;
         const deltas = [];
         let t0 = null;
         let last = null;
         const frame = (now) => {
           if (t0 === null) t0 = now;
           if (last !== null) deltas.push(now - last);
           last = now;
           scroller.scrollTop = Math.min(end, ((now - t0) / 1000) * speed);
           if (scroller.scrollTop < end - 1) return requestAnimationFrame(frame);
           const scrolledMs = now - t0;
           window.__timeUntil(() => {}, window.__screenThumbed, 60000).then((t) =>
             done({ deltas, scrolledMs, scrollPx: end, lastScreenMs: t.ms }));
         };
         requestAnimationFrame(frame);`,
        [SCROLL_PX_PER_S],
      ),
    );
    r.thumbsMadeAfterScroll = fs.existsSync(thumbDir) ? fs.readdirSync(thumbDir).length : 0;

    // The floor: a plain text scroller over the page, scrolled at the same pace for five seconds.
    r.plainDeltas = await s.executeAsync(
      `const done = arguments[arguments.length - 1];
       const speed = arguments[0];
       const plain = document.createElement('div');
       plain.style.cssText = 'position:fixed;inset:0;z-index:100;overflow-y:auto;background:#fff;color:#000;font:14px sans-serif';
       plain.innerHTML = Array.from({ length: 5000 }, (_, i) => '<div style="height:40px">line ' + i + '</div>').join('');
       document.body.append(plain);
       const deltas = [];
       let t0 = null;
       let last = null;
       const frame = (now) => {
         if (t0 === null) t0 = now;
         if (last !== null) deltas.push(now - last);
         last = now;
         plain.scrollTop = ((now - t0) / 1000) * speed;
         if (now - t0 < 5000) return requestAnimationFrame(frame);
         plain.remove();
         done(deltas);
       };
       requestAnimationFrame(() => requestAnimationFrame(frame));`,
      [SCROLL_PX_PER_S],
    );
  } finally {
    await app.close();
  }
  // The floor: the first screen's thumbnails alone, on as many threads as the
  // workers, once the application is gone (its workers go on with the tiles
  // near the screen after the first screen, and would slow the floor down).
  dropPageCache();
  const floorDir = fs.mkdtempSync(path.join(ctx.tmp, 'floor-'));
  // The shell's `times` adds the processor time the floor used (user, system).
  const [floorOut, , floorTimes] = execFileSync(
    'sh',
    ['-c', '"$@"; times', 'floor', thumbnailBench, '--batch', String(workers), floorDir, ...r.firstScreen.map((n) => path.join(folder, n))],
    { encoding: 'utf8' },
  ).trim().split('\n');
  r.floorMs = Number(floorOut);
  r.floorCpu = floorTimes.split(' ').reduce((t, x) => {
    const [, m, sec] = x.match(/(\d+)m([\d.]+)s/);
    return t + Number(m) * 60 + Number(sec);
  }, 0);
  const d = r.deltas;
  const p = r.plainDeltas;
  console.log(`run ${run}: processor time until the first screen by thread: ${r.firstScreenThreads}`);
  console.log(
    `run ${run}: grid ${fmt(r.gridMs)} ms; first screen (${r.firstScreen.length} tiles) ${fmt(r.firstScreenMs)} ms, ` +
      `${fmt(r.firstScreenMs - r.gridMs)} ms after the grid; its thumbnails written by ${fmt(r.thumbsWrittenMs)} ms; floor ${fmt(r.floorMs)} ms; ` +
      `thumbnails made by then ${r.thumbsMadeAtFirstScreen}; processor time until then ${r.firstScreenCpu.toFixed(2)} s, floor's ${r.floorCpu.toFixed(2)} s; filter coeur ${fmt(r.filterCoeurMs)} ms, all ${fmt(r.filterAllMs)} ms; ` +
      `scroll ${r.scrollPx} px in ${fmt(r.scrolledMs)} ms, ${d.length} frames, median ${pct(d, 50).toFixed(1)} ms, ` +
      `p99 ${pct(d, 99).toFixed(1)} ms, max ${Math.max(...d).toFixed(1)} ms, over 50 ms: ${d.filter((x) => x > 50).length}; ` +
      `plain scroller ${p.length} frames, median ${pct(p, 50).toFixed(1)} ms, p99 ${pct(p, 99).toFixed(1)} ms, max ${Math.max(...p).toFixed(1)} ms; ` +
      `last screen thumbnails ${fmt(r.lastScreenMs)} ms after the scroll; thumbnails made ${r.thumbsMadeAfterScroll} of ${PHOTOS}; ` +
      `page cache ${r.pageCacheDropped ? 'dropped' : 'NOT dropped (not permitted)'}`,
  );
  return r;
}

const loadBefore = os.loadavg();
const ctx = await setupContext({ binary });
const results = [];
try {
  for (let i = 1; i <= runs; i++) results.push(await oneRun(ctx, i));
} finally {
  await ctx.teardown();
  fs.rmSync(work, { recursive: true, force: true });
}

const m = (key) => median(results.map((r) => r[key]));
const firstScreen = m('firstScreenMs');
const floor = m('floorMs');
const maxFrame = Math.max(...results.flatMap((r) => r.deltas));
console.log();
console.log(`${PHOTOS} photos (${DISTINCT} distinct 24 MP JPEGs), ${WIDTH} x ${HEIGHT}, ${workers} workers, medians of ${results.length} runs`);
console.log(`load average (1, 5, 15 min) before: ${loadBefore.map((x) => x.toFixed(2)).join(' ')}; after: ${os.loadavg().map((x) => x.toFixed(2)).join(' ')}`);
console.log(`grid shown:                 ${fmt(m('gridMs'))} ms   (goal < 300)`);
console.log(`first screen of thumbnails: ${fmt(firstScreen)} ms from the press, ${fmt(m('firstScreenMs') - m('gridMs'))} ms after the grid`);
console.log(`  as many thumbnails written as the first screen shows: ${fmt(m('thumbsWrittenMs'))} ms from the press`);
console.log(`  floor (same thumbnails, ${workers} threads, direct): ${fmt(floor)} ms; ratio ${(firstScreen / floor).toFixed(2)} (goal <= 1.3 with the shader cache kept)`);
console.log(`  processor time from the press to the first screen: ${m('firstScreenCpu').toFixed(2)} s (all the application's processes); the floor's: ${m('floorCpu').toFixed(2)} s`);
console.log(`  on ${os.cpus().length} cores that is at least ${fmt((m('firstScreenCpu') / os.cpus().length) * 1000)} ms of the whole machine, against ${fmt(m('floorCpu') / os.cpus().length * 1000)} ms for the floor's`);
console.log(`filter change:              ${fmt(m('filterCoeurMs'))} ms to "coeur", ${fmt(m('filterAllMs'))} ms back to all`);
const all = results.flatMap((r) => r.deltas);
const plain = results.flatMap((r) => r.plainDeltas);
console.log(`scroll frames:              median ${pct(all, 50).toFixed(1)} ms, p99 ${pct(all, 99).toFixed(1)} ms, worst ${maxFrame.toFixed(1)} ms (goal <= 50)`);
console.log(`  floor (plain text scroller, same window and pace): median ${pct(plain, 50).toFixed(1)} ms, p99 ${pct(plain, 99).toFixed(1)} ms, worst ${Math.max(...plain).toFixed(1)} ms`);
