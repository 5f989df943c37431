// The side panels of the live-shoot screen and of the detail view at the
// smallest window and at the usual one, on a photo with two addresses and an
// invalid address's warning: the controls used on every
// photo lie within the window without scrolling, nothing lies under the
// panel's foot fade, and the contents stay in place whether the panel scrolls
// or not. Also the credits dialog, one size on both tabs, and the filter
// chips; with screenshots of each in both themes, French and German.

import fs from 'node:fs';
import path from 'node:path';

import { assert, withApp } from './lib/assert.mjs';
import { pressKeys, redrawn, skipIntro } from './lib/page.mjs';
import { saveShot } from './lib/shots.mjs';
import { setInnerSize } from './lib/windows.mjs';
import { makeJpegs, startLiveShoot } from './live.e2e.mjs';

const KEY = { left: '\uE012', right: '\uE014', enter: '\uE007', escape: '\uE00C' };
const SIZES = [
  [1280, 820],
  [1000, 680],
];

const NAMES = ['IMG_0001.jpg', 'IMG_0002.jpg', 'IMG_0003.jpg'];
// The first photo has enough addresses to make the panel scroll; the latest has two.
const MARKS = {
  'IMG_0001.jpg': { emails: ['ana@example.lu', 'ben@example.lu', 'cleo@example.lu', 'dan@example.lu', 'eva@example.lu', 'finn@example.lu', 'gus@example.lu', 'hana@example.lu'] },
  'IMG_0003.jpg': { emails: ['lea.marchal@studio-nord.lu', 'tom@example.lu'] },
};

function markedFolder(ctx, lang) {
  const folder = path.join(fs.mkdtempSync(path.join(ctx.tmp, 'panels-')), lang === 'fr' ? 'Séance Lumière du Nord' : 'Shooting Nordlicht');
  makeJpegs(folder, NAMES);
  const t = Date.now() / 1000;
  NAMES.forEach((name, i) => fs.utimesSync(path.join(folder, name), t - 30 + i, t - 30 + i));
  fs.writeFileSync(path.join(folder, '.morrowfell.json'), JSON.stringify({ version: 1, photos: MARKS }));
  return folder;
}

// The page at `width` x `height`, drawn at that size.
async function resized(s, width, height) {
  await setInnerSize(s, width, height);
  await redrawn(s);
}

// With the panel scrolled to its top: each control of `controls` (name -> selector) that does not
// lie whole within the window and above the panel's foot fade; anything at all under the fade; a
// comment field lower than its 120 px.
const panelFaults = (s, panelCss, controls) =>
  s.execute(
    `const [panelCss, controls] = arguments;
     const out = [];
     const panel = document.querySelector(panelCss);
     panel.scrollTop = 0;
     const box = panel.getBoundingClientRect();
     const fadeTop = Math.min(box.bottom, innerHeight) - parseFloat(getComputedStyle(panel).getPropertyValue('--panel-foot'));
     for (const [name, css] of Object.entries(controls)) {
       const els = [...panel.querySelectorAll(css)];
       if (els.length === 0) out.push(name + ': missing');
       for (const el of els) {
         const r = el.getBoundingClientRect();
         if (r.top < box.top - 0.5 || r.left < box.left - 0.5 || r.right > box.right + 0.5 || r.right > innerWidth || r.bottom > fadeTop + 0.5)
           out.push(name + ' out of reach: ' + Math.round(r.top) + '-' + Math.round(r.bottom) + ', the fade from ' + Math.round(fadeTop));
       }
     }
     for (const el of panel.querySelectorAll('*')) {
       const r = el.getBoundingClientRect();
       if (r.height > 0 && r.bottom > fadeTop + 0.5) {
         out.push('under the fade: ' + el.tagName.toLowerCase() + '.' + el.className + ' ' + (el.textContent || el.placeholder || '').trim().slice(0, 30));
         break;
       }
     }
     const comment = panel.querySelector('textarea');
     if (comment && comment.getBoundingClientRect().height < 119.5) out.push('the comment field is ' + comment.getBoundingClientRect().height + ' px high');
     return out;`,
    [panelCss, controls],
  );

// Where the first rating button lies, across the panel.
const buttonSpan = (s, css) =>
  s.execute('const r = document.querySelector(arguments[0]).getBoundingClientRect(); return [r.left, r.right];', [css]);

const scrolls = (s, panelCss) => s.execute('const p = document.querySelector(arguments[0]); return p.scrollHeight > p.clientHeight;', [panelCss]);

// Clicks the button whose text or accessible name is one of `names`.
async function clickButton(s, names) {
  await s.waitFor(
    async () => {
      const el = await s.execute(
        `return [...document.querySelectorAll('button')].find((b) => arguments[0].includes(b.textContent.trim()) || arguments[0].includes(b.getAttribute('aria-label'))) ?? null`,
        [names],
      );
      if (!el) return false;
      await s.click(Object.values(el)[0]);
      return true;
    },
    { what: `the button ${names.join(' / ')}`, timeoutMs: 15000 },
  );
}

const LIVE_CONTROLS = {
  'the rating buttons': '.rate-btn',
  'the feedback line': '.rate-feedback',
  'the e-mail field': '.people-input',
  'the social tick': '.people-social',
  'the show-rating switch': '.pilot-switch',
};
const DETAIL_CONTROLS = {
  'the rating buttons': '.sel-level-btn',
  'the comment field': '.sel-comment',
  'the e-mail field': '.people-input',
  'the social tick': '.people-social',
};

