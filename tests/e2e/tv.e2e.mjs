// The TV window: opening, replacing and closing it, the displays, and what a
// page may call of the framework from either window.

import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

import { assert, withApp } from './lib/assert.mjs';
import { pressInWindow } from './lib/desktop.mjs';
import { pageReady, skipIntro } from './lib/page.mjs';
import { tinyPng } from './lib/photos.mjs';
import { displayOfMain, withWeston } from './lib/weston.mjs';
import { openTv, switchTo, waitForNewHandle } from './lib/windows.mjs';
import { startShoot } from './live.e2e.mjs';

// The version the program reports is the configured one.
const { version } = JSON.parse(fs.readFileSync(new URL('../../config/app.json', import.meta.url), 'utf8'));

const TV_TITLE = 'Morrowfell \u2014 TV';

// The top-level X windows titled like the TV window: { id, width, height }.
function tvWindowsOnScreen(display) {
  const tree = execFileSync('xwininfo', ['-root', '-tree'], { env: { ...process.env, DISPLAY: display }, encoding: 'utf8' });
  const out = [];
  for (const line of tree.split('\n')) {
    const m = line.match(/^\s*(0x[0-9a-f]+) "(.*)": \(.*\)\s+(\d+)x(\d+)[+-]/);
    if (m && m[2] === TV_TITLE) out.push({ id: m[1], width: Number(m[3]), height: Number(m[4]) });
  }
  return out;
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const xdotool = (display, ...args) =>
  execFileSync('xdotool', args, { env: { ...process.env, DISPLAY: display }, encoding: 'utf8' }).trim();

// Whether a top-level window titled exactly `title` is mapped on the X display.
function visibleWindow(display, title) {
  try {
    return xdotool(display, 'search', '--onlyvisible', '--name', `^${title}$`) !== '';
  } catch {
    return false;
  }
}

// The home screen of the control window, past the intro, with its TV box.
async function homeWithTvBox(s) {
  await pageReady(s);
  await skipIntro(s);
  await s.waitFor(() => s.execute('return !!document.querySelector("[data-screen=home] [data-testid=tv-box]")'), {
    what: 'the home screen and its TV box',
  });
}

async function tvPage(session) {
  await pageReady(session);
  return session.execute(`return {
    hash: location.hash,
    path: location.pathname,
    label: window.__MORROWFELL__ && window.__MORROWFELL__.label,
    size: [window.innerWidth, window.innerHeight],
    first: window.__firstTv === true,
  }`);
}

// A home whose XDG data folder makes a recording script the default handler
// for web and mail addresses and for folders: what the opener hands to the
// desktop lands in `log`, one line per launch.
function homeWithRecordingHandler(ctx) {
  const home = fs.mkdtempSync(path.join(ctx.tmp, 'home-opener-'));
  const apps = path.join(home, 'data', 'applications');
  fs.mkdirSync(apps, { recursive: true });
  const log = path.join(home, 'opened.txt');
  const script = path.join(home, 'record.sh');
  fs.writeFileSync(script, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${log}'\n`, { mode: 0o755 });
  fs.writeFileSync(
    path.join(apps, 'mf-recorder.desktop'),
    `[Desktop Entry]\nType=Application\nName=Recorder\nExec=${script} %u\nNoDisplay=true\n` +
      'MimeType=x-scheme-handler/http;x-scheme-handler/https;x-scheme-handler/mailto;x-scheme-handler/tel;inode/directory;\n',
  );
  fs.writeFileSync(
    path.join(apps, 'mimeapps.list'),
    '[Default Applications]\n' +
      ['x-scheme-handler/http', 'x-scheme-handler/https', 'x-scheme-handler/mailto', 'x-scheme-handler/tel', 'inode/directory']
        .map((t) => `${t}=mf-recorder.desktop\n`)
        .join(''),
  );
  const opened = () => (fs.existsSync(log) ? fs.readFileSync(log, 'utf8').split('\n').filter(Boolean) : []);
  return { home, opened };
}

export const tests = [
  {
    name: 'open_tv opens one 960 x 540 window "Morrowfell — TV" showing the #/tv page',
    async run(ctx) {
      await withApp(ctx, async (app) => {
        const s = app.session;
        await pageReady(s);
        const main = (await s.windowHandles())[0];
        await openTv(app, [main]);
        const page = await tvPage(s);
        assert.equal(page.hash, '#/tv');
        assert.equal(page.path, '/index.html');
        assert.equal(page.label, 'tv');
        assert.deepEqual(page.size, [960, 540]);
        const onScreen = tvWindowsOnScreen(ctx.display);
        assert.equal(onScreen.length, 1, JSON.stringify(onScreen));
        assert.deepEqual([onScreen[0].width, onScreen[0].height], [960, 540]);
      });
    },
  },
  {
    name: 'a second open_tv replaces the TV window; close_tv closes it and leaves main',
    async run(ctx) {
      await withApp(ctx, async (app) => {
        const s = app.session;
        await pageReady(s);
        const main = (await s.windowHandles())[0];
        const first = await openTv(app, [main], {});
        await pageReady(s);
        await s.execute('window.__firstTv = true');

        await switchTo(s, main);
        assert.deepEqual(await app.invoke('open_tv', { monitor: 7 }), { ok: null });
        const second = await waitForNewHandle(s, [main, first]);
        await s.waitFor(async () => (await s.windowHandles()).length === 2, { what: 'the old TV window to go' });
        assert.deepEqual((await s.windowHandles()).sort(), [main, second].sort());
        await switchTo(s, second);
        const page = await tvPage(s);
        assert.equal(page.first, false, 'the old page is still shown');
        assert.equal(page.hash, '#/tv');
        assert.equal(tvWindowsOnScreen(ctx.display).length, 1);

        await switchTo(s, main);
        assert.deepEqual(await app.invoke('close_tv'), { ok: null });
        await s.waitFor(async () => (await s.windowHandles()).length === 1, { what: 'close_tv' });
        await s.waitFor(() => tvWindowsOnScreen(ctx.display).length === 0, { what: 'the TV window to leave the screen' });
        assert.deepEqual(await app.invoke('close_tv'), { ok: null }, 'close_tv without a TV window');
        await pageReady(s);  // main is still there and answers
        assert.deepEqual(await s.windowHandles(), [main]);
      });
    },
  },
  {
    name: 'open_tv asked by the TV window itself replaces it without harm',
    async run(ctx) {
      await withApp(ctx, async (app) => {
        const s = app.session;
        await pageReady(s);
        const main = (await s.windowHandles())[0];
        const first = await openTv(app, [main]);
        await pageReady(s);
        // The calling page goes away with its window: the call is sent after
        // this script has returned, and its answer is not awaited.
        await s.execute(`setTimeout(() => window.webkit.messageHandlers.morrowfell
          .postMessage(JSON.stringify({ cmd: 'open_tv', args: {} })), 100); return 1`);
        await switchTo(s, main);
        const second = await waitForNewHandle(s, [main, first]);
        await s.waitFor(async () => (await s.windowHandles()).length === 2, { what: 'the old TV window to go' });
        await switchTo(s, second);
        assert.equal((await tvPage(s)).hash, '#/tv');
        await switchTo(s, main);
        assert.ok('ok' in (await app.invoke('list_monitors')), 'main still answers');
        assert.equal(fs.existsSync(app.exitFile), false, 'the process ended');
        assert.equal(tvWindowsOnScreen(ctx.display).length, 1);
      });
    },
  },
  {
    name: 'closing the TV window by hand leaves main open',
    async run(ctx) {
      await withApp(ctx, async (app) => {
        const s = app.session;
        await pageReady(s);
        const main = (await s.windowHandles())[0];
        await openTv(app, [main]);
        await pageReady(s);
        await s.closeWindow().catch(() => {});
        await switchTo(s, main);
        await s.waitFor(async () => (await s.windowHandles()).length === 1, { what: 'the TV window to close' });
        await new Promise((r) => setTimeout(r, 300));
        assert.deepEqual(await s.windowHandles(), [main]);
        assert.equal(fs.existsSync(app.exitFile), false, 'the process ended');
        assert.deepEqual(await app.invoke('close_tv'), { ok: null });
      });
    },
  },
  {
    name: 'list_monitors reports the one screen as primary; open_tv on it or past the end is a plain window',
    async run(ctx) {
      await withApp(ctx, async (app) => {
        const s = app.session;
        await pageReady(s);
        const main = (await s.windowHandles())[0];
        const listed = await app.invoke('list_monitors');
        assert.ok('ok' in listed, JSON.stringify(listed));
        assert.equal(listed.ok.length, 1, JSON.stringify(listed.ok));
        assert.deepEqual(
          { index: listed.ok[0].index, width: listed.ok[0].width, height: listed.ok[0].height, primary: listed.ok[0].primary },
          { index: 0, width: 1920, height: 1080, primary: true },
        );
        assert.equal(typeof listed.ok[0].name, 'string');
        for (const monitor of [0, 1]) {
          await openTv(app, [main], { monitor });
          assert.deepEqual((await tvPage(s)).size, [960, 540]);
          assert.deepEqual(await app.invoke('plugin:window|is_fullscreen', { label: 'tv' }), { ok: false });
          await switchTo(s, main);
          assert.deepEqual(await app.invoke('close_tv'), { ok: null });
          await s.waitFor(async () => (await s.windowHandles()).length === 1, { what: 'close_tv' });
        }
        // A bad index is refused before anything happens.
        const bad = await app.invoke('open_tv', { monitor: -1 });
        assert.match(bad.err ?? '', /^invalid args `monitor` for command `open_tv`: /);
        assert.equal(tvWindowsOnScreen(ctx.display).length, 0);
      });
    },
  },
  {
    name: 'pages in main and tv get what they are granted and a not-allowed error for the rest',
    async run(ctx) {
      await withApp(ctx, async (app) => {
        const s = app.session;
        await pageReady(s);
        const main = (await s.windowHandles())[0];
        assert.deepEqual(await app.invoke('open_tv', { monitor: null }), { ok: null });
        const tv = await waitForNewHandle(s, [main]);
        for (const [handle, label] of [[main, 'main'], [tv, 'tv']]) {
          await switchTo(s, handle);
          await pageReady(s);
          const refused = await app.invoke('plugin:window|set_title', { label, value: 'hijacked' });
          assert.equal(
            refused.err,
            'plugin:window|set_title not allowed. Permissions associated with this command: core:window:allow-set-title',
            label,
          );
          const close = await app.invoke('plugin:window|close', { label });
          assert.match(close.err ?? '', /^plugin:window\|close not allowed/, label);
          const create = await app.invoke('plugin:webview|create_webview_window', { label: 'x', options: {} });
          assert.match(create.err ?? '', /not allowed/, label);

          assert.deepEqual(await app.invoke('plugin:app|version'), { ok: version }, label);
          assert.deepEqual(await app.invoke('plugin:window|is_maximized', { label }), { ok: false }, label);
          assert.deepEqual(await app.invoke('plugin:window|set_fullscreen', { label, value: false }), { ok: null }, label);
          assert.deepEqual(await app.invoke('plugin:event|listen', { event: 'tv-show' }), { ok: null }, label);
          assert.deepEqual(await app.invoke('plugin:event|unlisten', { event: 'tv-show' }), { ok: null }, label);
          assert.deepEqual(
            await app.invoke('plugin:opener|open_url', { url: 'file:///etc/passwd' }),
            { err: 'Not allowed to open url file:///etc/passwd' },
            label,
          );
          assert.deepEqual(await app.invoke('list_monitors').then((a) => Array.isArray(a.ok)), true, label);
        }
        // Nothing refused had an effect: both windows are there, the title unchanged.
        assert.equal((await s.windowHandles()).length, 2);
        assert.equal(tvWindowsOnScreen(ctx.display).length, 1);
      });
    },
  },
  {
    name: 'opener: web and mail addresses reach the default handler, other addresses never; reveal shows the folder',
    async run(ctx) {
      const { home, opened } = homeWithRecordingHandler(ctx);
      const photo = path.join(home, 'shoot', 'a.jpg');
      fs.mkdirSync(path.dirname(photo));
      fs.writeFileSync(photo, 'x');
      await withApp(ctx, async (app) => {
        const s = app.session;
        await pageReady(s);
        const refused = ['file:///etc/passwd', 'javascript:alert(1)', 'smb://nas/photos', '/etc/passwd'];
        for (const url of refused) {
          assert.deepEqual(await app.invoke('plugin:opener|open_url', { url }), { err: `Not allowed to open url ${url}` });
        }
        for (const url of ['https://morrowfell.example/credits', 'mailto:studio@example.lu']) {
          assert.deepEqual(await app.invoke('plugin:opener|open_url', { url }), { ok: null }, url);
        }
        await s.waitFor(() => opened().length >= 2, { what: 'the default handler to be started' });

        assert.deepEqual(await app.invoke('plugin:opener|reveal_item_in_dir', { path: photo }), { ok: null });
        await s.waitFor(() => opened().length >= 3, { what: 'the folder to be shown' });
        const missing = await app.invoke('plugin:opener|reveal_item_in_dir', { path: path.join(home, 'gone.jpg') });
        assert.deepEqual(missing, { err: 'No such file or directory (os error 2)' });

        await new Promise((r) => setTimeout(r, 300));
        assert.deepEqual(opened().slice(0, 2).sort(), ['https://morrowfell.example/credits', 'mailto:studio@example.lu']);
        assert.equal(opened().length, 3, opened().join(' | '));
        assert.match(opened()[2], new RegExp(`^(file://)?${path.dirname(photo).replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}/?$`));
      }, { home });
    },
  },
  {
    name: 'dialogs from the TV window: save with a default name and filter, folder chooser, message, cancel',
    async run(ctx) {
      const folder = fs.mkdtempSync(path.join(ctx.tmp, 'dialogs-'));
      fs.mkdirSync(path.join(folder, 'RAW'));
      await withApp(ctx, async (app) => {
        const s = app.session;
        await pageReady(s);
        const main = (await s.windowHandles())[0];
        await openTv(app, [main]);
        await pageReady(s);

        // Each call is answered once its dialog is gone: started, not awaited, then a key pressed.
        let answer = app.invoke('plugin:dialog|save', {
          options: { title: 'Save the list', defaultPath: path.join(folder, 'séance.csv'), filters: [{ name: 'CSV', extensions: ['csv'] }] },
        });
        await pressInWindow(s, ctx.display, 'Save the list', 'Return');
        assert.deepEqual(await answer, { ok: path.join(folder, 'séance.csv') });

        answer = app.invoke('plugin:dialog|open', { options: { directory: true, title: 'Pick the RAW folder', defaultPath: path.join(folder, 'RAW') } });
        await pressInWindow(s, ctx.display, 'Pick the RAW folder', 'Return');
        assert.deepEqual(await answer, { ok: path.join(folder, 'RAW') });

        answer = app.invoke('plugin:dialog|open', { options: { directory: true, title: 'Cancelled' } });
        await pressInWindow(s, ctx.display, 'Cancelled', 'Escape');
        assert.deepEqual(await answer, { ok: null });

        answer = app.invoke('plugin:dialog|message', { message: 'Export finished', title: 'Morrowfell note', kind: 'info' });
        await pressInWindow(s, ctx.display, 'Morrowfell note', 'Return');
        assert.deepEqual(await answer, { ok: null });
      });
    },
  },
  {
    name: '"Démarrer" with the TV on: the control window keeps the keyboard, and a rating key pressed at once is in the session',
    async run(ctx) {
      const folder = fs.mkdtempSync(path.join(ctx.tmp, 'focus-'));
      fs.writeFileSync(path.join(folder, 'IMG_0001.png'), tinyPng());
      await withApp(ctx, async (app) => {
        const s = app.session;
        await startShoot(s, folder);
        // The TV window on the screen, and a moment for a focus change to be carried out.
        await s.waitFor(() => visibleWindow(ctx.display, TV_TITLE), { what: 'the TV window on the screen' });
        await sleep(500);
        assert.equal(xdotool(ctx.display, 'getwindowfocus', 'getwindowname'), 'Morrowfell');
        await s.waitFor(() => s.execute('return !!document.querySelector("[data-testid=stage-photo].shown")'), {
          what: 'the photo on the stage',
        });
        // A real key, delivered by the X server to the window that has the keyboard.
        xdotool(ctx.display, 'key', '1');
        const level = () => {
          try {
            return JSON.parse(fs.readFileSync(path.join(folder, '.morrowfell.json'), 'utf8')).photos['IMG_0001.png']?.level;
          } catch {
            return undefined;
          }
        };
        await s.waitFor(() => level() === 'coeur', { what: 'the mark of key 1 in the session file' });
      });
    },
  },
  {
    name: 'two displays (Weston, Wayland): the control window\'s display stands for the primary one; open_tv fills the other',
    async run(ctx) {
      await withWeston(ctx, async (app) => {
        const s = app.session;
        await homeWithTvBox(s);
        const main = (await s.windowHandles())[0];
        // Wayland names no primary display: the one holding the control window is reported as such.
        const mainDisplay = await displayOfMain(app);
        const other = 1 - mainDisplay;
        const listed = await app.invoke('list_monitors');
        assert.ok('ok' in listed, JSON.stringify(listed));
        assert.deepEqual(
          listed.ok.map((m) => [m.index, m.width, m.height, m.primary]),
          [[0, 3840, 2160, mainDisplay === 0], [1, 1440, 900, mainDisplay === 1]],
        );

        // The other display: the TV window fills it.
        const logical = [[1920, 1080], [1440, 900]];
        const tv = await openTv(app, [main], { monitor: other });
        await pageReady(s);
        await s.waitFor(
          async () => JSON.stringify(await s.execute('return [window.innerWidth, window.innerHeight]')) === JSON.stringify(logical[other]),
          { what: `the TV window to fill display ${other} (${logical[other].join(' x ')} logical)` },
        );
        assert.deepEqual(await app.invoke('plugin:window|is_fullscreen', { label: 'tv' }), { ok: true });
        // The TV view's own toggle leaves full screen from the TV window.
        assert.deepEqual(await app.invoke('plugin:window|set_fullscreen', { label: 'tv', value: false }), { ok: null });
        await s.waitFor(
          async () => (await app.invoke('plugin:window|is_fullscreen', { label: 'tv' })).ok === false,
          { what: 'the TV window to leave full screen' },
        );

        // The control window's own display: a plain window, as on the one display of a laptop.
        await switchTo(s, main);
        assert.deepEqual(await app.invoke('open_tv', { monitor: mainDisplay }), { ok: null });
        const plain = await waitForNewHandle(s, [main, tv]);
        await s.waitFor(async () => (await s.windowHandles()).length === 2, { what: 'the old TV window to go' });
        await switchTo(s, plain);
        await pageReady(s);
        await s.waitFor(async () => JSON.stringify(await s.execute('return [innerWidth, innerHeight]')) === '[960,540]', {
          what: 'a plain 960 x 540 TV window',
        });
        assert.deepEqual(await app.invoke('plugin:window|is_fullscreen', { label: 'tv' }), { ok: false });
      });
    },
  },
  {
    name: 'a double click on a drag region maximises main and another restores it (Weston)',
    async run(ctx) {
      await withWeston(ctx, async (app) => {
        const s = app.session;
        await pageReady(s);
        await s.waitFor(() => s.execute('return !!document.querySelector("[data-drag-region]")'), {
          what: 'a drag region',
        });
        const maximized = async () => (await app.invoke('plugin:window|is_maximized', { label: 'main' })).ok;
        assert.equal(await maximized(), false);
        // The second press of a double click (click count 2) on the region.
        const dblclick = () =>
          s.execute(`document.querySelector('[data-drag-region]')
            .dispatchEvent(new MouseEvent('mousedown', { bubbles: true, cancelable: true, button: 0, detail: 2 }));`);
        await dblclick();
        const width = () => s.execute('return window.innerWidth');
        await s.waitFor(async () => (await maximized()) && (await width()) === 1440, { what: 'main to fill the computer\'s display' });
        await dblclick();
        await s.waitFor(async () => !(await maximized()) && (await width()) === 1280, { what: 'main to be restored' });
        // A press on the region asks the compositor to move the window; the call itself must pass.
        assert.deepEqual(await app.invoke('plugin:window|start_dragging', { label: 'main' }), { ok: null });
      });
    },
  },
];
