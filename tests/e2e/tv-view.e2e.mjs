// The model's TV view in the real application: what the control window's
// tv-show messages put on the TV, its announcement with tv-ready, the black
// start whatever the theme, and full screen by double click and Escape.

import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

import { assert, withApp } from './lib/assert.mjs';
import { pageReady } from './lib/page.mjs';
import { saveShot } from './lib/shots.mjs';
import { withWeston } from './lib/weston.mjs';
import { openTv, switchTo } from './lib/windows.mjs';

const BLACK = 'rgb(0, 0, 0)';
// How long the nested compositor may take to follow a window change on a loaded machine.
const SLOW = 30000;
const TRANSPARENT = 'rgba(0, 0, 0, 0)';
const assetUrl = (file) => 'asset://localhost/' + encodeURIComponent(file);

// A session folder with a landscape and a portrait photo.
function shootFolder(ctx) {
  const dir = fs.mkdtempSync(path.join(ctx.tmp, 'tv-shoot-'));
  const draw = (name, size, gradient, shape) =>
    execFileSync('convert', ['-size', size, `gradient:${gradient}`, '-fill', '#ffffffb0', '-draw', shape, '-quality', '90', path.join(dir, name)]);
  draw('paysage.jpg', '1800x1200', '#1d3b6e-#e9a66b', 'circle 900,600 900,330');
  draw('portrait.jpg', '1000x1500', '#2e6b4f-#f2e3c6', 'roundrectangle 250,350 750,1150 60,60');
  return { dir, landscape: path.join(dir, 'paysage.jpg'), portrait: path.join(dir, 'portrait.jpg') };
}

// Counts, in the current window, the events the native side delivers to it.
const recordEvents = (session) =>
  session.execute(`
    const g = window.__MORROWFELL__;
    if (!window.__events) {
      window.__events = [];
      const deliver = g.dispatchEvent;
      g.dispatchEvent = (name, payload) => { window.__events.push(name); return deliver(name, payload); };
    }
    return true;`);
const eventCount = (session, name) => session.execute('return window.__events.filter((e) => e === arguments[0]).length', [name]);

// Sends tv-show from the control window's page, as the live-shoot screen does.
function showOnTv(app, message) {
  return app.invoke('plugin:event|emit_to', {
    target: 'tv',
    event: 'tv-show',
    payload: { src: null, name: null, level: null, fresh: false, ...message },
  });
}

// What the TV view shows.
const tvState = (session) =>
  session.execute(`
    const style = (el) => el && getComputedStyle(el);
    const pill = document.querySelector('.tv-level');
    const badge = document.querySelector('.tv-badge');
    return {
      pictures: [...document.querySelectorAll('.tv-picture')].map((img) => ({
        src: img.getAttribute('src'),
        loaded: img.complete && img.naturalWidth > 0,
        mark: img.dataset.mark || null,
        box: [img.getBoundingClientRect().width, img.getBoundingClientRect().height],
        fit: style(img).objectFit,
        opacity: style(img).opacity,
      })),
      waiting: document.querySelector('.tv-wait')?.innerText ?? null,
      spinner: !!document.querySelector('.tv-wait .spinner'),
      badge: badge ? badge.innerText.trim() : null,
      pill: pill ? { text: pill.innerText, bg: style(pill).backgroundColor, color: style(pill).color } : null,
      badgeOpacity: badge ? style(badge).opacity : null,
      pillOpacity: pill ? style(pill).opacity : null,
      backgrounds: [document.documentElement, document.body, document.querySelector('.tv-stage')].map((e) => style(e).backgroundColor),
      size: [innerWidth, innerHeight],
    };`);

// Waits until the TV shows `src` alone, faded in and loaded.
async function waitForPicture(session, src, what) {
  return session.waitFor(
    async () => {
      const st = await tvState(session);
      const p = st.pictures;
      return p.length === 1 && p[0].src === src && p[0].loaded && p[0].opacity === '1' ? st : null;
    },
    { what },
  );
}

async function openTvWindow(app, known, monitor = null) {
  const s = app.session;
  const tv = await openTv(app, known, { monitor });
  await pageReady(s);
  await s.waitFor(() => s.execute('return !!document.querySelector(".tv-stage")'), { what: 'the TV view' });
  return tv;
}

