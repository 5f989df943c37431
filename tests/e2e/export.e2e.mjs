// The export dialog in the real application: a reviewed session sent to a RAW
// folder chosen in the real folder chooser, with the CSV list saved through
// the real save dialog, read back by exiftool and Python's csv module.

import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

import { assert, withApp } from './lib/assert.mjs';
import { POST_REQUEST } from './lib/env.mjs';
import { pageReady } from './lib/page.mjs';

// A 48 x 32 baseline JPEG: enough for the session folder's listing and the grid.
const JPEG = Buffer.from(
  '/9j/4AAQSkZJRgABAQAAAQABAAD/2wBDAAoHBwgHBgoICAgLCgoLDhgQDg0NDh0VFhEYIx8lJCIfIiEmKzcvJik0KSEiMEExNDk7Pj4+JS5ESUM8SDc9Pjv/' +
    '2wBDAQoLCw4NDhwQEBw7KCIoOzs7Ozs7Ozs7Ozs7Ozs7Ozs7Ozs7Ozs7Ozs7Ozs7Ozs7Ozs7Ozs7Ozs7Ozs7Ozs7Ozv/wAARCAAgADADASIAAhEBAxEB/8QA' +
    'HwAAAQUBAQEBAQEAAAAAAAAAAAECAwQFBgcICQoL/8QAtRAAAgEDAwIEAwUFBAQAAAF9AQIDAAQRBRIhMUEGE1FhByJxFDKBkaEII0KxwRVS0fAkM2JyggkK' +
    'FhcYGRolJicoKSo0NTY3ODk6Q0RFRkdISUpTVFVWV1hZWmNkZWZnaGlqc3R1dnd4eXqDhIWGh4iJipKTlJWWl5iZmqKjpKWmp6ipqrKztLW2t7i5usLDxMXG' +
    'x8jJytLT1NXW19jZ2uHi4+Tl5ufo6erx8vP09fb3+Pn6/8QAHwEAAwEBAQEBAQEBAQAAAAAAAAECAwQFBgcICQoL/8QAtREAAgECBAQDBAcFBAQAAQJ3AAEC' +
    'AxEEBSExBhJBUQdhcRMiMoEIFEKRobHBCSMzUvAVYnLRChYkNOEl8RcYGRomJygpKjU2Nzg5OkNERUZHSElKU1RVVldYWVpjZGVmZ2hpanN0dXZ3eHl6goOE' +
    'hYaHiImKkpOUlZaXmJmaoqOkpaanqKmqsrO0tba3uLm6wsPExcbHyMnK0tPU1dbX2Nna4uPk5ebn6Onq8vP09fb3+Pn6/9oADAMBAAIRAxEAPwDFWKpliqZY' +
    'qlWKu+UzhpVCJYqmWKpViqZYqwlM9OlUIViqZYqmWKpVirGUz1KVQzliqZYqlWKpliolM+IpVCFYqmWKpliqVYqxlM9OlUIliqZYqlWKplirCUz1KVQ//9k=',
  'base64',
);

const GERMAN = {
  review: 'Ein Shooting ansehen und die Fotos auswählen',
  toLightroom: 'An Lightroom senden',
  choose: 'Auswählen…',
  rawDialog: 'Ordner der von der Karte kopierten RAWs',
  csv: 'Auch eine CSV-Liste erstellen (zum Beispiel, um sie dem Model zu schicken)',
  saveDialog: 'Liste speichern',
  send: 'Senden',
  close: 'Schließen',
};

// The reviewed session: all three levels, comments (one with quotes, a
// semicolon and a line break), addresses and the social tick.
const MARKS = {
  'IMG_0001.JPG': { level: 'coeur', comment: '  Belle lumière, à garder  ', emails: ['lea@example.lu'], social: true },
  'IMG_0002.JPG': { level: 'peut', comment: 'Recadrer "serré"; peau\nà retoucher' },
  'IMG_0003.JPG': { level: 'non', comment: 'flou' },
  'IMG_0004.JPG': { level: 'coeur' },
  'IMG_0005.JPG': { emails: ['tom@example.lu', 'lea@example.lu'] },
  'IMG_0006.JPG': { level: 'peut', social: true },
  'IMG_0007.JPG': {},
};
// RAW files for most photos: none for IMG_0004; IMG_0002 already has a sidecar.
const RAWS = ['IMG_0001.CR3', 'IMG_0002.CR3', 'IMG_0003.CR3', 'IMG_0005.CR3', 'IMG_0006.CR3', 'IMG_0007.CR3'];

