// Who may close the windows: the user (Ctrl+W, Ctrl+Q, the close button) and
// whoever drives the application, never a page by window.close().

import fs from 'node:fs';
import path from 'node:path';

import { assert, withApp } from './lib/assert.mjs';
import { pressInWindow } from './lib/desktop.mjs';
import { pageReady, pressKeys } from './lib/page.mjs';
import { openTv, switchTo } from './lib/windows.mjs';
import { makeJpegs, startLiveShoot } from './live.e2e.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The application's own process (the wrapper's child).
const appPid = (app) => Number(fs.readFileSync(path.join(app.dir, 'pid'), 'utf8'));

// Opens the TV window next to main; returns both handles, main current.
// The shortcuts are pressed as real keys (xdotool): the driver's key actions
// go to the page, not through the window.
async function withTv(app) {
  const s = app.session;
  await pageReady(s);
  const main = (await s.windowHandles())[0];
  const tv = await openTv(app, [main]);
  await pageReady(s);
  await switchTo(s, main);
  return { main, tv };
}

export const tests = [
  {
    name: 'window.close() from either page leaves both windows open; the driver still closes them',
    async run(ctx) {
      await withApp(ctx, async (app) => {
        const s = app.session;
        const { main, tv } = await withTv(app);
        for (const handle of [main, tv]) {
          await switchTo(s, handle);
          await s.execute('window.close(); window.close = null; window.close();');
        }
        // A close would be carried out on the next turns of the loop.
        await sleep(1000);
        assert.deepEqual((await s.windowHandles()).sort(), [main, tv].sort());
        for (const handle of [main, tv]) {
          await switchTo(s, handle);
          assert.equal(await s.execute('return document.readyState'), 'complete');
        }
        await switchTo(s, tv);
        await s.closeWindow().catch(() => {});
        await s.waitFor(async () => (await s.windowHandles()).length === 1, { what: 'the driver to close the TV window' });
        assert.deepEqual(await s.windowHandles(), [main]);
      });
    },
  },
  {
    name: 'Ctrl+W in the TV window closes it and leaves the control window',
    async run(ctx) {
      await withApp(ctx, async (app) => {
        const s = app.session;
        const { main } = await withTv(app);
        await pressInWindow(s, ctx.display, 'Morrowfell — TV', 'ctrl+w');
        await s.waitFor(async () => (await s.windowHandles()).length === 1, { what: 'the TV window to close' });
        assert.deepEqual(await s.windowHandles(), [main]);
        await switchTo(s, main);
        assert.equal(await s.execute('return window.__MORROWFELL__.label'), 'main');
        assert.equal(fs.existsSync(app.exitFile), false, 'the process ended');
      });
    },
  },
  {
    name: 'Ctrl+Q in the control window closes the TV window and ends the process with exit code 0',
    async run(ctx) {
      await withApp(ctx, async (app) => {
        await withTv(app);
        await pressInWindow(app.session, ctx.display, 'Morrowfell', 'ctrl+q');
        assert.equal(await app.waitForExit(), 0);
      });
    },
  },
  {
    name: 'SIGTERM, SIGINT and SIGHUP 100 ms after a rating key: the mark is on disk and the process exits with 0',
    async run(ctx) {
      for (const signal of ['SIGTERM', 'SIGINT', 'SIGHUP']) {
        const folder = path.join(fs.mkdtempSync(path.join(ctx.tmp, `${signal}-`)), 'shoot');
        makeJpegs(folder, ['a.jpg']);
        await withApp(ctx, async (app) => {
          const s = app.session;
          await startLiveShoot(app, folder);
          await s.waitFor(() => s.execute('return !!document.querySelector("[data-testid=stage-photo].shown")'), {
            what: 'the photo on the stage',
          });
          await pressKeys(s, '1');
          await sleep(100);
          process.kill(appPid(app), signal);
          assert.equal(await app.waitForExit(), 0, signal);
          const doc = JSON.parse(fs.readFileSync(path.join(folder, '.morrowfell.json'), 'utf8'));
          assert.deepEqual(doc.photos, { 'a.jpg': { level: 'coeur' } }, signal);
        });
      }
    },
  },
];
