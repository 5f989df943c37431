#!/usr/bin/env node
// Time from process start to the page's first render, whole process, under
// Xvfb: the launch wrapper notes the start, the page's first contentful paint
// (or, without paint timing, the first rendered frame after #root filled)
// gives the end. Prints each run and the median.
//
//   node bench/startup.mjs --binary build-test/morrowfell [runs=5]
// Needs a build with -DMORROWFELL_AUTOMATION=ON.

import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { launchApp, setupContext } from '../tests/e2e/lib/env.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const argv = process.argv.slice(2);
let binary = path.join(root, 'build-test', 'morrowfell');
let runs = 5;
for (let i = 0; i < argv.length; i++) {
  if (argv[i] === '--binary') binary = path.resolve(argv[++i]);
  else runs = Number(argv[i]);
}

const ctx = await setupContext({ binary });
const times = [];
try {
  for (let i = 0; i < runs; i++) {
    const app = await launchApp(ctx);
    try {
      const renderedAt = await app.session.waitFor(
        () => app.session.execute(`
          const fcp = performance.getEntriesByType('paint').find((e) => e.name === 'first-contentful-paint');
          if (fcp) return performance.timeOrigin + fcp.startTime;
          if (!window.__mfFrame && document.getElementById('root')?.childElementCount > 0) {
            window.__mfFrame = -1;
            requestAnimationFrame(() => { window.__mfFrame = performance.timeOrigin + performance.now(); });
          }
          return window.__mfFrame > 0 ? window.__mfFrame : null;`),
        { intervalMs: 20, what: 'the first render' },
      );
      const ms = renderedAt - app.startedAtMs();
      times.push(ms);
      console.log(`run ${i + 1}: ${ms.toFixed(0)} ms`);
    } finally {
      await app.close();
    }
  }
} finally {
  await ctx.teardown();
}
times.sort((a, b) => a - b);
console.log(`median of ${times.length}: ${times[Math.floor(times.length / 2)].toFixed(0)} ms from process start to first render`);
