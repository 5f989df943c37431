// The application shell: the main window, the embedded page, the bridge, the
// local-file scheme, navigation, storage and the end of the process.

import fs from 'node:fs';
import path from 'node:path';

import { assert, withApp } from './lib/assert.mjs';
import { assetUrl, loads, pageReady } from './lib/page.mjs';
import { tinyPng } from './lib/photos.mjs';

// A home whose desktop sends web, mail and telephone addresses to a recorder
// script instead of a browser. Returns { home, opened() }.
function homeWithRecordingOpener(ctx) {
  const home = fs.mkdtempSync(path.join(ctx.tmp, 'home-opener-'));
  const log = path.join(home, 'opened.txt');
  const script = path.join(home, 'record-open.sh');
  fs.writeFileSync(script, `#!/bin/sh\necho "$1" >> '${log}'\n`, { mode: 0o755 });
  const apps = path.join(home, 'data', 'applications');
  fs.mkdirSync(apps, { recursive: true });
  fs.mkdirSync(path.join(home, 'config'), { recursive: true });
  const schemes = ['http', 'https', 'mailto', 'tel', 'ftp'].map((s) => `x-scheme-handler/${s}`);
  fs.writeFileSync(
    path.join(apps, 'mf-e2e-open.desktop'),
    `[Desktop Entry]\nType=Application\nName=e2e opener\nExec=${script} %u\nMimeType=${schemes.join(';')};\n`,
  );
  const defaults = `[Default Applications]\n${schemes.map((s) => `${s}=mf-e2e-open.desktop`).join('\n')}\n`;
  fs.writeFileSync(path.join(home, 'config', 'mimeapps.list'), defaults);
  fs.writeFileSync(path.join(apps, 'mimeapps.list'), defaults);
  return {
    home,
    opened: () => (fs.existsSync(log) ? fs.readFileSync(log, 'utf8').split('\n').filter(Boolean) : []),
  };
}

async function clickLink(app, href, target, modifiers = '') {
  await app.session.execute(
    `const a = document.createElement('a');
     a.id = 'e2e-link'; a.href = arguments[0]; if (arguments[1]) a.target = arguments[1];
     a.textContent = 'link';
     a.style.cssText = 'position:fixed;left:10px;top:10px;z-index:99999;padding:20px;background:#fff;color:#000';
     document.getElementById('e2e-link')?.remove();
     document.body.appendChild(a);`,
    [href, target],
  );
  const el = await app.session.findElement('#e2e-link');
  if (!modifiers) return app.session.click(el);
  // Ctrl + click through the actions API.
  await app.session.cmd('POST', '/actions', {
    actions: [
      { type: 'key', id: 'kb', actions: [{ type: 'keyDown', value: modifiers }, { type: 'pause', duration: 0 },
        { type: 'pause', duration: 0 }, { type: 'keyUp', value: modifiers }] },
      { type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions: [
        { type: 'pointerMove', origin: 'viewport', x: 25, y: 25 },
        { type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 }] },
    ],
  });
}

