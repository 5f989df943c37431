// The selection screen in the real application: a reviewed folder opened from
// the home screen, filtered, rated and commented in the detail view, with the
// session file on disk following; the TV window following the detail view
// after a live shoot, and closed from the top bar; and screenshots in both
// themes, both sizes and two languages.

import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

import { assert, withApp } from './lib/assert.mjs';
import { assetUrl, pageReady, pressKey, pressKeys, skipIntro } from './lib/page.mjs';
import { tinyPng } from './lib/photos.mjs';
import { saveShot } from './lib/shots.mjs';
import { setInnerSize, switchTo, waitForNewHandle } from './lib/windows.mjs';

const KEY = { escape: '\uE00C', left: '\uE012', right: '\uE014', tab: '\uE004', shift: '\uE008' };

// Eight photos, landscape and portrait, with marks of every kind.
const PHOTOS = [
  ['IMG_0001.jpg', '1200x800', '#2b4c7e-#e0a96d'],
  ['IMG_0002.jpg', '800x1200', '#5b2a86-#f2c14e'],
  ['IMG_0003.jpg', '1200x800', '#1f6f5c-#d6e2c9'],
  ['IMG_0004.jpg', '1200x800', '#7a2e2e-#f6d5a8'],
  ['IMG_0005.jpg', '800x1200', '#283845-#9ad1d4'],
  ['IMG_0006.jpg', '1200x800', '#40376e-#ffb4a2'],
  ['IMG_0007.jpg', '1200x800', '#3d3d3d-#c9c9c9'],
  ['IMG_0008.jpg', '800x1200', '#0b3954-#bfd7ea'],
];
const MARKS = {
  'IMG_0001.jpg': { level: 'coeur', emails: ['lea@example.lu'], social: true, comment: 'Belle lumière' },
  'IMG_0002.jpg': { level: 'coeur', emails: ['lea@example.lu', 'tom@example.lu', 'max@example.lu'] },
  'IMG_0003.jpg': { level: 'peut', comment: 'recadrer' },
  'IMG_0004.jpg': { level: 'non' },
  'IMG_0005.jpg': { level: 'coeur', social: true },
  'IMG_0006.jpg': { comment: '   ' },
};

function markedFolder(ctx) {
  const folder = path.join(fs.mkdtempSync(path.join(ctx.tmp, 'selection-')), 'Shooting Mai');
  fs.mkdirSync(folder);
  PHOTOS.forEach(([name, size, gradient], i) => {
    const file = path.join(folder, name);
    execFileSync('convert', ['-size', size, `gradient:${gradient}`, '-quality', '85', file]);
    fs.utimesSync(file, 1_700_000_000 + i, 1_700_000_000 + i);
  });
  fs.writeFileSync(path.join(folder, '.morrowfell.json'), JSON.stringify({ version: 1, photos: MARKS }));
  return folder;
}

const stored = (folder) => JSON.parse(fs.readFileSync(path.join(folder, '.morrowfell.json'), 'utf8')).photos;

// The home screen in `lang` and `theme` with `folder` filled in, after `settings` (local storage keys and values).
async function openHome(s, folder, lang, theme, settings = {}) {
  await pageReady(s);
  await s.execute(
    `for (const [k, v] of Object.entries(arguments[0])) localStorage.setItem(k, v);
     location.reload();`,
    [{ 'morrowfell.lang': lang, 'morrowfell.theme': theme, 'morrowfell.lastFolder': folder, ...settings }],
  );
  await pageReady(s);
  await s.waitFor(() => s.execute('return document.documentElement.lang === arguments[0]', [lang]), { what: 'the page in its language' });
  await skipIntro(s);
}

async function openReview(s, folder, lang, theme) {
  await openHome(s, folder, lang, theme);
  await click(s, '[data-testid=review]');
  await s.waitFor(() => s.execute('return document.querySelectorAll(".sel-tile").length === arguments[0]', [PHOTOS.length]), {
    what: 'the grid',
    timeoutMs: 15000,
  });
}

async function click(s, css) {
  await s.waitFor(
    async () => {
      const el = await s.execute('return document.querySelector(arguments[0])', [css]);
      if (!el) return false;
      await s.click(Object.values(el)[0]);
      return true;
    },
    { what: css, timeoutMs: 15000 },
  );
}

