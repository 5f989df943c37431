#!/usr/bin/env node
// What the application costs at rest: the processor time its page processes
// (WebKit's page, compositor and software GL threads) and its own process use
// over a few seconds while nothing happens, on the home screen, on the live
// screen (with the TV window) and on the selection screen, in cores (1.0 is
// one core busy the whole time). Under Xvfb the GL is software: every frame
// the compositor draws is paid for by the processor.
//
//   node bench/idle_cpu.mjs [--binary build-rel/morrowfell] [seconds=3]
// Needs a build with -DMORROWFELL_AUTOMATION=ON.

import fs from 'node:fs';
import path from 'node:path';

import { launchApp, setupContext } from '../tests/e2e/lib/env.mjs';
import { makeJpegs, startLiveShoot } from '../tests/e2e/live.e2e.mjs';
import { skipIntro } from '../tests/e2e/lib/page.mjs';
import { benchArgs, newestProcessOf, processTreeSeconds } from './lib/bench.mjs';

const { binary, numbers: [seconds = 3] } = benchArgs();
async function coresAtRest(appPid) {
  await new Promise((r) => setTimeout(r, 1000));
  const before = processTreeSeconds(appPid);
  await new Promise((r) => setTimeout(r, seconds * 1000));
  return (processTreeSeconds(appPid) - before) / seconds;
}

const work = fs.mkdtempSync('/tmp/mf-idle-bench-');
const folder = path.join(work, 'Shoot');
makeJpegs(folder, ['IMG_0001.jpg', 'IMG_0002.jpg', 'IMG_0003.jpg']);
const ctx = await setupContext({ binary });
const results = [];
try {
  const app = await launchApp(ctx, { home: path.join(work, 'home') });
  const s = app.session;
  const pid = newestProcessOf(binary);
  try {
    await startLiveShoot(app, folder);
    results.push(['live screen, TV open', await coresAtRest(pid)]);
    // Its French label: "Terminer et choisir".
    await s.execute(`[...document.querySelectorAll('button')].find((b) => b.textContent.includes('Terminer'))?.click()`);
    await s.waitFor(() => s.execute('return !!document.querySelector("[data-screen=selection]")'), { what: 'the selection screen' });
    results.push(['selection screen', await coresAtRest(pid)]);
    await s.execute(`localStorage.setItem('morrowfell.useTv', 'false'); location.reload();`);
    await s.waitFor(() => s.execute('return !!document.querySelector("[data-screen=home]")'), { what: 'the home screen' });
    await skipIntro(s);
    results.push(['home screen', await coresAtRest(pid)]);
  } finally {
    await app.close();
  }
} finally {
  await ctx.teardown();
  fs.rmSync(work, { recursive: true, force: true });
}
for (const [what, cores] of results) console.log(`${what.padEnd(22)} ${cores.toFixed(2)} cores`);