export const tests = [
  {
    name: 'main window: title, inner size, the embedded page and its label',
    async run(ctx) {
      await withApp(ctx, async (app) => {
        await pageReady(app.session);
        assert.equal(await app.session.title(), 'Morrowfell');
        assert.deepEqual(await app.session.execute('return [window.innerWidth, window.innerHeight]'), [1280, 820]);
        assert.equal(await app.session.url(), 'app://localhost/index.html');
        const info = await app.session.execute(`return {
          label: window.__MORROWFELL__ && window.__MORROWFELL__.label,
          lang: document.documentElement.lang,
          scripts: [...document.querySelectorAll('script[type=module]')].map((s) => s.src),
          styles: [...document.querySelectorAll('link[rel=stylesheet]')].map((s) => s.href),
          fonts: document.fonts.size,
        }`);
        assert.equal(info.label, 'main');
        assert.equal(info.scripts.length, 1);
        assert.match(info.scripts[0], /^app:\/\/localhost\/assets\/index-[^/]+\.js$/);
        assert.match(info.styles[0] ?? '', /^app:\/\/localhost\/assets\/index-[^/]+\.css$/);
        assert.ok(info.fonts > 0, 'the style sheet declares its fonts');
        // An unknown path of the app origin is a 404, not a crash.
        const status = await app.session.executeAsync(
          `const done = arguments[arguments.length - 1];
           fetch('/assets/nope.js').then((r) => done(r.status), (e) => done(String(e)));`,
        );
        assert.equal(status, 404);
      });
    },
  },
  {
    name: 'bridge: answers, unknown commands and argument errors',
    async run(ctx) {
      await withApp(ctx, async (app) => {
        await pageReady(app.session);
        const cases = [
          ['stop_watching', undefined, { ok: null }],
          ['stop_watching', { ignored: 1 }, { ok: null }],
          ['nope', {}, { err: 'Command nope not found' }],
          ['Stop_watching', {}, { err: 'Command Stop_watching not found' }],
          ['stop_watching ', {}, { err: 'Command stop_watching  not found' }],
          ['open_folder', { watch: true },
            { err: 'invalid args `folder` for command `open_folder`: command open_folder missing required key folder' }],
          ['plugin:nope|nothing', {}, null],
        ];
        for (const [cmd, args, want] of cases) {
          const got = await app.invoke(cmd, args);
          if (want === null) {
            assert.ok(typeof got.err === 'string' && got.err.includes('plugin:nope|nothing'), JSON.stringify(got));
          } else {
            assert.deepEqual(got, want, `${cmd} ${JSON.stringify(args)}`);
          }
        }
        // A string answer with quotes, backslashes and line breaks arrives intact.
        const dir = fs.mkdtempSync(path.join(ctx.tmp, 'odd "name\\\n'));
        const opened = await app.invoke('open_folder', { folder: dir, watch: false });
        assert.equal(opened.ok?.folder, dir, JSON.stringify(opened));
      });
    },
  },
  {
    name: 'events: a page emit reaches the page, emit_to only its target',
    async run(ctx) {
      await withApp(ctx, async (app) => {
        await pageReady(app.session);
        await app.session.execute(`
          window.__got = [];
          const m = window.__MORROWFELL__;
          const orig = m.dispatchEvent;
          m.dispatchEvent = (name, payload) => { window.__got.push([name, payload]); if (orig) orig.call(m, name, payload); };`);
        assert.deepEqual(await app.invoke('plugin:event|listen', { event: 'e2e-ping', handler: 1 }), { ok: null });
        assert.ok((await app.invoke('plugin:event|listen', {})).err?.includes('missing required key event'));
        assert.deepEqual(await app.invoke('plugin:event|emit', { event: 'e2e-ping', payload: { a: 'é"\n' } }), { ok: null });
        assert.deepEqual(await app.invoke('plugin:event|emit_to', { target: 'tv', event: 'e2e-tv', payload: 1 }), { ok: null });
        assert.deepEqual(await app.invoke('plugin:event|emit_to', { target: { kind: 'WebviewWindow', label: 'main' }, event: 'e2e-main', payload: [2] }), { ok: null });
        const bad = await app.invoke('plugin:event|emit', { event: 'bad name!' });
        assert.ok(bad.err?.includes('`event`'), JSON.stringify(bad));
        const got = await app.session.waitFor(
          async () => { const g = await app.session.execute('return window.__got'); return g.length >= 2 && g; },
          { what: 'events' },
        );
        assert.deepEqual(got, [['e2e-ping', { a: 'é"\n' }], ['e2e-main', [2]]]);
      });
    },
  },
  {
    name: 'local files: refused until their folder is opened, never from subfolders',
    async run(ctx) {
      const folder = fs.mkdtempSync(path.join(ctx.tmp, 'session '));
      fs.mkdirSync(path.join(folder, 'sub'));
      const png = tinyPng();
      fs.writeFileSync(path.join(folder, 'a photo.png'), png);
      fs.writeFileSync(path.join(folder, 'sub', 'b.png'), png);
      fs.writeFileSync(path.join(folder, 'été #1%.png'), png);
      await withApp(ctx, async (app) => {
        await pageReady(app.session);
        assert.equal(await loads(app, assetUrl(path.join(folder, 'a photo.png'))), false, 'allowed before open_folder');
        const opened = await app.invoke('open_folder', { folder, watch: false });
        assert.ok('ok' in opened, JSON.stringify(opened));
        assert.equal(await loads(app, assetUrl(path.join(folder, 'a photo.png'))), true);
        assert.equal(await loads(app, assetUrl(path.join(folder, 'été #1%.png'))), true, 'non-ASCII, # and % in the name');
        assert.equal(await loads(app, assetUrl(path.join(folder, 'sub', 'b.png'))), false, 'subfolder served');
        assert.equal(await loads(app, assetUrl(folder + '/sub/../a photo.png')), false, '.. served');
        assert.equal(await loads(app, assetUrl(path.join(folder, 'missing.png'))), false);
      });
    },
  },
  {
    name: 'navigation never leaves the application',
    async run(ctx) {
      await withApp(ctx, async (app) => {
        await pageReady(app.session);
        await app.session.execute('window.__marker = 42; location.href = "https://example.invalid/";');
        await app.session.execute('window.open("https://example.invalid/", "_blank");');
        await new Promise((r) => setTimeout(r, 300));
        assert.equal(await app.session.url(), 'app://localhost/index.html');
        assert.equal(await app.session.execute('return window.__marker'), 42, 'the page was reloaded');
        assert.equal((await app.session.windowHandles()).length, 1);
      });
    },
  },
  {
    name: 'links that ask for a new window open outside, web, mail and telephone only',
    async run(ctx) {
      const desk = homeWithRecordingOpener(ctx);
      await withApp(ctx, async (app) => {
        await pageReady(app.session);
        await clickLink(app, 'https://example.invalid/a', '_blank');
        await app.session.waitFor(() => desk.opened().length >= 1, { what: 'the link to open outside' });
        await clickLink(app, 'mailto:someone@example.invalid', '_blank');
        await clickLink(app, 'ftp://example.invalid/refused', '_blank');
        await clickLink(app, 'https://example.invalid/same-window', '');
        await clickLink(app, 'tel:+352123', '_blank');
        await clickLink(app, 'https://example.invalid/ctrl', '', '\uE009');
        await app.session.waitFor(() => desk.opened().length >= 4, { what: 'the other links to open' });
        await new Promise((r) => setTimeout(r, 500));
        assert.deepEqual(desk.opened().sort(), [
          'https://example.invalid/a',
          'https://example.invalid/ctrl',
          'mailto:someone@example.invalid',
          'tel:+352123',
        ]);
        // The window itself never left the app, and no window was added.
        assert.equal(await app.session.url(), 'app://localhost/index.html');
        assert.equal((await app.session.windowHandles()).length, 1);
      }, { home: desk.home });
    },
  },
  {
    name: 'local storage survives a restart',
    async run(ctx) {
      const home = fs.mkdtempSync(path.join(ctx.tmp, 'home-kept-'));
      await withApp(ctx, async (app) => {
        await pageReady(app.session);
        await app.session.execute('localStorage.setItem("morrowfell.e2e", "kept é")');
        await app.session.closeWindow().catch(() => {});
        assert.equal(await app.waitForExit(), 0);
      }, { home });
      await withApp(ctx, async (app) => {
        await pageReady(app.session);
        assert.equal(await app.session.execute('return localStorage.getItem("morrowfell.e2e")'), 'kept é');
      }, { home });
    },
  },
  {
    name: 'main cannot be made smaller than 1000 x 680',
    async run(ctx) {
      await withApp(ctx, async (app) => {
        await pageReady(app.session);
        await app.session.cmd('POST', '/window/rect', { width: 600, height: 400 }).catch(() => {});
        await new Promise((r) => setTimeout(r, 300));
        const [w, h] = await app.session.execute('return [window.innerWidth, window.innerHeight]');
        assert.ok(w >= 1000 && h >= 680, `inner size ${w} x ${h}`);
        await app.session.cmd('POST', '/window/rect', { width: 1500, height: 900 }).catch(() => {});
        await app.session.waitFor(
          async () => (await app.session.execute('return window.innerWidth')) > 1280,
          { what: 'the window to grow' },
        );
      });
    },
  },
  {
    name: 'closing main closes the TV window and ends the process with exit code 0',
    async run(ctx) {
      await withApp(ctx, async (app) => {
        await pageReady(app.session);
        assert.deepEqual(await app.invoke('open_tv', { monitor: null }), { ok: null });
        await app.session.waitFor(async () => (await app.session.windowHandles()).length === 2, { what: 'the TV window' });
        await app.session.closeWindow().catch(() => {});
        assert.equal(await app.waitForExit(), 0);
      });
    },
  },
  {
    name: 'closing main ends the process with exit code 0',
    async run(ctx) {
      await withApp(ctx, async (app) => {
        await pageReady(app.session);
        await app.session.closeWindow().catch(() => {});
        assert.equal(await app.waitForExit(), 0);
        assert.equal(app.stderr().includes('erreur'), false, app.stderr());
      });
    },
  },
];