// Clicks the button of the current screen whose text is `text`.
async function clickText(s, text) {
  await s.waitFor(
    async () => {
      const el = await s.execute('return [...document.querySelectorAll("button")].find((b) => b.textContent.trim() === arguments[0]) ?? null', [text]);
      if (!el) return false;
      await s.click(Object.values(el)[0]);
      return true;
    },
    { what: `the button "${text}"`, timeoutMs: 15000 },
  );
}

const screenShown = (s) => s.execute('return document.querySelector("[data-screen]")?.dataset.screen ?? null');

// What the TV page shows: the picture on top (the last one, fading in over the one before) and the level.
const tvShows = (s) =>
  s.execute(`const pictures = document.querySelectorAll('.tv-picture');
    return { src: pictures.length ? pictures[pictures.length - 1].getAttribute('src') : null,
             level: document.querySelector('.tv-level')?.dataset.level ?? null };`);

// Switches to the TV window, waits until it shows `file` with `level`, and switches back to `main`.
async function tvShouldShow(s, tv, main, file, level) {
  await switchTo(s, tv);
  try {
    let seen;
    await s.waitFor(
      async () => {
        seen = await tvShows(s);
        return seen.src === assetUrl(file) && seen.level === level;
      },
      { what: `the TV to show ${path.basename(file)} with level ${level}`, timeoutMs: 15000 },
    ).catch((e) => {
      e.message += ` (it shows ${JSON.stringify(seen)})`;
      throw e;
    });
  } finally {
    await switchTo(s, main);
  }
}

const position = (s) => s.execute('return document.querySelector("[data-testid=position]")?.textContent ?? null');

// Texts cut by their box, and boxes that leave the window or run into each other in the top bars.
const layoutFaults = (s) =>
  s.execute(`
    const out = [];
    const root = document.querySelector('.sel-detail') ?? document.querySelector('[data-screen=selection]');
    for (const el of root.querySelectorAll('h2, button, small, label, p, kbd')) {
      const style = getComputedStyle(el);
      if (style.textOverflow === 'ellipsis') continue;
      // Scrolling regions: what lies beyond their edge is reached by scrolling.
      if (el.closest('.sel-strip, .sel-scroll, .sel-panel')) continue;
      if (el.scrollWidth > el.clientWidth + 1 || el.scrollHeight > el.clientHeight + 1) out.push('cut: ' + el.textContent.trim().slice(0, 40));
      const r = el.getBoundingClientRect();
      if (r.right > window.innerWidth + 0.5 || r.bottom > window.innerHeight + 0.5) out.push('outside: ' + el.textContent.trim().slice(0, 40));
    }
    for (const bar of root.querySelectorAll('.topbar')) {
      const [left, right] = [bar.firstElementChild.getBoundingClientRect(), bar.lastElementChild.getBoundingClientRect()];
      if (left.right > right.left) out.push('the top bar overlaps');
    }
    return out;`);

// The detail panel scrolls when the window is short: scrolled to its end, its
// last line stays clear of the edge; a click in the address field brings the
// add button under it into view.
async function panelFaults(s) {
  const out = await s.execute(`
    const panel = document.querySelector('.sel-panel');
    panel.scrollTop = panel.scrollHeight;
    const gap = panel.getBoundingClientRect().bottom - panel.lastElementChild.getBoundingClientRect().bottom;
    panel.scrollTop = 0;
    return gap < 16 ? ['the end of the panel is ' + gap.toFixed(0) + ' px from its edge'] : [];`);
  await s.click(await s.findElement('.sel-panel .people-row input'));
  await s.waitFor(
    () =>
      s.execute(`const box = document.querySelector('.sel-panel').getBoundingClientRect();
        const add = document.querySelector('.sel-panel .people-add').getBoundingClientRect();
        return add.top >= box.top && add.bottom <= box.bottom;`),
    { what: 'the add button in view' },
  ).catch(() => out.push('the add button stays out of view when the address field has the focus'));
  await pressKey(s, KEY.escape); // leaves the field
  return out;
}

