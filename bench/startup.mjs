#!/usr/bin/env node
// Time from process start to the first frame that shows the page's own
// content (its first contentful paint), whole process, under Xvfb, for the
// application and for its floor: a bare WebKitGTK window of the same size
// showing a small page (bench/minimal_window.cpp), started the same way by
// WebKitWebDriver and timed the same way, taking turns in one run. Prints
// each run, the medians, their ratio and where the time goes (process start
// to navigation, navigation to paint).
//
//   node bench/startup.mjs --binary build-rel/morrowfell [--floor build-rel/minimal_window] [--shader-cache DIR] [runs=7]
// The checks turn Mesa's shader cache off, so every start compiles the GL
// shaders afresh, as a machine's very first start does. --shader-cache keeps
// them in DIR, as a machine does from its second start on (one untimed start
// of each fills it first).
// Needs a build with -DMORROWFELL_AUTOMATION=ON and the benchmarks built.

import os from 'node:os';
import path from 'node:path';

import { launchApp, setupContext } from '../tests/e2e/lib/env.mjs';
import { benchArgs, median } from './lib/bench.mjs';

const args = benchArgs(process.argv.slice(2), ['floor', 'shader-cache']);
const { binary, numbers: [runs = 7] } = args;
const floor = args.floor ?? path.join(path.dirname(binary), 'minimal_window');

// Epoch milliseconds of navigation start and of the first contentful paint.
async function firstPaint(app) {
  return app.session.waitFor(
    () =>
      app.session.execute(`
        const fcp = performance.getEntriesByType('paint').find((e) => e.name === 'first-contentful-paint');
        return fcp ? [performance.timeOrigin, performance.timeOrigin + fcp.startTime] : null;`),
    { intervalMs: 10, what: 'the first contentful paint' },
  );
}

const cacheEnv = args['shader-cache']
  ? { MESA_SHADER_CACHE_DISABLE: 'false', MESA_SHADER_CACHE_DIR: args['shader-cache'] }
  : {};

const subjects = [
  { name: 'morrowfell', ctx: await setupContext({ binary }), total: [], page: [] },
  { name: 'floor', ctx: await setupContext({ binary: floor }), total: [], page: [] },
];
try {
  if (args['shader-cache'])
    for (const s of subjects) {
      const app = await launchApp(s.ctx, { env: cacheEnv });
      try {
        await firstPaint(app);
      } finally {
        await app.close();
      }
    }
  for (let i = 0; i < runs; i++) {
    for (const s of i % 2 ? [...subjects].reverse() : subjects) {
      const app = await launchApp(s.ctx, { env: cacheEnv });
      try {
        const [navigated, painted] = await firstPaint(app);
        const started = app.startedAtMs();
        s.total.push(painted - started);
        s.page.push(painted - navigated);
        console.log(
          `run ${i + 1} ${s.name.padEnd(10)} ${(painted - started).toFixed(0).padStart(5)} ms ` +
            `(start to navigation ${(navigated - started).toFixed(0)}, navigation to paint ${(painted - navigated).toFixed(0)})`,
        );
      } finally {
        await app.close();
      }
    }
  }
} finally {
  for (const s of subjects) await s.ctx.teardown();
}
const [ours, base] = subjects;
for (const s of subjects)
  console.log(`${s.name.padEnd(10)} median of ${s.total.length}: ${median(s.total).toFixed(0)} ms, of which navigation to paint ${median(s.page).toFixed(0)} ms`);
console.log(`ratio ${(median(ours.total) / median(base.total)).toFixed(2)} (target at most 1.15); load average ${os.loadavg().map((l) => l.toFixed(1)).join(' ')}`);
