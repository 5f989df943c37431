#!/usr/bin/env node
// Folder to TV in the real application under Xvfb: a complete 24-megapixel
// JPEG renamed into the watched folder, to the first animation frame of the
// TV window after the picture entered its page decoded. Every time is read on
// the wall clock (Date.now() here, performance.timeOrigin + now() in the
// pages), so the rename and the frame are on the same clock. Split:
//   readiness  rename -> photo-added reaches the control page
//   page       photo-added in the control page -> its tv-show handed to the bridge
//   relay      tv-show handed to the bridge -> it reaches the TV page
//   start      tv-show in the TV page -> the picture's address is set
//   load       address set -> load event
//   decode     load event -> decode() resolved
//   render     decode() resolved -> the <img> in the TV page's document
//   paint      <img> in the document -> next animation frame
// at one photo a second and in bursts of five a second (photos overtaken by a
// newer one before they came up are counted, not timed). In each pass, the
// full-size JPEG decodes of the application's processes (counted by
// libdecode_counter.so, preloaded) against the photos shown on the control
// stage and on the TV; for the bursts, each burst's last photo to the TV's
// frame, beside a photo alone (the one-a-second pass). Beside it, in the
// same run, the floor: bench/webkit_floor (a bare WebKitGTK window) on the
// same file. Then, with 3,000 photos in the session, a rating key to the
// next frame after the feedback line changed in the control window.
//
//   node bench/live_road.mjs [--build build-test] [--photos 20] [--interval 1000] [--bursts 4] [--ratings 40] [--floor 10] [--css 'rules for the TV page']
// Needs a build with -DMORROWFELL_AUTOMATION=ON and the targets morrowfell,
// thumbnail_bench (for the reference photo), webkit_floor and decode_counter.

import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { launchApp, setupContext } from '../tests/e2e/lib/env.mjs';
import { pressKeys } from '../tests/e2e/lib/page.mjs';
import { switchTo } from '../tests/e2e/lib/windows.mjs';
import { startLiveShoot } from '../tests/e2e/live.e2e.mjs';
import { median, quantile, root } from './lib/bench.mjs';

const argv = process.argv.slice(2);
const opt = { css: '', build: path.join(root, 'build-test'), photos: 20, interval: 1000, bursts: 4, ratings: 40, floor: 10 };
for (let i = 0; i < argv.length; i++) {
  const key = argv[i].replace(/^--/, '');
  const value = argv[++i];
  opt[key] = key === 'build' ? path.resolve(value) : key === 'css' ? value : Number(value);
}
const binary = path.join(opt.build, 'morrowfell');
const decodeCounter = path.join(opt.build, 'libdecode_counter.so');
const decodeLog = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'mf-live-decodes-')), 'decodes.log');

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const ms = (x) => (Number.isFinite(x) ? x.toFixed(0).padStart(5) : '    -');
const load = () => os.loadavg().map((l) => l.toFixed(1)).join(' ');

// In the control page: when each photo-added arrives. In the TV page: when
// each tv-show arrives, each picture's address is set, loads and decodes, and
// enters the document, and the frame after that.
const INSTRUMENT_MAIN = `
  const now = () => performance.timeOrigin + performance.now();
  const g = window.__MORROWFELL__;
  window.__times = [];
  window.__sent = {};
  // Every picture the control stage shows.
  window.__staged = new Set();
  new MutationObserver(() => {
    for (const img of document.querySelectorAll('[data-testid=stage-photo].shown')) window.__staged.add(img.getAttribute('src'));
  }).observe(document.body, { childList: true, subtree: true, attributes: true, attributeFilter: ['class'] });
  const deliver = g.dispatchEvent;
  g.dispatchEvent = (name, payload) => {
    if (name === 'photo-added') window.__times.push({ name: payload?.name, added: now() });
    return deliver(name, payload);
  };
  // When the page hands each tv-show to the bridge.
  // On the handler's prototype: the handler object itself may be made anew on each access.
  try {
    const proto = Object.getPrototypeOf(window.webkit.messageHandlers.morrowfell);
    const post = proto.postMessage;
    proto.postMessage = function (text) {
      if (typeof text === 'string' && text.includes('tv-show')) {
        const src = JSON.parse(text)?.args?.payload?.src;
        if (src && !window.__sent[src]) window.__sent[src] = now();
      }
      return post.call(this, text);
    };
  } catch {}
  return true;`;