// With the session file's place taken by a folder, a level given fails to
// save: the panel's foot shows the error, however far the panel is scrolled.
// With the file back, the level given back is saved and the error goes.
async function saveErrorInSight(s, folder, shot) {
  const file = path.join(folder, '.morrowfell.json');
  const text = fs.readFileSync(file);
  fs.rmSync(file);
  fs.mkdirSync(file);
  try {
    await pressKey(s, '1');
    await s.waitFor(() => s.execute('return !!document.querySelector(".sel-side [role=alert]")'), { what: 'the save error', timeoutMs: 15000 });
    for (const top of ['0', 'panel.scrollHeight']) {
      const inSight = await s.execute(`const panel = document.querySelector('.sel-panel');
        panel.scrollTop = ${top};
        const box = panel.closest('.sel-side').getBoundingClientRect(), r = document.querySelector('.sel-side [role=alert]').getBoundingClientRect();
        return r.top >= box.top - 0.5 && r.bottom <= box.bottom + 0.5;`);
      assert.ok(inSight, `the save error in sight with the panel scrolled to ${top}`);
    }
    await s.execute('document.querySelector(".sel-panel").scrollTop = 0; return true;');
    await saveShot(s, shot);
  } finally {
    fs.rmdirSync(file);
    fs.writeFileSync(file, text);
  }
  // The next save, which succeeds, takes the error away.
  await pressKey(s, '2');
  await s.waitFor(() => s.execute('return !document.querySelector(".sel-side [role=alert]")'), { what: 'the save error gone', timeoutMs: 15000 });
  await s.waitFor(() => stored(folder)['IMG_0003.jpg']?.level === 'peut', { what: 'the level back on disk' });
}

// Waits for every tile on screen to have drawn its thumbnail.
const thumbsDrawn = (s) =>
  s.waitFor(
    () =>
      s.execute(`return [...document.querySelectorAll('.sel-tile .thumb-tile')].filter((t) => t.getBoundingClientRect().top < window.innerHeight)
        .every((t) => t.querySelector('img.loaded'))`),
    { what: 'the thumbnails', timeoutMs: 30000 },
  );

// The grid's drawn tiles against where a full grid would put them: in list
// order without a gap, every row of the visible part drawn, each tile at its
// row and column, and only a few screens of them in the page.
const gridFaults = (s, count) =>
  s.execute(
    `const count = arguments[0];
     const out = [];
     const box = document.querySelector('.sel-scroll');
     const view = box.getBoundingClientRect();
     const tiles = [...box.querySelectorAll('.sel-tile')];
     const index = (t) => Number(t.dataset.name.slice(4, 8)) - 1;
     const first = index(tiles[0]);
     tiles.forEach((t, k) => { if (index(t) !== first + k) out.push('out of order at ' + t.dataset.name); });
     const rects = tiles.map((t) => t.getBoundingClientRect());
     const columns = rects.filter((r) => Math.abs(r.top - rects[0].top) < 1).length;
     const pitch = rects.length > columns ? rects[columns].top - rects[0].top : 0;
     if (first % columns !== 0) out.push('the drawn rows start within a row');
     // The grid's origin: where row 0 would be, from the scroll position.
     const origin = view.top + parseFloat(getComputedStyle(box).paddingTop) - box.scrollTop;
     tiles.forEach((t, k) => {
       const i = index(t), r = rects[k];
       const want = origin + Math.floor(i / columns) * pitch;
       if (Math.abs(r.top - want) > 1) out.push(t.dataset.name + ' at ' + r.top.toFixed(1) + ' instead of ' + want.toFixed(1));
       if (Math.abs(r.left - rects[(i - first) % columns].left) > 1) out.push(t.dataset.name + ' in the wrong column');
     });
     const last = rects[rects.length - 1];
     if (first > 0 && rects[0].top > view.top) out.push('a gap above the drawn rows');
     if (index(tiles[tiles.length - 1]) < count - 1 && last.bottom < view.bottom) out.push('a gap below the drawn rows');
     if (tiles.length > 12 * columns) out.push(tiles.length + ' tiles drawn');
     return { out, first: tiles[0].dataset.name, last: tiles[tiles.length - 1].dataset.name, columns };`,
    [count],
  );

// The filter chips' counts and the heading of markedFolder's photos and marks.
async function showsMarkedFolderCounts(s) {
  const counts = await s.execute('return [...document.querySelectorAll(".sel-chip-count")].map((c) => c.textContent)');
  assert.deepEqual(counts, ['8', '3', '1', '1', '3']);
  assert.match(await s.execute('return document.querySelector(".sel-heading small").textContent'), /8 photos · 5 notées/);
}

// A folder of `count` small photos, IMG_0001.png onwards, all links to one file.
function manyPhotos(ctx, count) {
  const folder = path.join(fs.mkdtempSync(path.join(ctx.tmp, 'selection-many-')), 'Grand shooting');
  fs.mkdirSync(folder);
  const png = path.join(ctx.tmp, 'one.png');
  if (!fs.existsSync(png)) fs.writeFileSync(png, tinyPng());
  for (let i = 1; i <= count; i++) fs.linkSync(png, path.join(folder, `IMG_${String(i).padStart(4, '0')}.png`));
  return folder;
}

