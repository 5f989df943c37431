#!/usr/bin/env node
// The cursor glow under a pointer that moves every frame for 5 s, then rests,
// in the real application under Xvfb. Counts the animation frames our page
// requests (through a wrapper around requestAnimationFrame) and times our own
// frame callbacks and pointer handlers with performance.now(). The moving
// pointer is driven from the page with the unwrapped requestAnimationFrame, so
// it is not counted.
//
//   node bench/glow.mjs --binary build-test/morrowfell [runs=3]
// Needs a build with -DMORROWFELL_AUTOMATION=ON.

import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { launchApp, setupContext } from '../tests/e2e/lib/env.mjs';
import { appReady, skipIntro } from '../tests/e2e/lib/page.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const argv = process.argv.slice(2);
let binary = path.join(root, 'build-test', 'morrowfell');
let runs = 3;
for (let i = 0; i < argv.length; i++) {
  if (argv[i] === '--binary') binary = path.resolve(argv[++i]);
  else runs = Number(argv[i]);
}

const MEASURE = `
  const done = arguments[arguments.length - 1];
  const raf = window.requestAnimationFrame.bind(window);
  const stats = { moving: { requested: 0, callbacks: 0, maxCallbackMs: 0, over16: 0, handlers: 0, maxHandlerMs: 0 }, resting: { requested: 0 } };
  let phase = stats.moving;
  window.requestAnimationFrame = (cb) => {
    phase.requested++;
    return raf((ts) => {
      const t0 = performance.now();
      cb(ts);
      const ms = performance.now() - t0;
      if (phase === stats.moving) {
        stats.moving.callbacks++;
        stats.moving.maxCallbackMs = Math.max(stats.moving.maxCallbackMs, ms);
        if (ms > 16) stats.moving.over16++;
      }
    });
  };
  const w = innerWidth, h = innerHeight;
  const began = performance.now();
  let frames = 0;
  const move = (now) => {
    const t = (now - began) / 1000;
    const x = w / 2 + Math.cos(t * 2.1) * w * 0.4, y = h / 2 + Math.sin(t * 3.3) * h * 0.4;
    const t0 = performance.now();
    window.dispatchEvent(new PointerEvent('pointermove', { clientX: x, clientY: y, bubbles: true }));
    const ms = performance.now() - t0;
    stats.moving.handlers++;
    stats.moving.maxHandlerMs = Math.max(stats.moving.maxHandlerMs, ms);
    frames++;
    if (now - began < 5000) { raf(move); return; }
    // The pointer rests: let the glow catch up, then count what is still asked for over 2 s.
    setTimeout(() => {
      phase = stats.resting;
      setTimeout(() => { stats.drivenFrames = frames; window.requestAnimationFrame = raf; done(stats); }, 2000);
    }, 1500);
  };
  raf(move);`;

const ctx = await setupContext({ binary });
const results = [];
try {
  for (let i = 0; i < runs; i++) {
    const app = await launchApp(ctx);
    try {
      await app.session.setTimeouts({ script: 30000 });
      await appReady(app.session);
      await skipIntro(app.session);
      const r = await app.session.executeAsync(MEASURE);
      results.push(r);
      console.log(
        `run ${i + 1}: ${r.drivenFrames} pointer frames in 5 s; glow frames requested ${r.moving.requested}, ` +
          `slowest frame callback ${r.moving.maxCallbackMs.toFixed(2)} ms (${r.moving.over16} over 16 ms), ` +
          `slowest pointer handling ${r.moving.maxHandlerMs.toFixed(2)} ms; frames requested at rest: ${r.resting.requested}`,
      );
    } finally {
      await app.close();
    }
  }
} finally {
  await ctx.teardown();
}
const worst = (f) => Math.max(...results.map(f));
console.log(
  `worst of ${results.length}: frame callback ${worst((r) => r.moving.maxCallbackMs).toFixed(2)} ms, ` +
    `pointer handling ${worst((r) => r.moving.maxHandlerMs).toFixed(2)} ms, frames requested at rest ${worst((r) => r.resting.requested)}`,
);