const INSTRUMENT_TV = `
  const now = () => performance.timeOrigin + performance.now();
  const g = window.__MORROWFELL__;
  const times = (window.__times = {});
  const at = (src) => (times[src] ??= {});
  const deliver = g.dispatchEvent;
  g.dispatchEvent = (name, payload) => {
    if (name === 'tv-show' && payload?.src && !at(payload.src).shown) at(payload.src).shown = now();
    return deliver(name, payload);
  };
  const decode = HTMLImageElement.prototype.decode;
  HTMLImageElement.prototype.decode = function () {
    const src = this.getAttribute('src');
    const r = at(src);
    r.set ??= now();
    if (this.complete && this.naturalWidth > 0) r.load ??= now();
    else this.addEventListener('load', () => { r.load ??= now(); }, { once: true });
    return decode.call(this).then((v) => { r.decoded ??= now(); return v; });
  };
  new MutationObserver((records) => {
    for (const rec of records) for (const n of rec.addedNodes) {
      if (n.nodeType !== 1 || !n.classList.contains('tv-picture')) continue;
      const r = at(n.getAttribute('src'));
      if (r.inserted) continue;
      r.inserted = now();
      requestAnimationFrame(() => { r.painted = now(); });
    }
  }).observe(document.body, { childList: true, subtree: true });
  return true;`;

function makeReference() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'mf-live-ref-'));
  execFileSync(path.join(opt.build, 'thumbnail_bench'), ['--make-reference', dir]);
  return path.join(dir, 'ref.jpg');
}

// One pass: `schedule` gives, for each photo, the milliseconds after the start at which it is renamed in.
async function runPass(app, handles, folder, staging, reference, label, schedule) {
  const s = app.session;
  const names = schedule.map((_, i) => `${label}_${String(i).padStart(3, '0')}.jpg`);
  for (const n of names) fs.copyFileSync(reference, path.join(staging, n));
  // The copies settle on disk first: the rename alone is timed.
  execFileSync('sync');
  await sleep(500);
  const renamed = {};
  const decodesBefore = readDecodes().length;
  const start = Date.now() + 200;
  for (let i = 0; i < names.length; i++) {
    const wait = start + schedule[i] - Date.now();
    if (wait > 0) await sleep(wait);
    renamed[names[i]] = Date.now();
    fs.renameSync(path.join(staging, names[i]), path.join(folder, names[i]));
  }
  const last = `asset://localhost/${encodeURIComponent(path.join(folder, names[names.length - 1]))}`;
  await switchTo(s, handles.tv);
  await s.waitFor(() => s.execute('return !!window.__times[arguments[0]]?.painted', [last]), { what: 'the last photo on the TV', timeoutMs: 60000 });
  await sleep(300);
  const tv = await s.execute('return window.__times');
  await switchTo(s, handles.main);
  const added = Object.fromEntries((await s.execute('return window.__times')).map((r) => [r.name, r.added]));
  const sent = await s.execute('return window.__sent');
  const staged = new Set(await s.execute('return [...window.__staged]'));
  const decodes = readDecodes().slice(decodesBefore);
  const rows = [];
  let overtaken = 0;
  let onStage = 0;
  let anywhere = 0;
  for (const name of names) {
    const src = `asset://localhost/${encodeURIComponent(path.join(folder, name))}`;
    const t = tv[src];
    if (staged.has(src)) onStage++;
    if (staged.has(src) || t?.painted) anywhere++;
    if (!t?.painted) {
      overtaken++;
      continue;
    }
    const r = renamed[name];
    rows.push({
      name,
      total: t.painted - r,
      readiness: added[name] - r,
      page: sent[src] - added[name],
      relay: t.shown - (sent[src] ?? added[name]),
      start: t.set - t.shown,
      load: t.load - t.set,
      decode: t.decoded - t.load,
      render: t.inserted - t.decoded,
      paint: t.painted - t.inserted,
    });
  }
  const shown = { tv: rows.length, stage: onStage, anywhere };
  const full = decodes.filter((d) => d.what === 'full').length;
  const started = decodes.filter((d) => d.what === 'start').length;
  return { rows, overtaken, names, shown, full, started };
}