// Opens the session folder in main (which allows its photos) and stores the look.
async function startMain(app, folder, { lang = 'fr', theme = 'minuit' } = {}) {
  const s = app.session;
  await pageReady(s);
  const main = (await s.windowHandles())[0];
  await s.execute('localStorage.setItem("morrowfell.lang", arguments[0]); localStorage.setItem("morrowfell.theme", arguments[1]);', [lang, theme]);
  assert.ok('ok' in (await app.invoke('open_folder', { folder, watch: false })));
  return main;
}

const TEXTS = {
  fr: { wait: 'En attente de la première photo', badge: 'Nouvelle photo', coeur: 'Coup de cœur', peut: 'Peut-être', non: 'Non' },
  de: { wait: 'Warten auf das erste Foto', badge: 'Neues Foto' },
};

// Takes the screenshots of one TV size: waiting, then each photo with its badge
// and level; returns the badge texts seen. Each photo is first shown and faded in, then announced again, so
// that the shot shows it whole while the badge is up however slowly the
// compositor draws.
async function shootTheTv(app, main, tv, shoot, prefix) {
  const s = app.session;
  await settled(s);
  await saveShot(s, `${prefix}-waiting`);
  const badges = [];
  const steps = [
    ['landscape-coeur', shoot.landscape, 'coeur'],
    ['portrait-peut', shoot.portrait, 'peut'],
    ['landscape-non', shoot.landscape, 'non'],
    ['portrait-coeur', shoot.portrait, 'coeur'],
  ];
  for (const [name, file, level] of steps) {
    const message = { src: assetUrl(file), name: path.basename(file), level };
    await switchTo(s, main);
    await showOnTv(app, { ...message, fresh: false });
    await switchTo(s, tv);
    await waitForPicture(s, assetUrl(file), name);
    // A loaded machine may draw the badge's fade slower than the badge lasts: announce again then.
    let st = null;
    for (let attempt = 0; !st && attempt < 4; attempt++) {
      await switchTo(s, main);
      await showOnTv(app, { ...message, fresh: true });
      await switchTo(s, tv);
      st = await s
        .waitFor(
          async () => {
            const now = await tvState(s);
            return now.badge && now.pill && now.badgeOpacity === '1' && now.pillOpacity === '1' ? now : null;
          },
          { what: `${name}: the badge and the pill`, timeoutMs: 2000 },
        )
        .catch(() => null);
    }
    assert.ok(st, `${name}: the badge and the pill`);
    assert.equal(st.pictures.length, 1);
    badges.push(st.badge);
    await saveShot(s, `${prefix}-${name}`);
  }
  return badges;
}

// Waits until the fonts are in and the page has been drawn.
const settled = (session) =>
  session.executeAsync(`const done = arguments[arguments.length - 1];
    document.fonts.ready.then(() => requestAnimationFrame(() => requestAnimationFrame(() => done(true))));`);

