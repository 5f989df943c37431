#!/usr/bin/env node
// The page's cost of a burst in the real application, under Xvfb: a live
// shoot on a folder of 50,000 photos with a mark for each, then 300 complete
// photos renamed in at once. Prints the page script the 300 `photo-added`
// events cost where they are delivered (the bridge's dispatch: the session
// model's append and its listeners), and the page's main thread busy time
// from the first event until the last photo is on screen (the script above
// plus the screen's renders, style, layout and paint): an upper bound.
//
//   node bench/page_append.mjs --binary build-rel/morrowfell [photos=50000] [burst=300]
// Needs a build with -DMORROWFELL_AUTOMATION=ON.

import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { launchApp, setupContext } from '../tests/e2e/lib/env.mjs';
import { pageReady, skipIntro } from '../tests/e2e/lib/page.mjs';
import { benchArgs } from './lib/bench.mjs';

const { binary, numbers: [listed = 50000, burst = 300] } = benchArgs();

const ctx = await setupContext({ binary });
try {
  // The shoot so far: empty files an hour old (listed without being read)
  // and a session file with a mark for each.
  const folder = path.join(ctx.tmp, 'shoot');
  const staging = path.join(ctx.tmp, 'staging');
  fs.mkdirSync(folder);
  fs.mkdirSync(staging);
  const old = Date.now() / 1000 - 3600;
  const marks = {};
  const levels = ['coeur', 'peut', 'non'];
  for (let i = 0; i < listed; i++) {
    const name = `OLD_${String(i).padStart(6, '0')}.jpg`;
    const file = path.join(folder, name);
    fs.closeSync(fs.openSync(file, 'w'));
    fs.utimesSync(file, old, old);
    marks[name] = { level: levels[i % 3], comment: i % 7 ? undefined : `note ${i}` };
  }
  fs.writeFileSync(path.join(folder, '.morrowfell.json'), JSON.stringify({ version: 1, photos: marks }));
  const sample = path.join(staging, 'sample.jpg');
  execFileSync('convert', ['-size', '64x48', 'gradient:#2b4c7e-#e0a96d', '-quality', '85', sample]);
  const bytes = fs.readFileSync(sample);
  fs.rmSync(sample);
  for (let i = 0; i < burst; i++) fs.writeFileSync(path.join(staging, `NEW_${String(i).padStart(4, '0')}.jpg`), bytes);

  const app = await launchApp(ctx);
  try {
    const s = app.session;
    await pageReady(s);
    await s.execute(`localStorage.setItem('morrowfell.lastFolder', arguments[0]); localStorage.setItem('morrowfell.useTv', 'false'); location.reload();`, [folder]);
    await new Promise((r) => setTimeout(r, 300));
    await pageReady(s);
    await skipIntro(s);
    const t0 = Date.now();
    await s.execute('document.querySelector("[data-testid=start]").click()');
    await s.waitFor(() => s.execute('return !!document.querySelector(".pilot, [data-testid=pilot]")'), {
      what: 'the live-shoot screen',
      timeoutMs: 120000,
    });
    console.log(`live shoot on ${listed} photos opened in ${Date.now() - t0} ms`);
    await new Promise((r) => setTimeout(r, 1500));

    // Time each delivery, and watch the main thread: a message loop that
    // notes every gap longer than 1 ms (another task ran meanwhile).
    await s.execute(`
      const m = window.__MORROWFELL__;
      const original = m.dispatchEvent;
      window.__burst = { events: 0, dispatchMs: 0, first: 0, last: 0, busy: [] };
      m.dispatchEvent = function (name, payload) {
        const t = performance.now();
        try { return original.call(this, name, payload); } finally {
          const b = window.__burst, end = performance.now();
          if (name === 'photo-added') { b.events++; b.dispatchMs += end - t; if (!b.first) b.first = t; b.last = end; }
        }
      };
      const ch = new MessageChannel();
      let prev = performance.now();
      ch.port1.onmessage = () => {
        const now = performance.now();
        if (now - prev > 1) window.__burst.busy.push([prev, now]);
        prev = now;
        if (!window.__burstStop) ch.port2.postMessage(0);
      };
      ch.port2.postMessage(0);`);

    for (let i = 0; i < burst; i++) {
      const name = `NEW_${String(i).padStart(4, '0')}.jpg`;
      fs.renameSync(path.join(staging, name), path.join(folder, name));
    }
    await s.waitFor(() => s.execute('return window.__burst.events'), { what: 'the first photo' });
    await s.waitFor(async () => (await s.execute('return window.__burst.events')) >= burst, {
      what: `${burst} photos`,
      timeoutMs: 60000,
    });
    await new Promise((r) => setTimeout(r, 1000));
    const r = await s.execute(`
      window.__burstStop = true;
      const b = window.__burst;
      const busy = b.busy.filter(([a, z]) => z > b.first).reduce((sum, [a, z]) => sum + (z - Math.max(a, b.first)), 0);
      return { events: b.events, dispatchMs: b.dispatchMs, spanMs: b.last - b.first, busy };`);
    console.log(
      `${r.events} photo-added into ${listed} photos: page script at delivery ${r.dispatchMs.toFixed(1)} ms in total ` +
        `(target under 50 ms), over ${r.spanMs.toFixed(0)} ms; main thread busy from the first event on: ${r.busy.toFixed(1)} ms; ` +
        `load average ${os.loadavg().map((l) => l.toFixed(1)).join(' ')}`,
    );
  } finally {
    await app.close();
  }
} finally {
  await ctx.teardown();
}