function reviewedSession(ctx) {
  const root = fs.mkdtempSync(path.join(ctx.tmp, 'export-'));
  const folder = path.join(root, 'Shoot 12');
  const raw = path.join(root, 'RAW card');
  for (const dir of [folder, raw]) fs.mkdirSync(dir);
  Object.keys(MARKS).forEach((name, i) => {
    const file = path.join(folder, name);
    fs.writeFileSync(file, JPEG);
    fs.utimesSync(file, 1_700_000_000 + i, 1_700_000_000 + i);
  });
  fs.writeFileSync(path.join(folder, '.morrowfell.json'), JSON.stringify({ version: 1, photos: MARKS }));
  for (const name of RAWS) fs.writeFileSync(path.join(raw, name), 'raw bytes');
  // A sidecar another program wrote: fields of its own that must survive.
  execFileSync('exiftool', ['-q', '-o', path.join(raw, 'IMG_0002.xmp'), '-XMP-dc:Creator=Studio Nord', '-XMP-photoshop:City=Esch-sur-Alzette', '-XMP-xmp:Rating=2']);
  const before = fs.readFileSync(path.join(raw, 'IMG_0002.xmp'));
  return { root, folder, raw, sidecarBefore: before };
}

const exif = (file) =>
  JSON.parse(execFileSync('exiftool', ['-j', '-XMP:all', file], { encoding: 'utf8' }))[0];

function readCsv(file) {
  const script = `import csv, json, sys
with open(sys.argv[1], encoding='utf-8-sig', newline='') as f:
    print(json.dumps(list(csv.reader(f, delimiter=';'))))`;
  return JSON.parse(execFileSync('python3', ['-c', script, file], { encoding: 'utf8' }));
}

// Presses keys (xdotool arguments) in the top-level window titled `title` once it is on screen.
async function inWindow(session, display, title, ...steps) {
  const env = { ...process.env, DISPLAY: display };
  const id = await session.waitFor(
    () => {
      try {
        return execFileSync('xdotool', ['search', '--onlyvisible', '--name', `^${title}$`], { env, encoding: 'utf8' }).trim().split('\n')[0];
      } catch {
        return '';
      }
    },
    { what: `the window "${title}"`, timeoutMs: 20000 },
  );
  // The chooser may still be building its contents.
  await new Promise((r) => setTimeout(r, 700));
  for (const step of steps) {
    execFileSync('xdotool', ['windowfocus', '--sync', id, ...step], { env });
    await new Promise((r) => setTimeout(r, 300));
  }
}

// Types an absolute path into the chooser's location field and confirms it:
// the first "/" opens the field, which must be up before the rest comes.
const typePath = (text) => [['type', '/'], ['type', '--delay', '20', text.slice(1)], ['key', '--clearmodifiers', 'Return']];

// Clicks the button whose text (or accessible name) is `text`, once nothing covers it.
async function clickButton(session, text) {
  await session.waitFor(
    async () => {
      const el = await session.execute(
        `return [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === arguments[0] || b.getAttribute('aria-label') === arguments[0]) ?? null`,
        [text],
      );
      if (!el) return false;
      await session.click(Object.values(el)[0]);
      return true;
    },
    { what: `the button "${text}"`, timeoutMs: 15000 },
  );
}

const dialogText = (session) =>
  session.execute(`return document.querySelector('[role=dialog]')?.innerText ?? ''`);

// A sidecar an editor left: settings of its own, an old rating and label.
const editorSidecar = (i) => `<x:xmpmeta xmlns:x="adobe:ns:meta/">
 <rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">
  <rdf:Description rdf:about=""
    xmlns:xmp="http://ns.adobe.com/xap/1.0/"
    xmlns:crs="http://ns.adobe.com/camera-raw-settings/1.0/"
    xmp:Rating="2"
    crs:Exposure2012="+0.${i % 10}"
    crs:HasSettings="True">
   <xmp:Label>Purple</xmp:Label>
  </rdf:Description>
 </rdf:RDF>
</x:xmpmeta>
`;