// The lines libdecode_counter.so wrote so far: { what: 'start' | 'full', at, pid }.
function readDecodes() {
  try {
    return fs.readFileSync(decodeLog, 'utf8').trim().split('\n').filter(Boolean).map((l) => {
      const [what, at, pid] = l.split(' ');
      return { what, at: Number(at), pid: Number(pid) };
    });
  } catch {
    return [];
  }
}

function report(title, { rows, overtaken, names, shown, full, started }) {
  const keys = ['total', 'readiness', 'page', 'relay', 'start', 'load', 'decode', 'render', 'paint'];
  console.log(`\n${title}: ${rows.length} photos timed, ${overtaken} overtaken before they came up; load ${load()}`);
  console.log(
    `  ${names.length} photos: ${shown.anywhere} shown (${shown.stage} on the control stage, ${shown.tv} on the TV); ` +
      `full-size decodes ${full} (${started} started); goal: no more decodes than photos shown`,
  );
  console.log(`        ${keys.map((k) => k.padStart(9)).join('')}`);
  for (const [name, q] of [['median', 0.5], ['p95', 0.95]]) {
    console.log(`${name.padEnd(8)}${keys.map((k) => ms(quantile(rows.map((r) => r[k]), q)).padStart(9)).join('')}`);
  }
  return { median: median(rows.map((r) => r.total)), p95: quantile(rows.map((r) => r.total), 0.95) };
}

function floor(ctx, reference, count) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'mf-live-floor-'));
  const files = Array.from({ length: count }, (_, i) => {
    const f = path.join(dir, `floor_${i}.jpg`);
    fs.copyFileSync(reference, f);
    return f;
  });
  const out = spawnSync(path.join(opt.build, 'webkit_floor'), files, {
    env: { ...process.env, DISPLAY: ctx.display },
    encoding: 'utf8',
    timeout: 300000,
  });
  fs.rmSync(dir, { recursive: true, force: true });
  if (out.status !== 0) throw new Error(`webkit_floor failed: ${out.stderr}`);
  const runs = out.stdout.trim().split('\n').map((l) => JSON.parse(l));
  console.log(`\nfloor: a bare WebKitGTK page, ${count} copies of the same file each way; load ${load()}`);
  console.log('          load    decode  to frame   (ms from the address set; median / p95)');
  const floors = {};
  for (const way of ['file', 'scheme', 'memory', 'element']) {
    const rs = runs.filter((r) => r.way === way && !r.error);
    const col = (f) => `${ms(median(rs.map(f)))} /${ms(quantile(rs.map(f), 0.95))}`;
    // Drawn straight in the document, the decoded picture shows in the frame after its decode() resolved.
    const firstFrame = way === 'element' ? (r) => r.after - r.set : (r) => r.painted - r.set;
    const decode = (r) => r.decoded - r.load;
    console.log(`${way.padEnd(8)} ${col((r) => r.load - r.set)}  ${col(decode)}  ${col(firstFrame)}  ${rs.length} ok`);
    floors[way] = { median: median(rs.map(firstFrame)), p95: quantile(rs.map(firstFrame), 0.95) };
  }
  return floors;
}

// With 3,000 photos in the session: a rating key to the next frame after the feedback line changed.
async function ratingKeys(ctx, reference) {
  const folder = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'mf-live-3000-')), 'shoot');
  fs.mkdirSync(folder);
  const small = path.join(folder, '.small.jpg');
  execFileSync('convert', ['-size', '300x200', 'gradient:#335-#eda', small]);
  for (let i = 0; i < 3000; i++) fs.linkSync(small, path.join(folder, `IMG_${String(i).padStart(4, '0')}.jpg`));
  fs.rmSync(small);
  const app = await launchApp(ctx);
  try {
    const s = app.session;
    await startLiveShoot(app, folder);
    await s.waitFor(() => s.execute('return document.querySelector("[data-testid=pilot-counts]")?.textContent.includes("3000")'), {
      what: 'the 3,000 photos',
      timeoutMs: 60000,
    });
    await s.execute(`
      window.__keys = [];
      const feedback = () => document.querySelector('.rate-feedback');
      addEventListener('keydown', (e) => {
        const r = { key: e.key, down: e.timeStamp, start: performance.now() };
        window.__keys.push(r);
        const seen = new MutationObserver(() => {
          seen.disconnect();
          r.changed = performance.now();
          requestAnimationFrame(() => { r.painted = performance.now(); });
        });
        seen.observe(document.querySelector('.pilot-panel') ?? document.body, { subtree: true, childList: true, characterData: true, attributes: true });
      }, { capture: true });
      return true;`);
    const keys = ['1', '2', '3', '\uE012'];
    for (let i = 0; i < opt.ratings; i++) {
      await pressKeys(s, keys[i % keys.length]);
      await s.waitFor(() => s.execute('const k = window.__keys; return k.length === arguments[0] && k[k.length - 1].painted !== undefined', [i + 1]), {
        what: 'the feedback painted',
      });
      await sleep(50);
    }
    const rows = (await s.execute('return window.__keys')).filter((r) => r.key !== 'ArrowLeft');
    const script = rows.map((r) => r.changed - r.start);
    const toFrame = rows.map((r) => r.painted - r.down);
    console.log(`\n3,000 photos, a rating key (${rows.length} presses); load ${load()}`);
    console.log(`  key handler to feedback in the document (script): median ${median(script).toFixed(1)} ms, p95 ${quantile(script, 0.95).toFixed(1)} ms`);
    console.log(`  key event to the next frame after it:             median ${median(toFrame).toFixed(1)} ms, p95 ${quantile(toFrame, 0.95).toFixed(1)} ms`);
    console.log('  goal: median at most one frame (16 ms of script)');
  } finally {
    await app.close();
    fs.rmSync(path.dirname(folder), { recursive: true, force: true });
  }
}

