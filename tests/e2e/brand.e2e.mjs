// The brand in the real application: the intro at start and its ways out,
// reduced motion taken from GTK's settings, and the credits dialog.

import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { assert, withApp } from './lib/assert.mjs';
import { introShown, pageReady, pressKey, skipIntro } from './lib/page.mjs';
import { openTv } from './lib/windows.mjs';
import { tinyPng } from './lib/photos.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
const VERSION = JSON.parse(fs.readFileSync(path.join(root, 'config', 'app.json'), 'utf8')).version;

// A text of the page in every language, read from the dictionaries.
function textsOf(key) {
  const dir = path.join(root, 'ui', 'src', 'i18n', 'dict');
  return fs.readdirSync(dir).map((f) => {
    const m = fs.readFileSync(path.join(dir, f), 'utf8').match(new RegExp(`"${key.replace(/\./g, '\\.')}": "([^"]*)"`));
    return m[1];
  });
}

// Watches the intro from now on. Page times are in ms from the document's
// DOMContentLoaded, when the intro starts (give or take a frame).
const watchIntro = (session) =>
  session.execute(`
    const nav = performance.getEntriesByType('navigation')[0];
    const start = nav ? nav.domContentLoadedEventEnd : performance.timing.domContentLoadedEventEnd - performance.timing.navigationStart;
    const since = () => performance.now() - start;
    const intro = document.querySelector('[data-testid=intro]');
    const w = (window.__introWatch = { watchedAt: since(), present: !!intro, leavingAtWatch: !!intro && intro.hasAttribute('data-leaving') });
    if (intro) new MutationObserver(() => {
      if (w.leftAt === undefined && intro.hasAttribute('data-leaving')) w.leftAt = since();
    }).observe(intro, { attributes: true });
    return w;`);
const introWatch = (session) => session.execute('return window.__introWatch');

// Runs `body` on a fresh load of the page until the intro could be watched
// before `before` ms had passed (a loaded machine may be slower).
async function withEarlyIntro(session, before, body) {
  for (let attempt = 0; ; attempt++) {
    await pageReady(session);
    const w = await watchIntro(session);
    if (w.present && !w.leavingAtWatch && w.watchedAt < before) return body(w);
    if (attempt === 4) throw new Error(`the intro could not be watched in time: ${JSON.stringify(w)}`);
    await session.execute('location.reload()');
    await session.waitFor(async () => (await session.execute('return !window.__introWatch')), { what: 'the reload' });
  }
}

async function clickCredits(session) {
  const names = ['Crédits', 'Credits', 'Mitwirkende', 'Créditos', 'Riconoscimenti'];
  await session.execute(
    `const b = [...document.querySelectorAll('button, a')].find((e) => arguments[0].includes(e.textContent.trim()));
     b.setAttribute('data-e2e', 'credits');`,
    [names],
  );
  await session.click(await session.findElement('[data-e2e=credits]'));
  await session.waitFor(() => session.execute('return !!document.querySelector("[role=dialog]")'), { what: 'the credits dialog' });
}

