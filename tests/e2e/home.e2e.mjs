// The home screen in the real application: typing or choosing the session
// folder, a review, a live shoot with the TV window, the errors, the language
// the page starts in, and every text fitting its box in the seven languages.

import fs from 'node:fs';
import path from 'node:path';

import { assert, withApp } from './lib/assert.mjs';
import { pressInWindow } from './lib/desktop.mjs';
import { pageReady, skipIntro } from './lib/page.mjs';
import { noisePng, tinyPng } from './lib/photos.mjs';
import { saveShot } from './lib/shots.mjs';
import { displayOfMain, withWeston } from './lib/weston.mjs';
import { setInnerSize } from './lib/windows.mjs';

const LANGS = ['fr', 'en', 'de', 'es', 'it', 'pt', 'lb'];

async function homeShown(session) {
  await pageReady(session);
  await skipIntro(session);
  await session.waitFor(() => session.execute('return !!document.querySelector("[data-screen=home]")'), {
    what: 'the home screen',
  });
}

// Waits until `css` is the element a click at its centre reaches (no intro or dialog over it), then clicks it.
async function clickWhenReachable(session, css) {
  await session.waitFor(
    () =>
      session.execute(
        `const el = document.querySelector(arguments[0]);
         if (!el || el.disabled) return false;
         el.scrollIntoView({ block: 'center' });
         const r = el.getBoundingClientRect();
         const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
         return !!hit && el.contains(hit);`,
        [css],
      ),
    { what: `${css} to be reachable` },
  );
  await session.click(await session.findElement(css));
}

// Replaces the folder field's text by typing, as the operator would (React sees every change).
async function typeFolder(session, text) {
  const field = await session.findElement('#dossier');
  await session.click(field);
  await session.execute('document.getElementById("dossier").select()');
  await session.sendKeys(field, '\uE003' + text);
  assert.equal(await session.execute('return document.getElementById("dossier").value'), text);
}

const screenShown = (session) => session.execute('return document.querySelector("[data-screen]")?.dataset.screen');
const alertText = (session) => session.execute('return document.querySelector("[role=alert]")?.textContent ?? null');

function sessionFolder(ctx, prefix, count) {
  const folder = fs.mkdtempSync(path.join(ctx.tmp, prefix));
  const png = tinyPng();
  for (let i = 1; i <= count; i++) fs.writeFileSync(path.join(folder, `IMG_${String(i).padStart(4, '0')}.png`), png);
  return folder;
}

// Every element holding text whose content is larger than its box: cut or overflowing.
const cutTexts = (session) =>
  session.execute(`
    const out = [];
    const skip = new Set(['SELECT', 'OPTION', 'INPUT', 'TEXTAREA', 'SCRIPT', 'STYLE']);
    for (const el of document.querySelectorAll('[data-screen=home] *')) {
      if (skip.has(el.tagName)) continue;
      const ownText = [...el.childNodes].some((n) => n.nodeType === 3 && n.textContent.trim() !== '');
      if (!ownText) continue;
      const style = getComputedStyle(el);
      if (style.display === 'inline' || style.overflowY === 'auto' || style.overflowY === 'scroll') continue;
      if (el.scrollWidth > el.clientWidth + 1 || el.scrollHeight > el.clientHeight + 1) {
        out.push(el.tagName + '.' + el.className + ' "' + el.textContent.trim().slice(0, 40) + '" ' +
          el.scrollWidth + 'x' + el.scrollHeight + ' in ' + el.clientWidth + 'x' + el.clientHeight);
      }
    }
    // The top bar: the brand and the pills side by side, inside the window.
    const bar = document.querySelector('[data-screen=home] .topbar');
    const brand = bar.firstElementChild.getBoundingClientRect();
    const actions = bar.querySelector('.topbar-actions').getBoundingClientRect();
    if (brand.right > actions.left) out.push('the brand runs under the pills');
    if (actions.right > window.innerWidth) out.push('the pills leave the window');
    if (document.documentElement.scrollWidth > window.innerWidth) out.push('the page is wider than the window');
    return out;`);

