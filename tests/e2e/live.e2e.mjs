// The live shoot in the real application: photos renamed into the watched
// folder reach the control stage and the TV window, keys rate them into the
// session file, pause holds the TV, people are noted and copied, the shoot
// ends on the selection screen, and no mark is lost when the window closes.

import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

import { assert, withApp } from './lib/assert.mjs';
import { assetUrl, pageReady, pressKeys, redrawn, skipIntro } from './lib/page.mjs';
import { saveShot } from './lib/shots.mjs';
import { setInnerSize, switchTo, waitForNewHandle } from './lib/windows.mjs';

const KEY = { left: '\uE012', right: '\uE014', enter: '\uE007', escape: '\uE00C' };
const SESSION_FILE = '.morrowfell.json';

// Complete JPEGs, each a different gradient, in `dir`. Made in a staging
// folder on the same file system, a rename brings a whole file in at once.
export function makeJpegs(dir, names, { width = 1200, height = 800 } = {}) {
  fs.mkdirSync(dir, { recursive: true });
  const colours = ['#e0567a-#2b2a63', '#f3c25a-#7a3416', '#5ad1c2-#173a5e', '#9a7bf0-#20133f', '#f08a5d-#3c1d3a', '#7fd38a-#1d3b2a'];
  names.forEach((name, i) => {
    execFileSync('convert', ['-size', `${width}x${height}`, `gradient:${colours[i % colours.length]}`, '-quality', '85', path.join(dir, name)]);
  });
}

function readSession(folder) {
  try {
    return JSON.parse(fs.readFileSync(path.join(folder, SESSION_FILE), 'utf8'));
  } catch {
    return null;
  }
}

// Waits until the session file on disk satisfies `check(photos)`.
function sessionOnDisk(session, folder, check, what) {
  return session.waitFor(
    () => {
      const doc = readSession(folder);
      return doc && check(doc.photos ?? {}) ? doc : null;
    },
    { what: `the session file to hold ${what}`, timeoutMs: 15000 },
  );
}

async function clickText(session, selector, text) {
  const ref = await session.waitFor(
    () =>
      session.execute(
        'return [...document.querySelectorAll(arguments[0])].find((e) => e.textContent.includes(arguments[1])) || null',
        [selector, text],
      ),
    { what: `a ${selector} reading "${text}"` },
  );
  await session.click(Object.values(ref)[0]);
}

// From the home screen of the current window, with the folder last used and
// the TV switch on (and in `lang` and `theme` when given): presses "Démarrer"
// and waits for the live-shoot screen.
export async function startShoot(s, folder, { lang = null, theme = null } = {}) {
  await pageReady(s);
  await s.execute(
    `if (arguments[0] !== null) localStorage.setItem('morrowfell.lang', arguments[0]);
     if (arguments[1] !== null) localStorage.setItem('morrowfell.theme', arguments[1]);
     localStorage.setItem('morrowfell.lastFolder', arguments[2]);
     localStorage.setItem('morrowfell.useTv', 'true');
     window.__old = true;
     location.reload();`,
    [lang, theme, folder],
  );
  // The old page is marked, so that it is not taken for the reloaded one.
  await s.waitFor(
    () => s.execute('return !window.__old && (arguments[0] === null || document.documentElement.lang === arguments[0])', [lang]),
    { what: 'the reloaded page', timeoutMs: 30000 },
  );
  await pageReady(s);
  await skipIntro(s);
  await s.click(await s.findElement('[data-testid=start]'));
  await s.waitFor(() => s.execute('return !!document.querySelector("[data-screen=pilot]")'), {
    what: 'the live-shoot screen',
    timeoutMs: 20000,
  });
}

// From the home screen, in `lang` and `theme`, with the folder last used and
// the TV switch on: starts the live shoot and waits for the live-shoot screen
// and the TV window's page. Returns both window handles, main current.
export async function startLiveShoot(app, folder, { lang = 'fr', theme = 'minuit' } = {}) {
  const s = app.session;
  await pageReady(s);
  const main = (await s.windowHandles())[0];
  await startShoot(s, folder, { lang, theme });
  const tv = await waitForNewHandle(s, [main]);
  await switchTo(s, tv);
  await pageReady(s);
  await switchTo(s, main);
  return { main, tv };
}