// The selection screen of a manyPhotos folder, in French, at 1280 x 820, its grid drawn.
async function openManyPhotosGrid(s, folder) {
  await openHome(s, folder, 'fr', 'minuit');
  await setInnerSize(s, 1280, 820);
  await click(s, '[data-testid=review]');
  await s.waitFor(() => s.execute('return !!document.querySelector(".sel-tile")'), { what: 'the grid', timeoutMs: 15000 });
}

// The focused tile's name and whether it lies within the grid's visible part.
const focusedTile = (s) =>
  s.execute(`const tile = document.activeElement?.closest('.sel-tile');
    if (!tile) return { name: null, inView: false };
    const view = document.querySelector('.sel-scroll').getBoundingClientRect(), r = tile.getBoundingClientRect();
    return { name: tile.dataset.name, inView: r.top >= view.top - 0.5 && r.bottom <= view.bottom + 0.5 };`);

export const tests = [
  {
    name: 'selection: counts, filter, rate and comment in the detail view with the session file following, Escape twice',
    async run(ctx) {
      const folder = markedFolder(ctx);
      const home = fs.mkdtempSync(path.join(ctx.tmp, 'home-selection-'));
      await withApp(ctx, async (app) => {
        const s = app.session;
        await openReview(s, folder, 'fr', 'minuit');
        await showsMarkedFolderCounts(s);

        await click(s, '[data-filter=coeur]');
        await s.waitFor(() => s.execute('return document.querySelectorAll(".sel-tile").length === 3'), { what: 'three tiles' });
        await click(s, '.sel-tile[data-name="IMG_0002.jpg"]');
        await s.waitFor(async () => (await position(s)) === '2 / 3', { what: 'the detail view at 2 / 3' });

        // "2" rates "peut": the session file follows; the photo stays at its place.
        await pressKey(s, '2');
        await s.waitFor(() => stored(folder)['IMG_0002.jpg']?.level === 'peut', { what: 'the level on disk', timeoutMs: 5000 });
        assert.equal(await position(s), '2 / 3');
        await pressKey(s, '0');
        await s.waitFor(() => stored(folder)['IMG_0002.jpg']?.level === undefined, { what: 'the cleared level on disk', timeoutMs: 5000 });

        const field = await s.findElement('#sel-comment');
        await s.click(field);
        await s.sendKeys(field, 'peau 1');
        await s.waitFor(() => stored(folder)['IMG_0002.jpg']?.comment === 'peau 1', { what: 'the comment on disk', timeoutMs: 5000 });
        assert.equal(stored(folder)['IMG_0002.jpg']?.level, undefined, 'a digit typed in the comment does not rate');

        await pressKey(s, KEY.escape); // leaves the field
        assert.equal(await position(s), '2 / 3');
        // The position follows the picture on the stage, which comes up once decoded.
        const at = (want) => s.waitFor(async () => (await position(s)) === want, { what: `the detail view at ${want}` });
        await pressKey(s, KEY.right);
        await at('3 / 3');
        await pressKey(s, KEY.right);
        assert.equal(await position(s), '3 / 3');
        await pressKey(s, KEY.left);
        await pressKey(s, KEY.left);
        await at('1 / 3');
        await pressKey(s, KEY.escape);
        await s.waitFor(async () => (await position(s)) === null, { what: 'the grid again' });
        // Still filtered on "coeur": the cleared photo has left it.
        assert.deepEqual(
          await s.execute('return [...document.querySelectorAll(".sel-tile")].map((t) => t.dataset.name)'),
          ['IMG_0001.jpg', 'IMG_0005.jpg'],
        );
      }, { home });
    },
  },
  {
    name: 'selection: the detail view draws a photo upright by its orientation tag, fitted whole within the stage',
    async run(ctx) {
      const folder = markedFolder(ctx);
      // Stored lying down, red at its top and blue at its bottom, tagged "turn 90 degrees clockwise":
      // shown standing, red on the right and blue on the left.
      const turned = path.join(folder, 'IMG_0007.jpg');
      execFileSync('convert', ['-size', '1200x800', 'gradient:#ff0000-#0000ff', '-quality', '90', turned]);
      execFileSync('exiftool', ['-q', '-overwrite_original', '-n', '-Orientation=6', turned]);
      fs.utimesSync(turned, 1_700_000_006, 1_700_000_006);
      await withApp(ctx, async (app) => {
        const s = app.session;
        await openReview(s, folder, 'fr', 'minuit');
        await click(s, '.sel-tile[data-name="IMG_0006.jpg"]');
        await s.waitFor(async () => (await position(s)) === '6 / 8', { what: 'the detail view at 6 / 8' });
        await pressKey(s, KEY.right);
        await s.waitFor(async () => (await position(s)) === '7 / 8', { what: 'the detail view at 7 / 8' });
        await new Promise((r) => setTimeout(r, 400)); // the fade-in
        const drawn = await s.execute(`const c = document.querySelector('.sel-stage-picture > canvas');
          const box = c.getBoundingClientRect(), stage = document.querySelector('.sel-stage').getBoundingClientRect();
          return { label: c.parentElement.getAttribute('aria-label'), width: c.width, height: c.height,
                   box: [box.left, box.top, box.width, box.height].map(Math.round),
                   inside: box.left >= stage.left && box.right <= stage.right && box.top >= stage.top && box.bottom <= stage.bottom };`);
        assert.equal(drawn.label, 'IMG_0007.jpg');
        assert.deepEqual([drawn.width, drawn.height], [800, 1200], 'drawn standing, at its own size');
        const [x, y, w, h] = drawn.box;
        assert.ok(Math.abs(w / h - 800 / 1200) < 0.01, `fitted without distortion (${w} x ${h})`);
        assert.ok(drawn.inside, 'fitted within the stage');
        // The window as drawn, read where the photo's left and right edges are.
        const shot = path.join(ctx.tmp, 'turned.png');
        fs.writeFileSync(shot, Buffer.from(await s.screenshot(), 'base64'));
        const pixel = (px, py) =>
          execFileSync('convert', [shot, '-crop', `1x1+${px}+${py}`, '-depth', '8', 'txt:-'], { encoding: 'utf8' })
            .match(/\((\d+),(\d+),(\d+)/)
            .slice(1, 4)
            .map(Number);
        const left = pixel(x + 12, y + (h >> 1));
        const right = pixel(x + w - 12, y + (h >> 1));
        assert.ok(left[2] > 180 && left[0] < 80, `blue on the left (${left})`);
        assert.ok(right[0] > 180 && right[2] < 80, `red on the right (${right})`);
      });
    },
  },
  {
    name: 'selection: a session file with one bad mark opens with all the others, keeps its bytes aside, and the next save keeps them',
    async run(ctx) {
      const folder = markedFolder(ctx);
      const file = path.join(folder, '.morrowfell.json');
      const damaged = JSON.stringify({ version: 1, photos: { ...MARKS, 'IMG_0007.jpg': { level: 7, comment: 'illisible' } } });
      fs.writeFileSync(file, damaged);
      const aside = () => fs.readdirSync(folder).filter((n) => n.startsWith('.morrowfell.json.unreadable-'));
      await withApp(ctx, async (app) => {
        const s = app.session;
        await openReview(s, folder, 'fr', 'minuit');
        // Every mark but the bad one, as when the file was whole.
        await showsMarkedFolderCounts(s);
        assert.equal(aside().length, 1);
        assert.equal(fs.readFileSync(path.join(folder, aside()[0]), 'utf8'), damaged);

        await click(s, '.sel-tile[data-name="IMG_0008.jpg"]');
        await s.waitFor(async () => (await position(s)) === '8 / 8', { what: 'the detail view at 8 / 8' });
        await pressKey(s, '3');
        await s.waitFor(() => stored(folder)['IMG_0008.jpg']?.level === 'non', { what: 'the new level on disk', timeoutMs: 5000 });
        const kept = Object.fromEntries(Object.entries(MARKS).filter(([name]) => name !== 'IMG_0006.jpg')); // blank: never written
        assert.deepEqual(stored(folder), { ...kept, 'IMG_0008.jpg': { level: 'non' } });
        assert.equal(fs.readFileSync(path.join(folder, aside()[0]), 'utf8'), damaged);
      });
    },
  },
  {
    name: 'selection after a live shoot with the TV: the TV follows the detail view, with the level the live screen hid, and closes from the top bar',
    async run(ctx) {
      const base = fs.mkdtempSync(path.join(ctx.tmp, 'live-review-'));
      const folder = path.join(base, 'Shooting Juin');
      const camera = path.join(base, 'camera');
      fs.mkdirSync(folder);
      fs.mkdirSync(camera);
      // The camera's software writes each photo elsewhere and renames it in whole.
      const shots = [
        ['IMG_0101.jpg', '1200x800', '#2b4c7e-#e0a96d'],
        ['IMG_0102.jpg', '800x1200', '#5b2a86-#f2c14e'],
      ];
      for (const [name, size, gradient] of shots) execFileSync('convert', ['-size', size, `gradient:${gradient}`, '-quality', '85', path.join(camera, name)]);
      const [first, second] = shots.map(([name]) => path.join(folder, name));
      await withApp(ctx, async (app) => {
        const s = app.session;
        // The live screen does not show the level on the TV.
        await openHome(s, folder, 'fr', 'minuit', { 'morrowfell.useTv': 'true', 'morrowfell.showLevelOnTv': 'false' });
        const main = (await s.windowHandles())[0];
        await click(s, '[data-testid=start]');
        await s.waitFor(async () => (await screenShown(s)) === 'pilot', { what: 'the live-shoot screen', timeoutMs: 15000 });
        const tv = await waitForNewHandle(s, [main]);
        await switchTo(s, tv);
        await pageReady(s);
        await switchTo(s, main);

        // One after the other: two photos completed at the same moment may be announced in either order.
        for (const [i, [name]] of shots.entries()) {
          fs.renameSync(path.join(camera, name), path.join(folder, name));
          const count = new RegExp(`\\b${i + 1} photos?\\b`).source;
          await s.waitFor(() => s.execute(`return /${count}/.test(document.querySelector("[data-testid=pilot-counts]")?.textContent)`), {
            what: `photo ${i + 1} in the live shoot`,
            timeoutMs: 15000,
          });
        }
        // A key rates the photo on the stage: the latest, once its picture is up.
        await s.waitFor(() => s.execute('return document.querySelector(".stage-caption")?.textContent === "IMG_0102.jpg · la plus récente"'), {
          what: 'the latest photo on the stage',
        });
        await pressKey(s, '1');
        await s.waitFor(() => s.execute('return / 1 notée$/.test(document.querySelector("[data-testid=pilot-counts]")?.textContent)'), {
          what: 'the latest photo rated',
        });
        await tvShouldShow(s, tv, main, second, null);

        await clickText(s, 'Terminer et choisir');
        await s.waitFor(async () => (await screenShown(s)) === 'selection', { what: 'the selection screen' });
        await click(s, `.sel-tile[data-name="IMG_0102.jpg"]`);
        await s.waitFor(async () => (await position(s)) === '2 / 2', { what: 'the detail view' });
        await tvShouldShow(s, tv, main, second, 'coeur');
        await pressKey(s, '2');
        await tvShouldShow(s, tv, main, second, 'peut');
        await pressKey(s, '0');
        await tvShouldShow(s, tv, main, second, null);
        await pressKey(s, KEY.left);
        await s.waitFor(async () => (await position(s)) === '1 / 2', { what: 'the first photo' });
        await tvShouldShow(s, tv, main, first, null);
        await pressKey(s, '3');
        await tvShouldShow(s, tv, main, first, 'non');

        // Closing the view sends nothing: the TV keeps the last photo.
        await pressKey(s, KEY.escape);
        await s.waitFor(async () => (await position(s)) === null, { what: 'the grid again' });
        await tvShouldShow(s, tv, main, first, 'non');

        await clickText(s, "Fermer l'écran du modèle");
        await s.waitFor(async () => (await s.windowHandles()).length === 1, { what: 'the TV window to close', timeoutMs: 15000 });
        assert.deepEqual(await s.windowHandles(), [main]);
        // Again with no TV window: nothing visible happens, the screen stays and answers.
        await clickText(s, "Fermer l'écran du modèle");
        await click(s, '.sel-tile[data-name="IMG_0101.jpg"]');
        await s.waitFor(async () => (await position(s)) === '1 / 2', { what: 'the detail view without a TV' });
        assert.equal(await s.execute('return document.querySelector("[role=alert]")'), null);
        assert.deepEqual(await s.windowHandles(), [main]);
        await s.waitFor(() => stored(folder)['IMG_0101.jpg']?.level === 'non', { what: 'the level on disk', timeoutMs: 5000 });
      });
    },
  },
  {
    name: 'selection: a grid of 600 photos draws the rows near the visible part only, each tile in its place, from the first to the last',
    async run(ctx) {
      const count = 600;
      const folder = manyPhotos(ctx, count);
      await withApp(ctx, async (app) => {
        const s = app.session;
        await openManyPhotosGrid(s, folder);
        const scrollTo = (where) =>
          s.execute(`const box = document.querySelector('.sel-scroll');
            box.scrollTop = arguments[0] === 'end' ? box.scrollHeight : arguments[0] * (box.scrollHeight - box.clientHeight);`, [where]);
        // Each position: once the drawn rows have followed (a frame or two), nothing out of place.
        const settled = async (what) => {
          let seen;
          await s.waitFor(async () => (seen = await gridFaults(s, count)).out.length === 0, { what }).catch((e) => {
            e.message += ` ${JSON.stringify(seen)}`;
            throw e;
          });
          return seen;
        };
        let grid = await settled('the top of the grid');
        assert.equal(grid.first, 'IMG_0001.png');
        assert.equal(grid.columns, 6);
        await scrollTo(0.5);
        grid = await settled('the middle of the grid');
        assert.notEqual(grid.first, 'IMG_0001.png');
        await scrollTo('end');
        grid = await settled('the end of the grid');
        assert.equal(grid.last, 'IMG_0600.png');
        assert.equal(
          await s.execute(`const view = document.querySelector('.sel-scroll').getBoundingClientRect();
            const last = document.querySelector('.sel-tile[data-name="IMG_0600.png"]').getBoundingClientRect();
            return last.bottom <= view.bottom && last.top >= view.top;`),
          true,
          'the last photo is in view at the end',
        );
        // Narrower: fewer columns, still in place; a tile opened and closed finds the grid where it was.
        await scrollTo(0.5);
        await setInnerSize(s, 1000, 680);
        grid = await settled('the grid at 1000 x 680');
        assert.equal(grid.columns, 4);
        const at = await s.execute('return document.querySelector(".sel-scroll").scrollTop');
        const inView = await s.execute(`const view = document.querySelector('.sel-scroll').getBoundingClientRect();
          return [...document.querySelectorAll('.sel-tile')].find((t) => t.getBoundingClientRect().top >= view.top).dataset.name;`);
        await click(s, `.sel-tile[data-name="${inView}"]`);
        await s.waitFor(async () => (await position(s)) !== null, { what: 'the detail view' });
        // The strip draws a few dozen of the 600 tiles, each at its place in the list, the current one in view.
        const strip = () =>
          s.execute(`const box = document.querySelector('.sel-strip'), view = box.getBoundingClientRect();
            const tiles = [...box.querySelectorAll('.sel-strip-tile')];
            const current = box.querySelector('.sel-strip-tile.current').getBoundingClientRect();
            const index = (t) => Number(t.getAttribute('aria-label').slice(4, 8)) - 1;
            return { drawn: tiles.length, width: box.scrollWidth,
                     misplaced: tiles.filter((t) => Math.abs(t.getBoundingClientRect().left - view.left + box.scrollLeft - (28 + index(t) * 100)) > 1).length,
                     current: box.querySelector('.sel-strip-tile.current').getAttribute('aria-label'),
                     centred: Math.abs((current.left + current.right) / 2 - (view.left + view.right) / 2) < 12 };`);
        const placed = async (name) => {
          let seen;
          await s.waitFor(async () => (seen = await strip()).current === name && seen.centred, { what: `${name} centred in the strip` }).catch((e) => {
            e.message += ` ${JSON.stringify(seen)}`;
            throw e;
          });
          assert.ok(seen.drawn < 60, `${seen.drawn} strip tiles drawn`);
          assert.equal(seen.misplaced, 0);
          assert.equal(seen.width, 28 * 2 + count * 100 - 8);
        };
        await placed(inView);
        const next = `IMG_${String(Number(inView.slice(4, 8)) + 2).padStart(4, '0')}.png`;
        await pressKey(s, KEY.right);
        await pressKey(s, KEY.right);
        await placed(next);
        await pressKey(s, KEY.escape);
        await s.waitFor(async () => (await position(s)) === null, { what: 'the grid again' });
        assert.equal(await s.execute('return document.querySelector(".sel-scroll").scrollTop'), at);
        await settled('the grid after the detail view');
        // A wider window with the detail view open: the strip keeps the current tile in its middle.
        await click(s, `.sel-tile[data-name="${inView}"]`);
        await s.waitFor(async () => (await position(s)) !== null, { what: 'the detail view again' });
        await placed(inView);
        await setInnerSize(s, 1280, 820);
        await placed(inView);
      });
    },
  },
  {
    name: 'selection: Tab goes from the first tile of a 600-photo grid to the last photo, each in view, and Shift+Tab comes back',
    async run(ctx) {
      const count = 600;
      const folder = manyPhotos(ctx, count);
      await withApp(ctx, async (app) => {
        const s = app.session;
        await openManyPhotosGrid(s, folder);
        await s.execute('document.querySelector(".sel-tile").focus(); return true;');
        const name = (i) => `IMG_${String(i + 1).padStart(4, '0')}.png`;
        assert.deepEqual(await focusedTile(s), { name: name(0), inView: true });
        // In steps of a few tiles, each step checked: in order, nothing skipped, the focused tile in view.
        const step = 23;
        for (let at = 0; at < count - 1; ) {
          const n = Math.min(step, count - 1 - at);
          await pressKeys(s, ...Array(n).fill(KEY.tab));
          at += n;
          assert.deepEqual(await focusedTile(s), { name: name(at), inView: true }, `after ${at} presses of Tab`);
        }
        assert.ok((await s.execute('return document.querySelectorAll(".sel-tile").length')) < 12 * 6, 'only a few rows drawn');
        // Back with Shift+Tab, across rows.
        await s.cmd('POST', '/actions', {
          actions: [{ type: 'key', id: 'kb', actions: Array.from({ length: 14 }, () => [
            { type: 'keyDown', value: KEY.shift }, { type: 'keyDown', value: KEY.tab }, { type: 'keyUp', value: KEY.tab }, { type: 'keyUp', value: KEY.shift },
          ]).flat() }],
        });
        await s.cmd('DELETE', '/actions');
        assert.deepEqual(await focusedTile(s), { name: name(count - 1 - 14), inView: true });
        // Tab from the last photo leaves the grid.
        await s.execute('document.querySelector(`.sel-tile[data-name="${arguments[0]}"]`).focus(); return true;', [name(count - 1)]);
        await pressKey(s, KEY.tab);
        assert.equal((await focusedTile(s)).name, null);
      });
    },
  },
  {
    name: 'selection: screenshots of the grid under every filter and of the detail view, both themes, both sizes, French and German',
    async run(ctx) {
      const folder = markedFolder(ctx);
      const home = fs.mkdtempSync(path.join(ctx.tmp, 'home-selection-shots-'));
      await withApp(ctx, async (app) => {
        const s = app.session;
        for (const lang of ['fr', 'de']) {
          for (const theme of ['minuit', 'sticker']) {
            await openReview(s, folder, lang, theme);
            for (const [w, h] of [[1280, 820], [1000, 680]]) {
              await setInnerSize(s, w, h);
              await thumbsDrawn(s);
              assert.deepEqual(await layoutFaults(s), [], `grid ${lang} ${theme} ${w}`);
              await saveShot(s, `selection-grid-${lang}-${theme}-${w}`);
              for (const [name, label] of [['IMG_0002.jpg', 'portrait'], ['IMG_0003.jpg', 'landscape']]) {
                await click(s, `.sel-tile[data-name="${name}"]`);
                await s.waitFor(() => s.execute('return document.querySelector(".sel-stage-picture > canvas")?.parentElement.getAttribute("aria-label") === arguments[0]', [name]), { what: 'the photo' });
                await new Promise((r) => setTimeout(r, 400));
                assert.deepEqual(await layoutFaults(s), [], `detail ${lang} ${theme} ${w}`);
                await saveShot(s, `selection-detail-${label}-${lang}-${theme}-${w}`);
                assert.deepEqual(await panelFaults(s), [], `detail panel ${lang} ${theme} ${w}`);
                await saveShot(s, `selection-detail-${label}-${lang}-${theme}-${w}-panel`);
                if (label === 'landscape') await saveErrorInSight(s, folder, `selection-detail-save-error-${lang}-${theme}-${w}`);
                await pressKey(s, KEY.escape);
                await s.waitFor(async () => (await position(s)) === null, { what: 'the grid again' });
              }
              for (const filter of ['coeur', 'peut', 'non', 'none', 'all']) {
                await click(s, `[data-filter=${filter}]`);
                await s.waitFor(() => s.execute('return document.querySelector("[data-filter=" + arguments[0] + "]").getAttribute("aria-pressed") === "true"', [filter]), {
                  what: `the ${filter} filter`,
                });
                await thumbsDrawn(s);
                assert.deepEqual(await layoutFaults(s), [], `grid ${filter} ${lang} ${theme} ${w}`);
                if (filter !== 'all') await saveShot(s, `selection-filter-${filter}-${lang}-${theme}-${w}`);
              }
            }
          }
        }
      }, { home });
    },
  },
];
