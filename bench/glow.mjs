#!/usr/bin/env node
// The cursor glow under a pointer that moves every frame for 5 s, then rests,
// in the real application under Xvfb. Counts the animation frames our page
// requests (through a wrapper around requestAnimationFrame) and times our own
// frame callbacks and pointer handlers with performance.now(). The moving
// pointer is driven from the page with the unwrapped requestAnimationFrame, so
// it is not counted. Once the pointer rests, it waits until the glow has caught
// up and counts the frames requested over the next 2 s (the goal is none).
//
//   node bench/glow.mjs --binary build-test/morrowfell [runs=3]
// Needs a build with -DMORROWFELL_AUTOMATION=ON.


import { launchApp, setupContext } from '../tests/e2e/lib/env.mjs';
import { pageReady, skipIntro } from '../tests/e2e/lib/page.mjs';
import { benchArgs } from './lib/bench.mjs';

const { binary, numbers: [runs = 3] } = benchArgs();

const MEASURE = `(async () => {
  const done = arguments[arguments.length - 1];
  const raf = window.requestAnimationFrame.bind(window);
  const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
  // Frames per second of an empty loop: what this display gives the page.
  const fps = (ms) => new Promise((resolve) => {
    let n = 0; const t0 = performance.now();
    const tick = (now) => { n++; if (now - t0 < ms) raf(tick); else resolve((n * 1000) / (now - t0)); };
    raf(tick);
  });
  const stats = { idleFps: await fps(2000), requested: 0, callbacks: [], handlers: [], max: { glow: 0, look: 0 } };
  let counting = true;
  window.requestAnimationFrame = (cb) => {
    if (counting) stats.requested++;
    stats.lastRequest = performance.now();
    // Which of ours it is: the glow's easing or the marks' look (the only one that reads layout).
    const kind = String(cb).includes('getBoundingClientRect') ? 'look' : 'glow';
    return raf((ts) => {
      const t0 = performance.now();
      cb(ts);
      const ms = performance.now() - t0;
      stats.callbacks.push(ms);
      stats.max[kind] = Math.max(stats.max[kind], ms);
    });
  };
  const w = innerWidth, h = innerHeight;
  const began = performance.now();
  let frames = 0;
  await new Promise((resolve) => {
    const move = (now) => {
      const t = (now - began) / 1000;
      const x = w / 2 + Math.cos(t * 2.1) * w * 0.4, y = h / 2 + Math.sin(t * 3.3) * h * 0.4;
      const t0 = performance.now();
      window.dispatchEvent(new PointerEvent('pointermove', { clientX: x, clientY: y, bubbles: true }));
      stats.handlers.push(performance.now() - t0);
      frames++;
      if (now - began < 5000) raf(move); else resolve();
    };
    raf(move);
  });
  stats.movingFps = (frames * 1000) / (performance.now() - began);
  stats.movingRequested = stats.requested;
  // The pointer rests: wait until the glow has caught up (no request for 2 s: a starved display
  // may leave long gaps between frames), then count for 2 s.
  const rested = performance.now();
  while (performance.now() - stats.lastRequest < 2000 && performance.now() - rested < 30000) await sleep(100);
  stats.catchUpMs = stats.lastRequest - rested;
  stats.requested = 0;
  await sleep(2000);
  stats.restRequested = stats.requested;
  window.requestAnimationFrame = raf;
  const q = (a, p) => { const b = [...a].sort((x, y) => x - y); return b[Math.min(b.length - 1, Math.floor(p * b.length))]; };
  done({ idleFps: stats.idleFps, movingFps: stats.movingFps, movingRequested: stats.movingRequested, catchUpMs: stats.catchUpMs,
         restRequested: stats.restRequested, callbacks: stats.callbacks.length, maxGlow: stats.max.glow, maxLook: stats.max.look,
         cbP50: q(stats.callbacks, 0.5), cbP99: q(stats.callbacks, 0.99), cbMax: Math.max(...stats.callbacks), cbOver16: stats.callbacks.filter((x) => x > 16).length,
         hMax: Math.max(...stats.handlers), hP99: q(stats.handlers, 0.99) });
})();`;

const ctx = await setupContext({ binary });
const results = [];
try {
  for (let i = 0; i < runs; i++) {
    const app = await launchApp(ctx);
    try {
      await app.session.setTimeouts({ script: 30000 });
      await pageReady(app.session);
      await skipIntro(app.session);
      const r = await app.session.executeAsync(MEASURE);
      results.push(r);
      console.log(
        `run ${i + 1}: ${r.idleFps.toFixed(0)} fps idle, ${r.movingFps.toFixed(0)} fps with the pointer moving; ` +
          `${r.movingRequested} frames requested while moving; our frame callbacks p50 ${r.cbP50.toFixed(2)} ms, ` +
          `p99 ${r.cbP99.toFixed(2)} ms, max ${r.cbMax.toFixed(2)} ms (${r.cbOver16} of ${r.callbacks} over 16 ms; slowest glow easing ${r.maxGlow.toFixed(2)} ms, ` +
          `slowest look ${r.maxLook.toFixed(2)} ms); ` +
          `pointer handling p99 ${r.hP99.toFixed(2)} ms, max ${r.hMax.toFixed(2)} ms; caught up ${r.catchUpMs.toFixed(0)} ms after the last move; ` +
          `frames requested at rest: ${r.restRequested}`,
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
  `worst of ${results.length}: frame callback ${worst((r) => r.cbMax).toFixed(2)} ms, ` +
    `pointer handling ${worst((r) => r.hMax).toFixed(2)} ms, frames requested at rest ${worst((r) => r.restRequested)}`,
);