const stageState = (session) =>
  session.execute(
    `const img = document.querySelector('[data-testid=stage-photo]');
     return { src: img?.getAttribute('src') ?? null, state: img?.className ?? null, width: img?.naturalWidth ?? 0,
              caption: document.querySelector('.stage-caption')?.textContent ?? null,
              status: document.querySelector('[data-testid=pilot-status]')?.textContent ?? null };`,
  );

// The control stage shows the photo, decoded and faded in.
async function stageShows(session, file) {
  const want = assetUrl(file);
  try {
    await session.waitFor(
      async () => {
        const now = await stageState(session);
        return now.src === want && now.state.includes('shown') && now.width > 0;
      },
      { what: `the stage to show ${path.basename(file)}`, timeoutMs: 15000 },
    );
  } catch (e) {
    e.message += ` ${JSON.stringify(await stageState(session))}`;
    throw e;
  }
}

// The TV window shows the photo, loaded, on top (the last picture drawn).
async function tvShows(session, handles, file) {
  await switchTo(session, handles.tv);
  try {
    await session.waitFor(
      () =>
        session.execute(
          `const all = [...document.querySelectorAll('.tv-picture')];
           const top = all[all.length - 1];
           return !!top && top.getAttribute('src') === arguments[0] && top.complete && top.naturalWidth > 0;`,
          [assetUrl(file)],
        ),
      { what: `the TV to show ${path.basename(file)}`, timeoutMs: 15000 },
    );
  } finally {
    await switchTo(session, handles.main);
  }
}

const pageText = (session, selector) =>
  session.execute('return document.querySelector(arguments[0])?.textContent ?? null', [selector]);

const waitText = (session, selector, text) =>
  session.waitFor(async () => (await pageText(session, selector)) === text, { what: `${selector} to read "${text}"`, timeoutMs: 15000 });

// Texts cut by their box, boxes leaving the window, a top bar whose two sides
// run into each other, and a side panel wider than its place.
const layoutFaults = (s) =>
  s.execute(`
    const out = [];
    const root = document.querySelector('[data-screen=pilot]');
    for (const el of root.querySelectorAll('h2, h3, button, small, strong, label, p, kbd, span')) {
      const style = getComputedStyle(el);
      if (style.textOverflow === 'ellipsis' || style.display === 'none' || el.getClientRects().length === 0) continue;
      // Scrolling regions: what lies beyond their edge is reached by scrolling.
      const inScroller = !!el.closest('.strip-tiles, .pilot-panel');
      if (!inScroller && (el.scrollWidth > el.clientWidth + 1 || el.scrollHeight > el.clientHeight + 1) && el.clientWidth > 0)
        out.push('cut: ' + el.className + ' ' + el.textContent.trim().slice(0, 40));
      const r = el.getBoundingClientRect();
      if (!inScroller && (r.right > innerWidth + 0.5 || r.bottom > innerHeight + 0.5)) out.push('outside: ' + el.textContent.trim().slice(0, 40));
    }
    const panel = root.querySelector('.pilot-panel');
    if (panel && panel.scrollWidth > panel.clientWidth + 1) out.push('the side panel scrolls sideways');
    const bar = root.querySelector('.pilot-topbar');
    const [left, right] = [bar.firstElementChild.getBoundingClientRect(), bar.lastElementChild.getBoundingClientRect()];
    if (left.right > right.left) out.push('the top bar overlaps');
    return out;`);

// Waits for the strip's thumbnails and the end of the stage's fade.
async function settled(s) {
  await s.waitFor(
    () =>
      s.execute(`return [...document.querySelectorAll('.strip-tile')].every((t) => t.querySelector('img.loaded'))
        && [...document.querySelectorAll('[data-testid=stage-photo]')].every((i) => i.classList.contains('shown') && getComputedStyle(i).opacity === '1')`),
    { what: 'the strip and the stage to settle', timeoutMs: 20000 },
  );
}

const COPY_PREVIOUS = { fr: 'Mêmes personnes que la photo précédente', de: 'Dieselben Personen wie auf dem vorherigen Foto' };
const SIZES = [
  [1280, 820],
  [1000, 680],
];

