// Hostile pages and files against the real application: a page cannot crash
// it, and a file in a session folder cannot freeze its windows.

import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

import { assert, withApp } from './lib/assert.mjs';
import { POST_REQUEST, postRequest } from './lib/env.mjs';
import { pageReady, assetUrl, loads } from './lib/page.mjs';
import { noisePng, tinyPng } from './lib/photos.mjs';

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
  {
    // Before, both were handed to the page, which took gigabytes trying to
    // decode them and froze both windows for over a minute.
    name: 'hostile files: a 2 GiB sparse photo and a 65,500 x 65,500 header are refused at once; a real photo still shows',
    async run(ctx) {
      const folder = fs.mkdtempSync(path.join(ctx.tmp, 'giant '));
      // SOI and a baseline frame header: height, then width.
      const jpegHead = (width, height) =>
        Buffer.from([0xff, 0xd8, 0xff, 0xc0, 0x00, 0x11, 0x08, height >> 8, height & 255, width >> 8, width & 255, 3]);
      fs.writeFileSync(path.join(folder, 'giant.jpg'), jpegHead(4000, 3000));
      fs.truncateSync(path.join(folder, 'giant.jpg'), 2 ** 31);
      fs.writeFileSync(path.join(folder, 'huge header.jpg'), Buffer.concat([jpegHead(65500, 65500), Buffer.alloc(5000)]));
      fs.writeFileSync(path.join(folder, 'real.png'), noisePng(300, 200));
      await withApp(ctx, async (app) => {
        await pageReady(app.session);
        const opened = await app.invoke('open_folder', { folder, watch: false });
        assert.equal(opened.ok?.folder, folder, JSON.stringify(opened));
        assert.equal(await loads(app, assetUrl(path.join(folder, 'giant.jpg'))), false);
        assert.equal(await loads(app, assetUrl(path.join(folder, 'huge header.jpg'))), false);
        assert.equal(await loads(app, assetUrl(path.join(folder, 'real.png'))), true);
      });
    },
  },
];