export const tests = [
  {
    name: 'review: a typed folder opens the selection screen with its photo count, and is remembered',
    async run(ctx) {
      const folder = sessionFolder(ctx, 'review-', 3);
      await withApp(ctx, async (app) => {
        const s = app.session;
        await homeShown(s);
        await typeFolder(s, folder);
        await clickWhenReachable(s, '[data-testid=review]');
        await s.waitFor(async () => (await screenShown(s)) === 'selection', { what: 'the selection screen' });
        const text = await s.execute('return document.querySelector("[data-screen=selection]").innerText');
        assert.match(text, /3 photos/);
        assert.match(text, new RegExp(path.basename(folder)));
        assert.equal(await s.execute('return localStorage.getItem("morrowfell.lastFolder")'), folder);
        // No TV window for a review, even with the TV switch on.
        assert.equal((await s.windowHandles()).length, 1);
      });
    },
  },
  {
    name: 'live shoot with the TV on: the TV window opens on #/tv and the live-shoot screen shows',
    async run(ctx) {
      const folder = sessionFolder(ctx, 'live-', 2);
      await withApp(ctx, async (app) => {
        const s = app.session;
        await homeShown(s);
        const main = (await s.windowHandles())[0];
        await typeFolder(s, folder);
        assert.equal(await s.execute('return document.querySelector("[data-testid=use-tv]").getAttribute("aria-checked")'), 'true');
        await clickWhenReachable(s, '[data-testid=start]');
        await s.waitFor(async () => (await screenShown(s)) === 'pilot', { what: 'the live-shoot screen' });
        const tv = await s.waitFor(async () => (await s.windowHandles()).find((h) => h !== main), { what: 'the TV window' });
        await s.cmd('POST', '/window', { handle: tv });
        await s.waitFor(() => s.execute('return !!document.querySelector("[data-ready=true]")'), { what: 'the TV page' });
        assert.equal(await s.execute('return location.hash'), '#/tv');
        assert.equal(await s.execute('return document.querySelector("[data-screen]").dataset.screen'), 'tv');
      });
    },
  },
  {
    name: 'a photo completed while the TV window opens is in the live shoot',
    async run(ctx) {
      const folder = sessionFolder(ctx, 'slow-tv-', 2);
      await withApp(ctx, async (app) => {
        const s = app.session;
        await homeShown(s);
        await typeFolder(s, folder);
        // open_tv answers 2.5 s late: the page's request waits before it leaves.
        const patched = await s.execute(`
          const handler = window.webkit.messageHandlers.morrowfell;
          const post = handler.postMessage.bind(handler);
          handler.postMessage = (msg) => {
            if (JSON.parse(msg).cmd !== 'open_tv') return post(msg);
            window.__tvAsked = true;
            return new Promise((r) => setTimeout(r, 2500)).then(() => post(msg));
          };
          return window.webkit.messageHandlers.morrowfell.postMessage !== post;`);
        assert.equal(patched, true, 'the bridge could not be slowed down');
        await clickWhenReachable(s, '[data-testid=start]');
        // The folder is opened first; on a busy machine that alone can take seconds.
        await s.waitFor(() => s.execute('return window.__tvAsked === true'), { what: 'open_tv to be asked', timeoutMs: 30000 });
        fs.writeFileSync(path.join(folder, 'IMG_0003.png'), tinyPng());
        await s.waitFor(async () => (await screenShown(s)) === 'pilot', { what: 'the live-shoot screen', timeoutMs: 15000 });
        await s.waitFor(() => s.execute('return /\\b3 photos\\b/.test(document.body.innerText)'), {
          what: 'the photo written during open_tv in the session',
        });
      });
    },
  },
  {
    name: 'photos written while the folder opens are all in the live shoot',
    async run(ctx) {
      const folder = sessionFolder(ctx, 'racing-', 1);
      await withApp(ctx, async (app) => {
        const s = app.session;
        await homeShown(s);
        await typeFolder(s, folder);
        // The camera writes a photo every 30 ms, before, during and after the folder is listed and watched.
        const total = 80;
        let n = 0;
        const png = tinyPng();
        const writer = setInterval(() => {
          if (n >= total) return clearInterval(writer);
          n++;
          fs.writeFileSync(path.join(folder, `RACE_${String(n).padStart(4, '0')}.png`), png);
        }, 30);
        try {
          await new Promise((r) => setTimeout(r, 300));
          await clickWhenReachable(s, '[data-testid=start]');
          await s.waitFor(async () => (await screenShown(s)) === 'pilot', { what: 'the live-shoot screen', timeoutMs: 15000 });
          await s.waitFor(() => n >= total, { what: 'the writer to finish', timeoutMs: 20000 });
        } finally {
          clearInterval(writer);
        }
        const want = total + 1;
        await s.waitFor(() => s.execute('return new RegExp("\\\\b" + arguments[0] + " photos\\\\b").test(document.body.innerText)', [want]), {
          what: `all ${want} photos in the session`,
          timeoutMs: 15000,
        });
      });
    },
  },
  {
    name: 'a photo still being written when the shoot starts comes in once it is whole, not before',
    async run(ctx) {
      const folder = sessionFolder(ctx, 'half-', 2);
      const whole = noisePng(400, 300);
      const file = path.join(folder, 'IMG_0003.png');
      await withApp(ctx, async (app) => {
        const s = app.session;
        await homeShown(s);
        await typeFolder(s, folder);
        // A slow camera: a kilobyte every 100 ms, the end of the file (IEND) only when told.
        let written = 4096;
        let finish = false;
        fs.writeFileSync(file, whole.subarray(0, written));
        const writer = setInterval(() => {
          const stop = finish ? whole.length : Math.min(written + 1024, whole.length - 64);
          if (stop > written) fs.appendFileSync(file, whole.subarray(written, stop));
          written = stop;
        }, 100);
        try {
          await clickWhenReachable(s, '[data-testid=start]');
          await s.waitFor(async () => (await screenShown(s)) === 'pilot', { what: 'the live-shoot screen', timeoutMs: 15000 });
          await new Promise((r) => setTimeout(r, 1500));
          const text = await s.execute('return document.body.innerText');
          assert.match(text, /\b2 photos\b/, 'the half-written photo is in the session');
          assert.ok(written < whole.length - 64, 'the writer ran out before the check');
          finish = true;
          await s.waitFor(() => s.execute('return /\\b3 photos\\b/.test(document.body.innerText)'), {
            what: 'the photo once whole',
            timeoutMs: 15000,
          });
        } finally {
          clearInterval(writer);
        }
      });
    },
  },
  {
    name: 'a missing folder, an empty field: the message in the alert, the screen stays',
    async run(ctx) {
      await withApp(ctx, async (app) => {
        const s = app.session;
        await homeShown(s);
        await typeFolder(s, path.join(ctx.tmp, 'no such folder'));
        await clickWhenReachable(s, '[data-testid=start]');
        await s.waitFor(async () => (await alertText(s)) !== null, { what: 'the message' });
        assert.equal(await alertText(s), "Ce dossier n'existe pas (ou plus).");
        assert.equal(await screenShown(s), 'home');
        assert.equal(await s.execute('return localStorage.getItem("morrowfell.lastFolder")'), null);
        assert.equal((await s.windowHandles()).length, 1, 'no TV window for a folder that failed');

        await typeFolder(s, '');
        await clickWhenReachable(s, '[data-testid=review]');
        await s.waitFor(async () => (await alertText(s)) === "Choisissez d'abord le dossier de la séance.", {
          what: 'the empty-folder message',
        });
      });
    },
  },
  {
    name: 'the folder chooser fills the field; cancelled, it leaves the field as it was',
    async run(ctx) {
      const folder = sessionFolder(ctx, 'chosen-', 1);
      await withApp(ctx, async (app) => {
        const s = app.session;
        await homeShown(s);
        // A folder that went away: the chooser opens in the folder around it.
        await typeFolder(s, path.join(folder, 'renamed since'));
        await clickWhenReachable(s, '[data-testid=review]');
        await s.waitFor(async () => (await alertText(s)) === "Ce dossier n'existe pas (ou plus).", { what: 'the message' });

        await clickWhenReachable(s, '[data-testid=choose-folder]');
        await pressInWindow(s, ctx.display, 'Dossier où arrivent les photos', 'Return');
        await s.waitFor(async () => (await s.execute('return document.getElementById("dossier").value')) === folder, {
          what: 'the chosen folder in the field',
        });
        assert.equal(await alertText(s), null, 'choosing a folder clears the message');

        await clickWhenReachable(s, '[data-testid=choose-folder]');
        await pressInWindow(s, ctx.display, 'Dossier où arrivent les photos', 'Escape');
        await new Promise((r) => setTimeout(r, 500));
        assert.equal(await s.execute('return document.getElementById("dossier").value'), folder);
      });
    },
  },
  {
    name: 'the theme pill follows a theme chosen in the dialog at once; the language pill is as wide as its name',
    async run(ctx) {
      await withApp(ctx, async (app) => {
        const s = app.session;
        await homeShown(s);
        const pillText = () => s.execute('return document.querySelector("[data-testid=theme-pill]").textContent.trim()');
        assert.equal(await pillText(), 'Thème : Minuit');
        await clickWhenReachable(s, '[data-testid=theme-pill]');
        await clickWhenReachable(s, '[data-theme-id=arcade]');
        // Still behind the open dialog, the pill already names the new theme.
        await s.waitFor(async () => (await pillText()) === 'Thème : Arcade', { what: 'the pill to follow the dialog' });
        assert.equal(await s.execute('return !!document.querySelector("[role=dialog]")'), true);

        // The chevron comes right after the name, whatever its length.
        const pill = async (lang) => {
          await s.execute('const m = document.querySelector("[data-testid=language-select]"); m.value = arguments[0]; m.dispatchEvent(new Event("change", { bubbles: true }));', [lang]);
          await s.waitFor(() => s.execute('return document.documentElement.lang === arguments[0]', [lang]), { what: lang });
          return s.execute(`
            const pill = document.querySelector('.lang-pill');
            const name = pill.querySelector('.lang-name').getBoundingClientRect();
            const chevron = pill.querySelector('.chevron').getBoundingClientRect();
            return { width: pill.getBoundingClientRect().width, right: pill.getBoundingClientRect().right, gap: chevron.left - name.right, end: pill.getBoundingClientRect().right - chevron.right };`);
        };
        const en = await pill('en');
        const lb = await pill('lb');
        assert.ok(lb.width - en.width > 40, `English ${en.width} px, Lëtzebuergesch ${lb.width} px`);
        for (const p of [en, lb]) {
          assert.ok(p.gap >= 0 && p.gap <= 10, `gap before the chevron: ${p.gap}`);
          assert.ok(p.end <= 20, `space after the chevron: ${p.end}`);
        }
      });
    },
  },
  {
    name: 'LANG=C.UTF-8 LANGUAGE=zh_CN:de_DE starts the page in German',
    async run(ctx) {
      await withApp(
        ctx,
        async (app) => {
          const s = app.session;
          await homeShown(s);
          // GLib's list, as the page receives it at document start.
          assert.deepEqual(await s.execute('return window.__MORROWFELL__.languages'), ['zh_CN', 'zh', 'de_DE', 'de', 'C']);
          assert.equal(await s.execute('return document.documentElement.lang'), 'de');
          assert.equal(await s.execute('return localStorage.getItem("morrowfell.lang")'), null, 'detecting stores nothing');
          assert.match(await s.execute('return document.body.innerText'), /Shooting starten/);
        },
        { env: { LANGUAGE: 'zh_CN:de_DE' } },
      );
    },
  },
  {
    name: 'no text is cut or overflows its box, in the seven languages, at 1280 x 820 and 1000 x 680',
    async run(ctx) {
      await withApp(ctx, async (app) => {
        const s = app.session;
        await homeShown(s);
        const problems = [];
        for (const [width, height] of [[1280, 820], [1000, 680]]) {
          await setInnerSize(s, width, height);
          for (const lang of LANGS) {
            await s.execute(`window.__before = true; localStorage.setItem('morrowfell.lang', arguments[0]); location.reload();`, [lang]);
            await s.waitFor(() => s.execute('return window.__before !== true'), { what: 'the page to reload' });
            await homeShown(s);
            assert.equal(await s.execute('return document.documentElement.lang'), lang);
            // An error in the alert too: the longest message a start can give.
            await typeFolder(s, '');
            await clickWhenReachable(s, '[data-testid=review]');
            await s.waitFor(async () => (await alertText(s)) !== null, { what: 'the message' });
            for (const p of await cutTexts(s)) problems.push(`${width}x${height} ${lang}: ${p}`);
          }
        }
        assert.deepEqual(problems, []);
      });
    },
  },
  {
    name: 'two displays (Weston): the home screen picks the display without the control window and names the other "Écran de cet ordinateur"',
    async run(ctx) {
      await withWeston(ctx, async (app) => {
        const s = app.session;
        await homeShown(s);
        // What the search made of the displays when the screen was first shown.
        const box = await s.waitFor(
          () =>
            s.execute(`const menu = document.querySelector('[data-testid=tv-box] select');
              return menu && menu.options.length === 2
                ? { value: menu.value, entries: [...menu.options].map((o) => [o.value, o.textContent]) } : null;`),
          { what: 'the menu of the two displays' },
        );
        const mainDisplay = await displayOfMain(app);
        const other = 1 - mainDisplay;
        const sizes = ['3840×2160', '1440×900'];
        assert.equal(box.value, String(other), `the display without the control window is selected: ${JSON.stringify(box)}`);
        assert.deepEqual(box.entries[mainDisplay], [String(mainDisplay), `Écran de cet ordinateur (${sizes[mainDisplay]})`]);
        assert.equal(box.entries[other][0], String(other));
        assert.ok(!box.entries[other][1].startsWith('Écran de cet ordinateur'), JSON.stringify(box.entries));
        assert.ok(box.entries[other][1].endsWith(`(${sizes[other]})`), JSON.stringify(box.entries));

        // The box with its menu, in a dark and a light theme, French and German, at both sizes.
        const problems = [];
        for (const [lang, theme] of [['fr', 'minuit'], ['de', 'rose']]) {
          await s.execute(
            `window.__before = true; localStorage.setItem('morrowfell.lang', arguments[0]);
             localStorage.setItem('morrowfell.theme', arguments[1]); location.reload();`,
            [lang, theme],
          );
          await s.waitFor(() => s.execute('return window.__before !== true'), { what: 'the page to reload', timeoutMs: 30000 });
          await homeShown(s);
          for (const [width, height] of [[1280, 820], [1000, 680]]) {
            await setInnerSize(s, width, height);
            await s.execute('document.querySelector("[data-testid=tv-box]").scrollIntoView({ block: "center" })');
            for (const p of await cutTexts(s)) problems.push(`${width}x${height} ${lang}: ${p}`);
            await saveShot(s, `home-tv-box-two-displays-${lang}-${theme}-${width}`);
            // The computer's own display chosen instead: its entry shows in the menu.
            await s.execute(
              `const menu = document.querySelector('[data-testid=tv-box] select');
               menu.value = arguments[0]; menu.dispatchEvent(new Event('change', { bubbles: true }));`,
              [String(mainDisplay)],
            );
            for (const p of await cutTexts(s)) problems.push(`${width}x${height} ${lang}, this computer's display: ${p}`);
            await saveShot(s, `home-tv-box-two-displays-${lang}-${theme}-${width}-this-computer`);
            await s.execute(
              `const menu = document.querySelector('[data-testid=tv-box] select');
               menu.value = arguments[0]; menu.dispatchEvent(new Event('change', { bubbles: true }));`,
              [String(other)],
            );
          }
        }
        assert.deepEqual(problems, []);
      });
    },
  },
];