// The save error's alert lies within what the side panel shows.
const alertInSight = (s) =>
  s.execute(`const a = document.querySelector('.pilot-side [role=alert]');
    const box = a.closest('.pilot-side').getBoundingClientRect(), r = a.getBoundingClientRect();
    return r.top >= box.top - 0.5 && r.bottom <= box.bottom + 0.5;`);

// Checks the layout at both sizes and takes a shot at each.
async function shootBothSizes(s, name, check = async () => {}) {
  for (const [w, h] of SIZES) {
    await setInnerSize(s, w, h);
    await settled(s);
    assert.deepEqual(await layoutFaults(s), [], `${name} at ${w} x ${h}`);
    await check(w);
    await redrawn(s);
    await saveShot(s, `${name}-${w}`);
  }
}

export const tests = [
  {
    name: 'live shoot: each renamed photo on the stage and the TV, keys into the session file, pause, people, finish',
    async run(ctx) {
      const root = fs.mkdtempSync(path.join(ctx.tmp, 'live-'));
      const staging = path.join(root, 'camera');
      const folder = path.join(root, 'Séance du jour');
      fs.mkdirSync(folder);
      const names = ['IMG_0001.jpg', 'IMG_0002.jpg', 'IMG_0003.jpg', 'IMG_0004.jpg', 'IMG_0005.jpg', 'IMG_0006.jpg'];
      makeJpegs(staging, names);
      const bring = (name) => fs.renameSync(path.join(staging, name), path.join(folder, name));
      const inFolder = (name) => path.join(folder, name);

      await withApp(ctx, async (app) => {
        const s = app.session;
        const handles = await startLiveShoot(app, folder);
        assert.match(await pageText(s, '[data-testid=stage]'), /En attente de la première photo/);

        // One by one, each on both screens.
        for (const name of names.slice(0, 3)) {
          bring(name);
          await stageShows(s, inFolder(name));
          await tvShows(s, handles, inFolder(name));
          assert.equal(await pageText(s, '.stage-caption'), `${name} · la plus récente`);
        }
        assert.equal(await pageText(s, '[data-testid=pilot-counts]'), 'Séance du jour · 3 photos · 0 notée');

        // Keys: 1 on the latest, then back one photo and 3.
        await pressKeys(s, '1');
        await sessionOnDisk(s, folder, (p) => p['IMG_0003.jpg']?.level === 'coeur', 'IMG_0003 coeur');
        await pressKeys(s, KEY.left, '3');
        await stageShows(s, inFolder('IMG_0002.jpg'));
        await sessionOnDisk(
          s,
          folder,
          (p) => p['IMG_0002.jpg']?.level === 'non' && p['IMG_0003.jpg']?.level === 'coeur',
          'IMG_0002 non and IMG_0003 coeur',
        );
        await waitText(s, '[data-testid=pilot-counts]', 'Séance du jour · 3 photos · 2 notées');
        // The same key twice sets the level, then clears it; a blank mark is not written at all.
        await pressKeys(s, '2', '2');
        await sessionOnDisk(s, folder, (p) => !('IMG_0002.jpg' in p) && p['IMG_0003.jpg']?.level === 'coeur', 'IMG_0002 without a level');

        // Pause: two photos arrive, the TV keeps the photo of the pause, the stage the pick.
        await pressKeys(s, ' ');
        await waitText(s, '[data-testid=pilot-status]', 'En pause · 0 photo en attente');
        // One after the other: photos ready at the same moment may be announced in either order.
        bring('IMG_0004.jpg');
        await waitText(s, '[data-testid=pilot-status]', 'En pause · 1 photo en attente');
        bring('IMG_0005.jpg');
        await waitText(s, '[data-testid=pilot-status]', 'En pause · 2 photos en attente');
        assert.equal(await pageText(s, '.stage-caption'), 'IMG_0002.jpg');
        await tvShows(s, handles, inFolder('IMG_0003.jpg'));
        await pressKeys(s, ' ');
        await stageShows(s, inFolder('IMG_0005.jpg'));
        await tvShows(s, handles, inFolder('IMG_0005.jpg'));
        assert.equal(await pageText(s, '[data-testid=pilot-status]'), "En direct sur l'écran du modèle");

        // People: E into the field, two addresses, Enter; then copied to the next photo.
        await pressKeys(s, 'e');
        assert.equal(await s.execute('return document.activeElement?.type'), 'email');
        await pressKeys(s, ...'Ana@Studio.lu, leo@studio.lu', KEY.enter, KEY.escape);
        await sessionOnDisk(
          s,
          folder,
          (p) => JSON.stringify(p['IMG_0005.jpg']?.emails) === '["ana@studio.lu","leo@studio.lu"]',
          'the two addresses on IMG_0005',
        );
        bring('IMG_0006.jpg');
        await stageShows(s, inFolder('IMG_0006.jpg'));
        await clickText(s, 'button', 'Mêmes personnes que la photo précédente');
        await sessionOnDisk(
          s,
          folder,
          (p) => JSON.stringify(p['IMG_0006.jpg']?.emails) === '["ana@studio.lu","leo@studio.lu"]',
          'the two addresses copied to IMG_0006',
        );

        // Finish: the selection screen, the TV still on the last photo.
        await clickText(s, 'button', 'Terminer et choisir');
        await s.waitFor(() => s.execute('return !!document.querySelector("[data-screen=selection]")'), {
          what: 'the selection screen',
        });
        assert.equal((await s.windowHandles()).length, 2, 'the TV window stays open');
        await tvShows(s, handles, inFolder('IMG_0006.jpg'));
      });
    },
  },
  {
    name: 'live shoot: a key pressed as a 24-megapixel photo is announced rates the photo whose picture is on the stage',
    async run(ctx) {
      const root = fs.mkdtempSync(path.join(ctx.tmp, 'seen-'));
      const staging = path.join(root, 'camera');
      const folder = path.join(root, 'shoot');
      fs.mkdirSync(folder);
      makeJpegs(staging, ['small.jpg']);
      makeJpegs(staging, ['large_1.jpg', 'large_2.jpg'], { width: 6000, height: 4000 });
      const bring = (name) => fs.renameSync(path.join(staging, name), path.join(folder, name));
      await withApp(ctx, async (app) => {
        const s = app.session;
        await startLiveShoot(app, folder);
        // At each key, before the screen's own listener: the picture on the stage and the caption.
        await s.execute(`
          window.__atKey = [];
          addEventListener('keydown', () => {
            const img = document.querySelector('[data-testid=stage-photo]');
            window.__atKey.push({
              src: img?.getAttribute('src') ?? null,
              drawn: !!img && img.complete && img.naturalWidth > 0 && img.classList.contains('shown'),
              caption: document.querySelector('.stage-caption-name')?.textContent ?? null,
            });
          }, { capture: true });
          // Large pictures wait for window.__release() before their decode counts as done.
          const decode = HTMLImageElement.prototype.decode;
          window.__hold = false;
          window.__held = [];
          window.__release = () => window.__held.splice(0).forEach((go) => go());
          HTMLImageElement.prototype.decode = function () {
            const done = decode.call(this);
            if (!window.__hold || !(this.getAttribute('src') ?? '').includes('large')) return done;
            return new Promise((resolve, reject) => window.__held.push(() => done.then(resolve, reject)));
          };
          return true;`);
        bring('small.jpg');
        await stageShows(s, path.join(folder, 'small.jpg'));
        const announced = (n) =>
          s.waitFor(async () => (await pageText(s, '[data-testid=pilot-counts]'))?.includes(`${n} photos`), { what: `${n} photos announced`, timeoutMs: 15000 });
        const rated = async (name, level) => {
          const doc = await sessionOnDisk(s, folder, (p) => Object.values(p).some((m) => m.level === level), `a ${level} mark`);
          const names = Object.entries(doc.photos).filter(([, m]) => m.level === level).map(([n]) => n);
          assert.deepEqual(names, [name], `the ${level} mark`);
        };
        const last = async () => (await s.execute('return window.__atKey'))?.at(-1);

        // As it comes: 1 as soon as the large photo is announced, whichever picture is up then.
        bring('large_1.jpg');
        await announced(2);
        await pressKeys(s, '1');
        const first = await last();
        assert.ok(first.drawn, `a picture on the stage at the key: ${JSON.stringify(first)}`);
        assert.equal(first.src, assetUrl(path.join(folder, first.caption)), 'the caption names the picture on the stage');
        await rated(first.caption, 'coeur');
        await stageShows(s, path.join(folder, 'large_1.jpg'));

        // Held: the large photo announced, its picture not yet decoded.
        await s.execute('window.__hold = true; return true;');
        bring('large_2.jpg');
        await announced(3);
        await pressKeys(s, '2');
        assert.deepEqual(await last(), { src: assetUrl(path.join(folder, 'large_1.jpg')), drawn: true, caption: 'large_1.jpg' });
        await rated('large_1.jpg', 'peut');
        assert.equal(await pageText(s, '.stage-caption'), 'large_1.jpg');
        await s.execute('window.__hold = false; window.__release(); return true;');
        await stageShows(s, path.join(folder, 'large_2.jpg'));
        assert.equal(await pageText(s, '.stage-caption'), 'large_2.jpg · la plus récente');
        assert.equal(await pageText(s, '.rate-feedback'), 'Pas encore notée');
        await pressKeys(s, '3');
        await rated('large_2.jpg', 'non');
      });
    },
  },
  {
    name: 'live shoot: closing the control window right after a key keeps the mark on disk',
    async run(ctx) {
      const folder = path.join(fs.mkdtempSync(path.join(ctx.tmp, 'close-')), 'shoot');
      makeJpegs(folder, ['a.jpg', 'b.jpg']);
      const t = Date.now() / 1000;
      fs.utimesSync(path.join(folder, 'a.jpg'), t - 20, t - 20);
      fs.utimesSync(path.join(folder, 'b.jpg'), t - 10, t - 10);
      await withApp(ctx, async (app) => {
        const s = app.session;
        await startLiveShoot(app, folder);
        await stageShows(s, path.join(folder, 'b.jpg'));
        await pressKeys(s, '2');
        await s.closeWindow().catch(() => {});
        assert.equal(await app.waitForExit(), 0);
        const doc = readSession(folder);
        assert.ok(doc, 'no session file');
        assert.deepEqual(doc.photos, { 'b.jpg': { level: 'peut' } });
      });
    },
  },
  {
    name: 'live shoot: a photo that cannot be read shows no broken picture on the stage or in the strip',
    async run(ctx) {
      const folder = path.join(fs.mkdtempSync(path.join(ctx.tmp, 'broken-')), 'shoot');
      makeJpegs(folder, ['a.jpg', 'c.jpg']);
      // Listed and announced like a photo (its segments are whole and it
      // ends), but it has no frame: no picture can be made of it.
      const broken = path.join(folder, 'b.jpg');
      fs.writeFileSync(
        broken,
        Buffer.concat([
          Buffer.from([0xff, 0xd8, 0xff, 0xe0, 0x00, 0x10, 0x4a, 0x46, 0x49, 0x46, 0, 1, 2, 0, 0, 1, 0, 1, 0, 0]),
          Buffer.from([0xff, 0xda, 0x00, 0x08, 1, 1, 0, 0, 0x3f, 0]),
          Buffer.alloc(100, 0x41),
          Buffer.from([0xff, 0xd9]),
        ]),
      );
      const t = Date.now() / 1000;
      fs.utimesSync(path.join(folder, 'a.jpg'), t - 30, t - 30);
      fs.utimesSync(path.join(folder, 'c.jpg'), t - 20, t - 20);
      fs.utimesSync(broken, t - 10, t - 10);
      await withApp(ctx, async (app) => {
        const s = app.session;
        await startLiveShoot(app, folder);
        const stage = () =>
          s.execute(`const img = document.querySelector('[data-testid=stage-photo]');
            return { src: img?.getAttribute('src'), broken: img?.classList.contains('broken'), visibility: img && getComputedStyle(img).visibility,
                     caption: document.querySelector('.stage-caption')?.textContent };`);
        await s.waitFor(async () => (await stage()).broken, { what: 'the stage to give up on b.jpg', timeoutMs: 15000 });
        assert.deepEqual(await stage(), { src: assetUrl(broken), broken: true, visibility: 'hidden', caption: 'b.jpg · la plus récente' });
        // The strip: the other two tiles draw their thumbnails, the unreadable one no image at all.
        const tiles = () =>
          s.execute(`return [...document.querySelectorAll('.strip-tile')].map((b) => [b.getAttribute('aria-label'), b.querySelectorAll('img').length])`);
        await s.waitFor(async () => JSON.stringify(await tiles()) === JSON.stringify([['a.jpg', 1], ['c.jpg', 1], ['b.jpg', 0]]), {
          what: 'the strip to settle',
          timeoutMs: 15000,
        });
        // Browsing back onto a readable photo shows it as usual.
        await pressKeys(s, KEY.left);
        await stageShows(s, path.join(folder, 'c.jpg'));
      });
    },
  },
  {
    name: 'live shoot: screenshots of every state and of the TV, both themes, both sizes, French and German',
    async run(ctx) {
      for (const lang of ['fr', 'de']) {
        for (const theme of ['minuit', 'sticker']) {
          const root = fs.mkdtempSync(path.join(ctx.tmp, 'live-shots-'));
          const staging = path.join(root, 'camera');
          const folder = path.join(root, lang === 'fr' ? 'Séance Lumière du Nord' : 'Shooting Nordlicht');
          fs.mkdirSync(folder);
          const names = Array.from({ length: 11 }, (_, i) => `DSC_${String(4210 + i)}.jpg`);
          makeJpegs(staging, names.slice(0, 9));
          makeJpegs(staging, names.slice(9), { width: 800, height: 1200 });
          const bring = (name) => fs.renameSync(path.join(staging, name), path.join(folder, name));
          const prefix = `live-${lang}-${theme}`;
          await withApp(ctx, async (app) => {
            const s = app.session;
            const handles = await startLiveShoot(app, folder, { lang, theme });
            await shootBothSizes(s, `${prefix}-waiting`);

            for (const name of names.slice(0, 9)) {
              bring(name);
              await stageShows(s, path.join(folder, name));
            }
            await pressKeys(s, '1', KEY.left, '2', KEY.left, '3', KEY.left, KEY.left, '1', KEY.right, KEY.right, KEY.right, KEY.right);
            await stageShows(s, path.join(folder, names[8]));
            await shootBothSizes(s, `${prefix}-stage`);

            await pressKeys(s, ' ');
            // One after the other: photos ready at the same moment may be announced in either order.
            for (const [i, name] of [[10, names[9]], [11, names[10]]]) {
              bring(name);
              await s.waitFor(() => s.execute('return document.querySelectorAll(".strip-tile").length === arguments[0]', [i]), { what: `${i} tiles` });
            }
            await shootBothSizes(s, `${prefix}-paused`);
            await pressKeys(s, ' ');
            await stageShows(s, path.join(folder, names[10]));

            // Two addresses on the photo before, then the latest with the copy link, a third address and an invalid one.
            await pressKeys(s, KEY.left, 'e', ...'lea.marchal@studio-nord.lu; tom@example.lu', KEY.enter, KEY.escape, KEY.right);
            await stageShows(s, path.join(folder, names[10]));
            await s.waitFor(() => s.execute('return [...document.querySelectorAll("button")].some((b) => b.textContent.includes(arguments[0]))', [COPY_PREVIOUS[lang]]), {
              what: 'the copy link',
            });
            await pressKeys(s, 'e', ...'max@example.lu', KEY.enter, ...'zoe@studio', KEY.enter);
            await shootBothSizes(s, `${prefix}-people`);
            await pressKeys(s, KEY.escape);

            // The session file's place taken by a folder: the next save fails and says so.
            await sessionOnDisk(s, folder, (p) => p[names[10]]?.emails?.length === 1, 'the third address');
            fs.rmSync(path.join(folder, SESSION_FILE));
            fs.mkdirSync(path.join(folder, SESSION_FILE));
            await pressKeys(s, '2');
            await s.waitFor(() => s.execute('return !!document.querySelector(".pilot-side [role=alert]")'), { what: 'the save error', timeoutMs: 15000 });
            await shootBothSizes(s, `${prefix}-save-error`, async (w) => assert.ok(await alertInSight(s), `the save error in sight at ${w}`));
            fs.rmdirSync(path.join(folder, SESSION_FILE));

            await switchTo(s, handles.tv);
            await s.waitFor(() => s.execute('return document.querySelectorAll(".tv-picture").length === 1 && !!document.querySelector(".tv-level")'), {
              what: 'the TV with its level',
            });
            await saveShot(s, `${prefix}-tv`);
            await switchTo(s, handles.main);
          });
        }
      }
    },
  },
];