export const tests = [
  {
    name: 'the intro covers the control window at start and leaves at the first key, never shown in the TV window',
    async run(ctx) {
      await withApp(ctx, async (app) => {
        const s = app.session;
        assert.equal(await s.execute('return matchMedia("(prefers-reduced-motion: reduce)").matches'), false);
        await withEarlyIntro(s, 1500, async () => {
          const cover = await s.execute(`
            const r = document.querySelector('[data-testid=intro]').getBoundingClientRect();
            return { w: r.width, h: r.height, vw: innerWidth, vh: innerHeight, z: getComputedStyle(document.querySelector('[data-testid=intro]')).zIndex };`);
          assert.deepEqual([cover.w, cover.h], [cover.vw, cover.vh]);
          await pressKey(s, '\uE008');
          await s.waitFor(async () => !(await introShown(s)), { what: 'the intro to leave' });
          const w = await introWatch(s);
          // It began leaving at the key, well before its own 2.3 s.
          assert.ok(w.leftAt !== undefined && w.leftAt < 2000, JSON.stringify(w));
        });
        // It stays gone.
        await new Promise((r) => setTimeout(r, 2500));
        assert.equal(await introShown(s), false);

        const main = (await s.windowHandles())[0];
        await openTv(app, [main]);
        await pageReady(s);
        assert.equal(await introShown(s), false);
        assert.equal(await s.execute('return document.querySelectorAll("[data-testid=cursor-glow], svg.logo").length'), 0);
      });
    },
  },
  {
    name: 'without a key the intro stays about 2.3 s',
    async run(ctx) {
      await withApp(ctx, async (app) => {
        const s = app.session;
        await withEarlyIntro(s, 1500, async () => {
          await s.waitFor(async () => !(await introShown(s)), { what: 'the intro to leave', timeoutMs: 10000 });
          const w = await introWatch(s);
          assert.ok(w.leftAt >= 2100 && w.leftAt < 4000, JSON.stringify(w));
        });
      });
    },
  },
  {
    name: 'with gtk-enable-animations=false the page asks for reduced motion: the intro leaves after 300 ms, no glow, no motion',
    async run(ctx) {
      const home = fs.mkdtempSync(path.join(ctx.tmp, 'home-still-'));
      fs.mkdirSync(path.join(home, 'config', 'gtk-3.0'), { recursive: true });
      fs.writeFileSync(path.join(home, 'config', 'gtk-3.0', 'settings.ini'), '[Settings]\ngtk-enable-animations=false\n');
      await withApp(ctx, async (app) => {
        const s = app.session;
        await pageReady(s);
        assert.equal(await s.execute('return matchMedia("(prefers-reduced-motion: reduce)").matches'), true);
        // Watched before it leaves, it is seen to start leaving at about 300 ms;
        // watched later, it has left long before the 2.3 s of the animated intro.
        for (let attempt = 0; ; attempt++) {
          const w = await watchIntro(s);
          if (w.present && !w.leavingAtWatch) {
            await s.waitFor(async () => !(await introShown(s)), { what: 'the intro to leave' });
            const seen = await introWatch(s);
            assert.ok(seen.leftAt >= 200 && seen.leftAt < 1200, JSON.stringify(seen));
            break;
          }
          if (w.watchedAt < 2000) break;
          if (attempt === 3) throw new Error(`watched too late to tell: ${JSON.stringify(w)}`);
          await s.execute('location.reload()');
          await s.waitFor(async () => (await s.execute('return !window.__introWatch')), { what: 'the reload' });
          await pageReady(s);
        }
        await skipIntro(s);
        const still = await s.execute(`
          window.dispatchEvent(new PointerEvent('pointermove', { clientX: 300, clientY: 200 }));
          const disc = document.querySelector('[data-testid=cursor-glow]');
          const dot = document.querySelector('.brand .logo-dot');
          return { glow: disc ? disc.dataset.glow ?? null : 'none', shown: disc ? getComputedStyle(disc.parentElement).display : 'none',
                   dot: dot ? getComputedStyle(dot).animationName : 'missing', seq: document.querySelector('.brand svg.logo')?.dataset.seq ?? null };`);
        await new Promise((r) => setTimeout(r, 1500));
        const later = await s.execute(`return { glow: document.querySelector('[data-testid=cursor-glow]')?.dataset.glow ?? null,
          seq: document.querySelector('.brand svg.logo')?.dataset.seq ?? null }`);
        assert.deepEqual(still, { glow: null, shown: 'none', dot: 'none', seq: null });
        assert.deepEqual(later, { glow: null, seq: null });
      }, { home });
    },
  },
  {
    name: 'the credits dialog shows the version of config/app.json and eight privacy items; Escape closes it',
    async run(ctx) {
      await withApp(ctx, async (app) => {
        const s = app.session;
        await pageReady(s);
        await skipIntro(s);
        await clickCredits(s);
        await s.waitFor(
          async () => (await s.execute('return document.querySelector("[role=dialog] .dialog-head .muted").textContent')).endsWith(` ${VERSION}`),
          { what: 'the version in the subtitle' },
        );
        const head = await s.execute(`const d = document.querySelector('[role=dialog]');
          return { name: d.querySelector('h2').textContent, labelled: document.getElementById(d.getAttribute('aria-labelledby')).textContent,
                   logo: d.querySelector('svg.logo').getAttribute('width'), family: getComputedStyle(d.querySelector('h2')).fontFamily };`);
        assert.deepEqual(head, { name: 'Morrowfell', labelled: 'Morrowfell', logo: '56', family: head.family });
        assert.match(head.family, /Space Grotesk/);
        const tabs = await s.findElements('[role=tab]');
        assert.equal(tabs.length, 2);
        await s.click(tabs[1]);
        const items = await s.execute('return [...document.querySelectorAll("[role=tabpanel] li")].map((li) => li.textContent.length > 20)');
        assert.deepEqual(items, Array(8).fill(true));
        await pressKey(s, '\uE00C');
        await s.waitFor(async () => !(await s.execute('return !!document.querySelector("[role=dialog]")')), { what: 'the dialog to close' });
      });
    },
  },
  {
    name: 'the intro does not come back when the operator returns to the home screen',
    async run(ctx) {
      const folder = fs.mkdtempSync(path.join(ctx.tmp, 'intro-once-'));
      fs.writeFileSync(path.join(folder, 'IMG_0001.png'), tinyPng());
      await withApp(ctx, async (app) => {
        const s = app.session;
        await pageReady(s);
        await s.execute(`localStorage.setItem('morrowfell.lastFolder', arguments[0]); location.reload();`, [folder]);
        await s.waitFor(async () => (await s.execute('return document.querySelector("[data-testid=review]") !== null')), {
          what: 'the reloaded page',
        });
        await skipIntro(s);
        await s.click(await s.findElement('[data-testid=review]'));
        await s.waitFor(async () => (await s.execute('return document.querySelector("[data-screen]")?.dataset.screen')) === 'selection', {
          what: 'the selection screen',
        });
        await s.execute(
          `[...document.querySelectorAll('[data-screen=selection] button')].find((b) => arguments[0].includes(b.getAttribute('aria-label'))).setAttribute('data-e2e', 'back');`,
          [textsOf('sel.back')],
        );
        await s.click(await s.findElement('[data-e2e=back]'));
        await s.waitFor(async () => (await s.execute('return document.querySelector("[data-screen]")?.dataset.screen')) === 'home', {
          what: 'the home screen',
        });
        await new Promise((r) => setTimeout(r, 2500));
        assert.equal(await introShown(s), false);
      });
    },
  },
];