const TEXTS = {
  fr: { finish: 'Terminer et choisir', back: "Retour à l'accueil", credits: 'Crédits' },
  de: { finish: 'Beenden und auswählen', back: 'Zurück zur Startseite', credits: 'Mitwirkende' },
};

// Two photos back, to the first, whose many addresses make the `panel` scroll:
// its contents, the rating `buttons`, stay where they were.
async function staysInPlaceWhenItScrolls(s, panel, buttons) {
  await pressKeys(s, KEY.escape);
  const still = await buttonSpan(s, buttons);
  await pressKeys(s, KEY.left, KEY.left);
  await s.waitFor(() => s.execute('return document.querySelectorAll(arguments[0] + " .chip").length === 8', [panel]), { what: 'the first photo' });
  assert.ok(await scrolls(s, panel), 'the panel scrolls for eight addresses');
  assert.deepEqual(await buttonSpan(s, buttons), still, 'the rating buttons stay in place');
}

export const tests = [
  {
    name: 'side panels: the controls of every photo in reach with two addresses and a warning, nothing under the fade, no sideways move; credits at one size; chips; screenshots',
    async run(ctx) {
      for (const lang of ['fr', 'de']) {
        for (const theme of ['minuit', 'sticker']) {
          const folder = markedFolder(ctx, lang);
          const prefix = `panels-${lang}-${theme}`;
          await withApp(ctx, async (app) => {
            const s = app.session;
            await startLiveShoot(app, folder, { lang, theme });
            await s.waitFor(() => s.execute('return document.querySelector(".stage-caption")?.textContent.startsWith("IMG_0003.jpg")'), {
              what: 'the latest photo on the stage',
              timeoutMs: 15000,
            });
            // A rating's confirmation, and an address that is not one in the field.
            await pressKeys(s, '1', 'e', ...'zoe@studio', KEY.enter);
            await s.waitFor(() => s.execute('return !!document.querySelector(".pilot-panel .people-warning") && !!document.querySelector(".rate-feedback.rated")'), {
              what: 'the warning and the confirmation',
            });
            for (const [w, h] of SIZES) {
              await resized(s, w, h);
              await saveShot(s, `${prefix}-live-${w}`);
              assert.deepEqual(await panelFaults(s, '.pilot-panel', LIVE_CONTROLS), [], `live panel ${lang} ${theme} ${w}`);
            }
            await staysInPlaceWhenItScrolls(s, '.pilot-panel', '.rate-btn');

            await clickButton(s, [TEXTS[lang].finish]);
            await s.waitFor(() => s.execute('return !!document.querySelector("[data-screen=selection]")'), { what: 'the selection screen' });
            for (const [w, h] of SIZES) {
              await resized(s, w, h);
              await saveShot(s, `${prefix}-filters-all-${w}`);
              await s.click(await s.findElement('[data-filter=peut]'));
              await saveShot(s, `${prefix}-filters-peut-${w}`);
              await s.click(await s.findElement('[data-filter=all]'));
            }

            await s.click(await s.findElement('.sel-tile[data-name="IMG_0003.jpg"]'));
            await s.waitFor(() => s.execute('return !!document.querySelector(".sel-detail .people-input")'), { what: 'the detail view' });
            await s.click(await s.findElement('.sel-panel .people-input'));
            await pressKeys(s, ...'zoe@studio', KEY.enter);
            await s.waitFor(() => s.execute('return !!document.querySelector(".sel-panel .people-warning")'), { what: 'the warning' });
            for (const [w, h] of SIZES) {
              await resized(s, w, h);
              await saveShot(s, `${prefix}-detail-${w}`);
              assert.deepEqual(await panelFaults(s, '.sel-panel', DETAIL_CONTROLS), [], `detail panel ${lang} ${theme} ${w}`);
            }
            await staysInPlaceWhenItScrolls(s, '.sel-panel', '.sel-level-btn');
            await pressKeys(s, KEY.escape);

            // The credits dialog: one size and place for both tabs.
            await clickButton(s, [TEXTS[lang].back]);
            await s.waitFor(() => s.execute('return !!document.querySelector("[data-testid=review]")'), { what: 'the home screen' });
            await skipIntro(s);
            await clickButton(s, [TEXTS[lang].credits]);
            for (const [w, h] of SIZES) {
              await resized(s, w, h);
              const rects = [];
              for (const tab of [0, 1, 0]) {
                await s.click((await s.findElements('[role=tab]'))[tab]);
                await s.waitFor(() => s.execute('return document.querySelectorAll("[role=tab]")[arguments[0]].getAttribute("aria-selected") === "true"', [tab]), {
                  what: `tab ${tab}`,
                });
                rects.push(await s.execute('const r = document.querySelector("[role=dialog]").getBoundingClientRect(); return [r.left, r.top, r.width, r.height];'));
                if (rects.length < 3) await saveShot(s, `${prefix}-credits-${tab === 0 ? 'credits' : 'privacy'}-${w}`);
              }
              assert.deepEqual(rects[1], rects[0], `the credits dialog keeps its size and place at ${w}`);
              assert.ok(rects[0][3] <= 720 && rects[0][1] >= 0 && rects[0][1] + rects[0][3] <= h, `the credits dialog within the window at ${w}`);
            }
          });
        }
      }
    },
  },
];