export const tests = [
  {
    name: 'tv-show from the control window: the photo, the badge and its end, the level pill; a reopened TV announces itself',
    async run(ctx) {
      const shoot = shootFolder(ctx);
      await withApp(ctx, async (app) => {
        const s = app.session;
        const main = await startMain(app, shoot.dir);
        await recordEvents(s);
        const tv = await openTvWindow(app, [main]);

        let st = await tvState(s);
        assert.equal(st.waiting, TEXTS.fr.wait);
        assert.equal(st.spinner, true);
        assert.deepEqual(st.backgrounds, [BLACK, BLACK, BLACK]);
        assert.deepEqual(st.pictures, []);
        await switchTo(s, main);
        await s.waitFor(async () => (await eventCount(s, 'tv-ready')) === 1, { what: 'tv-ready from the TV window' });

        // A fresh landscape photo with its level.
        const landscape = assetUrl(shoot.landscape);
        const sent = Date.now();
        assert.deepEqual(await showOnTv(app, { src: landscape, name: 'paysage.jpg', level: 'coeur', fresh: true }), { ok: null });
        await switchTo(s, tv);
        st = await s.waitFor(async () => {
          const now = await tvState(s);
          return now.pictures.some((p) => p.src === landscape && p.loaded) && now.badge ? now : null;
        }, { what: 'the landscape photo with the badge' });
        assert.equal(st.waiting, null);
        assert.equal(st.badge, TEXTS.fr.badge);
        assert.deepEqual(st.pill, { text: TEXTS.fr.coeur, bg: 'rgb(61, 214, 140)', color: 'rgb(7, 33, 15)' });
        assert.deepEqual(st.pictures[0].box, [960, 540]);
        assert.equal(st.pictures[0].fit, 'contain');
        await waitForPicture(s, landscape, 'the landscape photo to fade in');
        await s.waitFor(async () => (await tvState(s)).badge === null, { what: 'the badge to go', timeoutMs: 8000 });
        assert.ok(Date.now() - sent >= 2500, `the badge went after ${Date.now() - sent} ms`);

        // The same photo with another level: no new picture, only the pill; null removes it.
        await s.execute('document.querySelector(".tv-picture").dataset.mark = "kept"');
        await switchTo(s, main);
        await showOnTv(app, { src: landscape, name: 'paysage.jpg', level: 'peut', fresh: false });
        await switchTo(s, tv);
        await s.waitFor(async () => (await tvState(s)).pill?.text === TEXTS.fr.peut, { what: 'the peut pill' });
        st = await tvState(s);
        assert.deepEqual(st.pictures.map((p) => p.mark), ['kept']);
        assert.equal(st.badge, null);
        await switchTo(s, main);
        await showOnTv(app, { src: landscape, name: 'paysage.jpg', level: null, fresh: false });
        await switchTo(s, tv);
        await s.waitFor(async () => (await tvState(s)).pill === null, { what: 'the pill to go' });
        assert.deepEqual((await tvState(s)).pictures.map((p) => p.mark), ['kept']);

        // A new photo that is not fresh: it fades in over the other, without a badge.
        const portrait = assetUrl(shoot.portrait);
        await switchTo(s, main);
        await showOnTv(app, { src: portrait, name: 'portrait.jpg', level: 'non', fresh: false });
        await switchTo(s, tv);
        st = await waitForPicture(s, portrait, 'the portrait photo');
        assert.equal(st.badge, null);
        assert.deepEqual(st.pill, { text: TEXTS.fr.non, bg: 'rgb(229, 72, 77)', color: 'rgb(255, 255, 255)' });

        // Photos that cannot be loaded (deleted, not a picture) leave the picture and its pill, and show no badge.
        fs.writeFileSync(path.join(shoot.dir, 'abime.jpg'), 'not a JPEG');
        await switchTo(s, main);
        await showOnTv(app, { src: assetUrl(path.join(shoot.dir, 'efface.jpg')), name: 'efface.jpg', level: 'coeur', fresh: true });
        await new Promise((r) => setTimeout(r, 300));
        await showOnTv(app, { src: assetUrl(path.join(shoot.dir, 'abime.jpg')), name: 'abime.jpg', level: 'peut', fresh: true });
        await switchTo(s, tv);
        await new Promise((r) => setTimeout(r, 800));
        st = await tvState(s);
        assert.deepEqual(st.pictures.map((p) => p.src), [portrait]);
        assert.equal(st.pill?.text, TEXTS.fr.non);
        assert.equal(st.badge, null);

        // The next message is handled as usual; no photo at all is the waiting state again.
        fs.copyFileSync(shoot.portrait, path.join(shoot.dir, 'copie.jpg'));
        const copy = assetUrl(path.join(shoot.dir, 'copie.jpg'));
        await switchTo(s, main);
        await showOnTv(app, { src: copy, name: 'copie.jpg', level: 'peut', fresh: true });
        await switchTo(s, tv);
        st = await s.waitFor(async () => {
          const now = await tvState(s);
          return now.pictures.some((p) => p.src === copy && p.loaded) ? now : null;
        }, { what: 'the copy' });
        assert.equal(st.badge, TEXTS.fr.badge);
        await switchTo(s, main);
        await showOnTv(app, { src: null, name: null, level: null, fresh: true });
        await switchTo(s, tv);
        await s.waitFor(async () => (await tvState(s)).waiting === TEXTS.fr.wait, { what: 'the waiting state' });

        // A TV window opened again starts waiting and announces itself.
        await switchTo(s, main);
        const again = await openTvWindow(app, [main, tv]);
        assert.equal((await tvState(s)).waiting, TEXTS.fr.wait);
        await switchTo(s, main);
        await s.waitFor(async () => (await eventCount(s, 'tv-ready')) === 2, { what: 'tv-ready from the new TV window' });
        assert.notEqual(again, tv);
      });
    },
  },
  {
    name: 'with a light theme stored, the TV page is black from its first frame',
    async run(ctx) {
      const shoot = shootFolder(ctx);
      await withApp(ctx, async (app) => {
        const s = app.session;
        const main = await startMain(app, shoot.dir, { theme: 'rose' });
        await openTvWindow(app, [main]);
        const st = await tvState(s);
        assert.deepEqual(st.backgrounds, [BLACK, BLACK, BLACK]);
        assert.equal(await s.execute('return document.documentElement.dataset.theme'), 'rose');

        // The TV page loads again in a frame over the window; every rendering
        // step and every change of its root is sampled from outside, from the
        // first moment its document exists until React has rendered.
        const samples = await s.executeAsync(`
          const done = arguments[arguments.length - 1];
          const frame = document.createElement('iframe');
          frame.style.cssText = 'position:fixed;inset:0;width:100%;height:100%;border:0';
          const samples = [];
          let watched = null;
          const sample = (when) => {
            const doc = frame.contentDocument;
            if (!doc || !doc.URL.includes('#/tv') || !doc.documentElement) return false;
            const view = frame.contentWindow;
            if (watched !== doc) {
              watched = doc;
              new MutationObserver(() => sample('change')).observe(doc.documentElement, { attributes: true });
            }
            const root = doc.getElementById('root');
            const committed = !!(root && root.childElementCount);
            samples.push({
              when,
              themed: doc.documentElement.dataset.theme || null,
              html: view.getComputedStyle(doc.documentElement).backgroundColor,
              body: doc.body ? view.getComputedStyle(doc.body).backgroundColor : null,
              committed,
            });
            return committed;
          };
          let after = 0;
          const tick = () => {
            if (sample('frame') && ++after > 3) return done(samples);
            requestAnimationFrame(tick);
          };
          requestAnimationFrame(tick);
          // Between frames, look for the new document as often as tasks run,
          // to watch its root before the page's script runs.
          const channel = new MessageChannel();
          channel.port1.onmessage = () => {
            const doc = frame.contentDocument;
            if (doc && doc.URL.includes('#/tv') && doc.documentElement) sample('found');
            else channel.port2.postMessage(0);
          };
          channel.port2.postMessage(0);
          frame.src = '/index.html#/tv';
          document.body.appendChild(frame);`);

        // React draws in the task that applies the theme, before the page's
        // first frame; whatever moment is seen from the theme on is black.
        const firstThemed = samples.find((x) => x.themed);
        assert.ok(firstThemed, `the theme was never applied: ${JSON.stringify(samples)}`);
        assert.equal(firstThemed.themed, 'rose');
        for (const x of samples) {
          // Before the theme is applied nothing paints a background at all.
          const allowed = x.themed ? [BLACK] : [BLACK, TRANSPARENT, null];
          assert.ok(allowed.includes(x.html) && allowed.includes(x.body), `not black: ${JSON.stringify(x)} in ${JSON.stringify(samples)}`);
        }
        const firstThemedFrame = samples.find((x) => x.when === 'frame' && x.themed);
        assert.deepEqual([firstThemedFrame?.html, firstThemedFrame?.body], [BLACK, BLACK], JSON.stringify(samples));
      });
    },
  },
  {
    name: 'the TV at 960 x 540 in French (dark theme) and German (light theme): screenshots',
    async run(ctx) {
      const shoot = shootFolder(ctx);
      for (const [lang, theme] of [['fr', 'minuit'], ['de', 'rose']]) {
        await withApp(ctx, async (app) => {
          const s = app.session;
          const main = await startMain(app, shoot.dir, { lang, theme });
          const tv = await openTvWindow(app, [main]);
          const st = await tvState(s);
          assert.equal(st.waiting, TEXTS[lang].wait);
          assert.deepEqual(st.size, [960, 540]);
          const badges = await shootTheTv(app, main, tv, shoot, `tv-960x540-${lang}-${theme}`);
          assert.deepEqual(new Set(badges), new Set([TEXTS[lang].badge]));
        });
      }
    },
  },
  {
    name: 'full screen on the television (Weston): double click leaves and enters it, Escape leaves it; screenshots at 1920 x 1080',
    async run(ctx) {
      const shoot = shootFolder(ctx);
      for (const [lang, theme] of [['fr', 'minuit'], ['de', 'rose']]) {
        await withWeston(ctx, async (app) => {
          const s = app.session;
          const main = await startMain(app, shoot.dir, { lang, theme });
          const tv = await openTvWindow(app, [main], 0);
          const fullscreen = async () => (await app.invoke('plugin:window|is_fullscreen', { label: 'tv' })).ok;
          const size = () => s.execute('return [innerWidth, innerHeight]');
          const sized = async (full, w, h) =>
            (await fullscreen()) === full && JSON.stringify(await size()) === JSON.stringify([w, h]);
          await s.waitFor(() => sized(true, 1920, 1080), { what: 'the TV to fill the television', timeoutMs: SLOW });
          const badges = await shootTheTv(app, main, tv, shoot, `tv-1920x1080-${lang}-${theme}`);
          assert.deepEqual(new Set(badges), new Set([TEXTS[lang].badge]));
          if (lang !== 'fr') return;

          // The page's own events: WebDriver's synthesised double clicks are
          // too loosely timed on this compositor to count as one.
          const doubleClick = () =>
            s.execute(`const at = { bubbles: true, cancelable: true, clientX: 300, clientY: 200, button: 0 };
              const el = document.elementFromPoint(300, 200);
              el.dispatchEvent(new MouseEvent('click', { ...at, detail: 1 }));
              el.dispatchEvent(new MouseEvent('click', { ...at, detail: 2 }));
              el.dispatchEvent(new MouseEvent('dblclick', { ...at, detail: 2 }));`);
          const escape = () => s.execute(`window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }))`);
          const state = async () => [await fullscreen(), ...(await size())];

          // Opened full screen on the television: a double click leaves, another
          // comes back, Escape leaves.
          await doubleClick();
          await s.waitFor(async () => (await fullscreen()) === false, { what: 'a double click to leave full screen', timeoutMs: SLOW });
          // The window opened on the computer's display and was sent to the
          // television: a double click at the very moment it leaves full
          // screen goes unanswered on this Weston now and then. The
          // operator's next double click comes once it has settled.
          await new Promise((r) => setTimeout(r, 1500));
          await doubleClick();
          await s.waitFor(() => sized(true, 1920, 1080), { what: 'a double click to enter full screen again', timeoutMs: SLOW });
          await escape();
          await s.waitFor(async () => (await fullscreen()) === false, { what: 'Escape to leave full screen', timeoutMs: SLOW });
          assert.equal((await tvState(s)).pictures.length, 1, 'the photo stays through the changes');

          // Opened as a window: a double click fills the display, another
          // gives the window back; Escape outside full screen does nothing.
          await switchTo(s, main);
          await openTvWindow(app, [main, tv], null);
          await s.waitFor(() => sized(false, 960, 540), { what: 'the TV window', timeoutMs: SLOW });
          await doubleClick();
          await s.waitFor(async () => (await fullscreen()) && JSON.stringify(await size()) !== '[960,540]', {
            what: 'a double click to fill the display',
            timeoutMs: SLOW,
          });
          await doubleClick();
          await s.waitFor(() => sized(false, 960, 540), { what: 'a double click to give the window back', timeoutMs: SLOW });
          await escape();
          await new Promise((r) => setTimeout(r, 500));
          assert.deepEqual(await state(), [false, 960, 540], 'Escape outside full screen changes nothing');
          await doubleClick();
          await s.waitFor(async () => (await fullscreen()) && JSON.stringify(await size()) !== '[960,540]', {
            what: 'full screen again',
            timeoutMs: SLOW,
          });
          await escape();
          await s.waitFor(() => sized(false, 960, 540), { what: 'Escape to give the window back', timeoutMs: SLOW });
        });
      }
    },
  },
];