export const tests = [
  {
    name: 'send to Lightroom with the CSV list in German: sidecars, the kept sidecar and its backup, the CSV',
    async run(ctx) {
      const shoot = reviewedSession(ctx);
      const home = fs.mkdtempSync(path.join(ctx.tmp, 'home-export-'));
      await withApp(ctx, async (app) => {
        const s = app.session;
        await s.waitFor(() => s.execute('return !!document.querySelector("[data-ready=true]")'), { what: 'the page' });
        await s.execute(
          `localStorage.setItem('morrowfell.lang', 'de');
           localStorage.setItem('morrowfell.lastFolder', arguments[0]);
           localStorage.removeItem('morrowfell.lastRawFolder');
           location.reload();`,
          [shoot.folder],
        );
        await s.waitFor(() => s.execute('return document.documentElement.lang === "de" && !!document.querySelector("[data-ready=true]")'), {
          what: 'the page in German',
        });
        await clickButton(s, GERMAN.review);
        await clickButton(s, GERMAN.toLightroom);
        await s.waitFor(() => s.execute('return !!document.querySelector("[role=dialog][aria-modal=true]")'), { what: 'the export dialog' });
        assert.match(await dialogText(s), /An Lightroom Classic senden/);

        // The RAW folder through the real folder chooser: remembered, then scanned.
        await clickButton(s, GERMAN.choose);
        await inWindow(s, ctx.display, GERMAN.rawDialog, ...typePath(shoot.raw));
        await s.waitFor(async () => /RAWs von 5 gefunden/.test(await dialogText(s)), { what: 'the scan line' });
        assert.equal(await s.execute(`return localStorage.getItem('morrowfell.lastRawFolder')`), shoot.raw);
        const scanned = await dialogText(s);
        assert.match(scanned, /4 RAWs von 5 gefunden \(CR3\) · nicht gefunden: IMG_0004\.JPG/);

        // Send with the CSV: the save dialog offers "<folder>-auswahl.csv" in the session folder; a
        // name typed there without an extension is saved in that folder with ".csv".
        await s.execute(
          `[...document.querySelectorAll('label')].find((l) => l.textContent.includes(arguments[0])).querySelector('input').click()`,
          [GERMAN.csv],
        );
        await clickButton(s, GERMAN.send);
        await inWindow(s, ctx.display, GERMAN.saveDialog, ['key', '--clearmodifiers', 'ctrl+a'], ['type', '--delay', '20', 'liste'], [
          'key',
          '--clearmodifiers',
          'Return',
        ]);
        const csvFile = path.join(shoot.folder, 'liste.csv');
        await s.waitFor(() => fs.existsSync(csvFile), { what: 'the CSV list', timeoutMs: 15000 });
        await s.waitFor(async () => /bereit für Lightroom/.test(await dialogText(s)), { what: 'the success block' });
        const done = await dialogText(s);
        assert.match(done, /4 Fotos bereit für Lightroom\./);
        assert.match(done, /RAWs nicht gefunden: 1\./);
        assert.equal(await s.execute(`return localStorage.getItem('morrowfell.lightroomLang')`), 'de');
        assert.equal(await s.execute(`return document.querySelector('[role=dialog] [role=alert]')`), null);
        assert.ok(await s.execute(`return [...document.querySelectorAll('[role=dialog] button')].some((b) => b.textContent.trim() === arguments[0])`, [GERMAN.close]));
      }, { home });

      // Every sidecar read back by exiftool: rating, German colour label, caption.
      const want = {
        IMG_0001: { Rating: 5, Label: 'Grün', Description: 'Belle lumière, à garder' },
        IMG_0002: { Rating: 3, Label: 'Gelb', Description: 'Recadrer "serré"; peau\nà retoucher' },
        IMG_0003: { Rating: 1, Label: 'Rot', Description: 'flou' },
        IMG_0006: { Rating: 3, Label: 'Gelb' },
      };
      for (const [stem, fields] of Object.entries(want)) {
        const got = exif(path.join(shoot.raw, `${stem}.xmp`));
        assert.equal(got.Rating, fields.Rating, stem);
        assert.equal(got.Label, fields.Label, stem);
        assert.equal(got.Description, fields.Description, stem);
      }
      // Addresses alone go to no sidecar; a photo without a RAW file gets none anywhere.
      assert.deepEqual(
        fs.readdirSync(shoot.raw).filter((n) => !n.endsWith('.CR3')).sort(),
        ['IMG_0001.xmp', 'IMG_0002.xmp', 'IMG_0002.xmp.bak', 'IMG_0003.xmp', 'IMG_0006.xmp'],
      );
      // The sidecar exiftool wrote keeps its other fields and has its one backup, the old text.
      const kept = exif(path.join(shoot.raw, 'IMG_0002.xmp'));
      assert.equal(kept.Creator, 'Studio Nord');
      assert.equal(kept.City, 'Esch-sur-Alzette');
      assert.deepEqual(fs.readFileSync(path.join(shoot.raw, 'IMG_0002.xmp.bak')), shoot.sidecarBefore);
      for (const name of RAWS) assert.equal(fs.readFileSync(path.join(shoot.raw, name), 'utf8'), 'raw bytes', name);

      // The CSV in Python's csv module: German headings, every Item, in photo order.
      assert.deepEqual(readCsv(path.join(shoot.folder, 'liste.csv')), [
        ['Foto', 'Stufe', 'Sterne', 'Kommentar', 'E-Mails', 'Soziale Netzwerke'],
        ['IMG_0001.JPG', 'Lieblingsfoto', '5', 'Belle lumière, à garder', 'lea@example.lu', 'Ja'],
        ['IMG_0002.JPG', 'Vielleicht', '3', 'Recadrer "serré"; peau\nà retoucher', '', ''],
        ['IMG_0003.JPG', 'Nein', '1', 'flou', '', ''],
        ['IMG_0004.JPG', 'Lieblingsfoto', '5', '', '', ''],
        ['IMG_0005.JPG', 'Ohne Bewertung', '', '', 'tom@example.lu, lea@example.lu', ''],
        ['IMG_0006.JPG', 'Vielleicht', '3', '', '', 'Ja'],
      ]);
    },
  },
  {
    // Before, the export ran on the UI thread: 10,000 sidecars froze both windows for about 20 s.
    // Each sidecar already has its backup (as after a first export), so the
    // check does not also wait for 10,000 flushes of new backups to disk.
    name: 'an export of 10,000 existing sidecars leaves the page answering meanwhile',
    async run(ctx) {
      const raw = fs.mkdtempSync(path.join(ctx.tmp, 'raw-10000-'));
      const items = [];
      for (let i = 0; i < 10_000; i++) {
        const stem = `IMG_${String(i).padStart(5, '0')}`;
        fs.writeFileSync(path.join(raw, `${stem}.CR3`), 'raw bytes');
        fs.writeFileSync(path.join(raw, `${stem}.xmp`), editorSidecar(i));
        fs.writeFileSync(path.join(raw, `${stem}.xmp.bak`), editorSidecar(i));
        items.push({ name: `${stem}.JPG`, level: 'coeur', comment: `photo ${i}` });
      }
      await withApp(ctx, async (app) => {
        const s = app.session;
        await pageReady(s);
        // The export is sent and left running; list_monitors goes next.
        const during = JSON.parse(
          await s.executeAsync(
            `const done = arguments[arguments.length - 1];
             const post = ${POST_REQUEST};
             window.e2eExport = null;
             post(arguments[0], (answer) => { window.e2eExport = answer; });
             const sent = performance.now();
             post('{"cmd":"list_monitors"}', (answer) =>
               done(JSON.stringify({ monitors: JSON.parse(answer), ms: performance.now() - sent, exportDone: window.e2eExport !== null })));`,
            [JSON.stringify({ cmd: 'export_lightroom', args: { rawFolder: raw, items, includeNon: false, labels: { coeur: 'Grün', peut: 'Gelb', non: 'Rot' } } })],
          ),
        );
        assert.ok(Array.isArray(during.monitors.ok), JSON.stringify(during.monitors));
        assert.equal(during.exportDone, false, `the export had already ended when list_monitors answered (${during.ms} ms)`);
        const exported = await s.waitFor(
          async () => {
            const text = await s.execute('return window.e2eExport');
            return text === null ? false : JSON.parse(text);
          },
          { what: 'the export answer', timeoutMs: 180000 },
        );
        assert.deepEqual(exported, { ok: { created: 0, updated: 10_000, missing: [] } });
      });
      // Every sidecar patched; its backup left as it was.
      for (const i of [0, 4321, 9999]) {
        const stem = path.join(raw, `IMG_${String(i).padStart(5, '0')}`);
        const text = fs.readFileSync(`${stem}.xmp`, 'utf8');
        assert.match(text, /xmp:Rating="5"/);
        assert.match(text, /crs:HasSettings="True"/);
        assert.match(text, new RegExp(`photo ${i}<`));
        assert.equal(fs.readFileSync(`${stem}.xmp.bak`, 'utf8'), editorSidecar(i));
      }
    },
  },
];
