// The front end in the real application: the page starts in the stored
// language and theme, and a language chosen in the control window reaches the
// TV window.

import fs from 'node:fs';
import path from 'node:path';

import { assert, withApp } from './lib/assert.mjs';
import { pageReady, skipIntro } from './lib/page.mjs';
import { openTv, switchTo } from './lib/windows.mjs';

// What the page shows of its language and theme.
const pageState = (session) =>
  session.execute(`
    const root = document.documentElement;
    return {
      lang: root.lang,
      theme: root.dataset.theme,
      accent: root.style.getPropertyValue('--a'),
      scheme: root.style.colorScheme,
      storedLang: localStorage.getItem('morrowfell.lang'),
      storedTheme: localStorage.getItem('morrowfell.theme'),
      text: document.body.innerText,
      mac: root.classList.contains('mac'),
    };`);

// Loads one face of each family from the embedded fonts; the number of faces that loaded.
const loadFonts = (session) =>
  session.executeAsync(`
    const done = arguments[arguments.length - 1];
    Promise.all(['15px "Inter Variable"', '700 20px "Space Grotesk Variable"', '20px "Jost Variable"'].map((f) => document.fonts.load(f, 'Aé')))
      .then((lists) => done(lists.map((l) => l.filter((f) => f.status === 'loaded').length)), (e) => done(String(e)));`);

export const tests = [
  {
    name: 'the page starts in the stored language and theme',
    async run(ctx) {
      const home = fs.mkdtempSync(path.join(ctx.tmp, 'home-ui-'));
      await withApp(ctx, async (app) => {
        await pageReady(app.session);
        const first = await pageState(app.session);
        // Nothing chosen yet: the default theme is applied and written back.
        assert.equal(first.theme, 'minuit');
        assert.equal(first.storedTheme, 'minuit');
        assert.equal(first.storedLang, null);
        assert.equal(first.mac, false);
        assert.deepEqual(await loadFonts(app.session), [1, 1, 1]);
        await app.session.execute(`
          localStorage.setItem('morrowfell.lang', 'de');
          localStorage.setItem('morrowfell.theme', 'arcade');`);
        await app.session.closeWindow().catch(() => {});
        assert.equal(await app.waitForExit(), 0);
      }, { home });
      await withApp(ctx, async (app) => {
        await pageReady(app.session);
        const s = await pageState(app.session);
        assert.equal(s.lang, 'de');
        assert.equal(s.theme, 'arcade');
        assert.equal(s.accent, '#ffe14d');
        assert.equal(s.scheme, 'dark');
        assert.match(s.text, /Design: Arcade/);
        assert.equal(s.storedTheme, 'arcade');
        // An id no theme has falls back to minuit, which is stored in its place.
        await app.session.execute(`localStorage.setItem('morrowfell.theme', 'sepia'); location.reload();`);
        await pageReady(app.session);
        const after = await pageState(app.session);
        assert.equal(after.theme, 'minuit');
        assert.equal(after.storedTheme, 'minuit');
        assert.equal(after.lang, 'de');
      }, { home });
    },
  },
  {
    name: 'a language chosen in main reaches the TV window',
    async run(ctx) {
      await withApp(ctx, async (app) => {
        const s = app.session;
        await pageReady(s);
        const main = (await s.windowHandles())[0];
        const tv = await openTv(app, [main]);
        await pageReady(s);
        assert.equal(await s.execute('return location.hash'), '#/tv');
        assert.equal(await s.execute('return document.querySelectorAll("[data-screen]").length'), 1);
        assert.equal(await s.execute('return document.querySelector("[data-screen]").dataset.screen'), 'tv');
        const before = await pageState(s);
        assert.notEqual(before.lang, 'it');

        // Pick Italian in the control window's language menu.
        await switchTo(s, main);
        await skipIntro(s);
        const option = await s.findElement('[data-testid=language-select] option[value=it]');
        await s.click(option);
        await s.waitFor(async () => (await pageState(s)).lang === 'it', { what: 'main to switch to Italian' });
        assert.equal((await pageState(s)).storedLang, 'it');

        await switchTo(s, tv);
        await s.waitFor(async () => (await pageState(s)).lang === 'it', { what: 'the TV window to follow' });
        assert.match((await pageState(s)).text, /In attesa della prima foto/);
        // It keeps following later changes.
        await switchTo(s, main);
        await s.execute(`localStorage.setItem('morrowfell.lang', 'pt')`);
        await switchTo(s, tv);
        await s.waitFor(async () => (await pageState(s)).lang === 'pt', { what: 'the TV window to follow again' });
        assert.equal((await pageState(s)).storedLang, 'pt');
      });
    },
  },
];
