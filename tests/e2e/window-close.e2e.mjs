// Who may close the windows: the user and whoever drives the application,
// never a page by window.close().

import { assert, withApp } from './lib/assert.mjs';
import { pageReady, switchTo, waitForNewHandle } from './lib/windows.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Opens the TV window next to main; returns both handles, main current.
async function withTv(app) {
  const s = app.session;
  await pageReady(s);
  const main = (await s.windowHandles())[0];
  assert.deepEqual(await app.invoke('open_tv', { monitor: null }), { ok: null });
  const tv = await waitForNewHandle(s, [main]);
  await switchTo(s, tv);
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
];
