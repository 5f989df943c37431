// Hostile pages and files against the real application: a page cannot crash
// it, and a file in a session folder cannot freeze its windows.

import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

import { assert, withApp } from './lib/assert.mjs';
import { POST_REQUEST, postRequest } from './lib/env.mjs';
import { pageReady, assetUrl, loads } from './lib/page.mjs';
import { tinyPng } from './lib/photos.mjs';

export const tests = [
  {
    // Before, the event relay copied the payload recursively and the stack overflowed.
    name: 'hostile page: a payload nested 200,000 deep is refused and the app keeps answering',
    async run(ctx) {
      await withApp(ctx, async (app) => {
        await pageReady(app.session);
        const deep = await app.session.executeAsync(
          `const done = arguments[arguments.length - 1];
           const n = 200000;
           const text = '{"cmd":"plugin:event|emit","args":{"event":"e2e-deep","payload":' + '['.repeat(n) + ']'.repeat(n) + '}}';
           (${POST_REQUEST})(text, done);`,
        );
        assert.deepEqual(JSON.parse(deep), { err: 'invalid args: the value is nested deeper than 64 levels' });
        // The arguments object is a level of its own: 63 more fit.
        const ok = '['.repeat(63) + ']'.repeat(63);
        assert.deepEqual(await postRequest(app.session, `{"cmd":"plugin:event|emit","args":{"event":"e2e-deep","payload":${ok}}}`), { ok: null });
        assert.deepEqual(await app.invoke('stop_watching'), { ok: null });
      });
    },
  },
  {
    // Before, the file was opened on the UI thread: a FIFO froze both windows.
    name: 'hostile files: a FIFO named like a photo is refused at once; only photo bytes are served, a PNG named .jpg still shows',
    async run(ctx) {
      const folder = fs.mkdtempSync(path.join(ctx.tmp, 'hostile '));
      execFileSync('mkfifo', [path.join(folder, 'x.jpg')]);
      fs.writeFileSync(path.join(folder, 'png named.jpg'), tinyPng());
      fs.writeFileSync(path.join(folder, 'script.jpg'), 'alert(1)');
      await withApp(ctx, async (app) => {
        await pageReady(app.session);
        const opened = await app.invoke('open_folder', { folder, watch: false });
        assert.equal(opened.ok?.folder, folder, JSON.stringify(opened));
        assert.equal(await loads(app, assetUrl(path.join(folder, 'x.jpg'))), false);
        assert.deepEqual(await app.invoke('stop_watching'), { ok: null });
        assert.equal(await loads(app, assetUrl(path.join(folder, 'png named.jpg'))), true);
        assert.equal(await loads(app, assetUrl(path.join(folder, 'script.jpg'))), false);
      });
    },
  },
];