const reference = makeReference();
console.log(`reference: ${reference} (${(fs.statSync(reference).size / 1e6).toFixed(1)} MB); ${os.cpus().length} cores, load ${load()}`);
const ctx = await setupContext({ binary });
try {
  const base = fs.mkdtempSync(path.join(os.tmpdir(), 'mf-live-'));
  const staging = path.join(base, 'camera');
  const folder = path.join(base, 'shoot');
  fs.mkdirSync(staging);
  fs.mkdirSync(folder);
  const app = await launchApp(ctx, { env: { LD_PRELOAD: decodeCounter, MF_DECODE_LOG: decodeLog } });
  let results;
  try {
    const s = app.session;
    const handles = await startLiveShoot(app, folder);
    await s.execute(INSTRUMENT_MAIN);
    await switchTo(s, handles.tv);
    await s.execute(INSTRUMENT_TV);
    // --css: a style sheet added to the TV page, to try what a rule changes.
    if (opt.css) await s.execute('const st = document.createElement("style"); st.textContent = arguments[0]; document.head.append(st); return true;', [opt.css]);
    await switchTo(s, handles.main);
    const steady = report(
      `one photo every ${opt.interval} ms`,
      await runPass(app, handles, folder, staging, reference, 'steady', Array.from({ length: opt.photos }, (_, i) => i * opt.interval)),
    );
    let bursts = { median: NaN, p95: NaN };
    if (opt.bursts > 0) {
      const pass = await runPass(app, handles, folder, staging, reference, 'burst', Array.from({ length: opt.bursts * 5 }, (_, i) => Math.floor(i / 5) * 3000 + (i % 5) * 200));
      bursts = report('bursts of five a second (3 s apart)', pass);
      // Each burst's last photo, from its rename to the TV's frame.
      const lasts = pass.names.filter((_, i) => i % 5 === 4).map((n) => pass.rows.find((r) => r.name === n)?.total ?? NaN);
      console.log(`  each burst's last photo to the TV's frame: ${lasts.map((t) => ms(t).trim()).join(', ')} ms (median ${ms(median(lasts)).trim()}); a photo alone: median ${ms(steady.median).trim()} ms`);
    }
    results = { steady, bursts };
  } finally {
    await app.close();
  }
  if (opt.floor > 0) {
    const f = floor(ctx, reference, opt.floor).file;
    console.log(`\ngoal: median <= 150 + 1.1 x floor = ${(150 + 1.1 * f.median).toFixed(0)} ms, p95 <= 1.3 x (150 + floor) = ${(1.3 * (150 + f.p95)).toFixed(0)} ms`);
  }
  console.log(`steady: median ${results.steady.median.toFixed(0)} ms, p95 ${results.steady.p95.toFixed(0)} ms; bursts: median ${results.bursts.median.toFixed(0)} ms, p95 ${results.bursts.p95.toFixed(0)} ms`);
  if (opt.ratings > 0) await ratingKeys(ctx, reference);
  fs.rmSync(base, { recursive: true, force: true });
} finally {
  await ctx.teardown();
}
