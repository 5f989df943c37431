#!/usr/bin/env node
// End-to-end checks of the real application under Xvfb, driven through
// WebKitWebDriver. Every tests/e2e/*.e2e.mjs file exports `tests`: a list of
// { name, run(ctx) } run in order; each check launches the application itself
// (withApp in lib/assert.mjs, or withWeston in lib/weston.mjs) and closes it.
//
//   node tests/e2e/run.mjs [--binary <path>] [filter]
//
// The binary must be built with -DMORROWFELL_AUTOMATION=ON. Default binary:
// $MORROWFELL_BIN, else build/morrowfell.

import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

import { setupContext } from './lib/env.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '..', '..');

const argv = process.argv.slice(2);
let binary = process.env.MORROWFELL_BIN || path.join(root, 'build', 'morrowfell');
let filter = '';
for (let i = 0; i < argv.length; i++) {
  if (argv[i] === '--binary') binary = path.resolve(argv[++i]);
  else filter = argv[i];
}

const files = fs.readdirSync(here).filter((f) => f.endsWith('.e2e.mjs')).sort();
const tests = [];
for (const f of files) {
  const mod = await import(pathToFileURL(path.join(here, f)).href);
  for (const t of mod.tests ?? []) tests.push({ file: f, ...t });
}
const selected = tests.filter((t) => `${t.file} ${t.name}`.includes(filter));
if (selected.length === 0) {
  console.error('no e2e checks selected');
  process.exit(1);
}

const ctx = await setupContext({ binary });
let failed = 0;
for (const t of selected) {
  const started = Date.now();
  try {
    await t.run(ctx);
    console.log(`ok   ${t.file} > ${t.name} (${Date.now() - started} ms)`);
  } catch (e) {
    failed++;
    console.log(`FAIL ${t.file} > ${t.name}\n     ${String(e?.stack ?? e).replace(/\n/g, '\n     ')}`);
  }
}
await ctx.teardown();
console.log(`${selected.length - failed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
