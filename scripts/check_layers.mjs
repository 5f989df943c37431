#!/usr/bin/env node
// Checks the README's two layer tables against the code: every native
// `#include "..."` in src/ reaches only the layers its row may use (and those
// they may use in turn), and every relative import in ui/src/ reaches only its
// own folder or one below it in the front end's table. The order is read from
// the README, so moving a folder is one edit of its table. Exits 1 on a finding.
import { readFileSync, readdirSync, existsSync } from 'node:fs';
import { dirname, join, posix, relative } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = join(dirname(fileURLToPath(import.meta.url)), '..');

const findings = [];

/** The README's tables, each a list of rows of cells. */
function readmeTables() {
  const tables = [];
  let current = null;
  for (const line of readFileSync(join(root, 'README.md'), 'utf8').split('\n')) {
    if (!line.startsWith('|')) {
      current = null;
      continue;
    }
    const cells = line.slice(1, line.lastIndexOf('|')).split('|').map((c) => c.trim());
    if (cells.every((c) => /^-+$/.test(c))) continue;
    if (!current) tables.push((current = []));
    current.push(cells);
  }
  return tables;
}

/** The paths in backticks of a table cell. */
const pathsOf = (cell) => [...cell.matchAll(/`([^`]+)`/g)].map((m) => m[1]);

function* filesUnder(dir, pattern) {
  for (const entry of readdirSync(dir, { withFileTypes: true })) {
    const path = join(dir, entry.name);
    if (entry.isDirectory()) {
      if (entry.name !== 'node_modules') yield* filesUnder(path, pattern);
    } else if (pattern.test(entry.name)) yield path;
  }
}

/**
 * The row a path belongs to: the row naming the file itself, else the row of
 * the longest folder holding it. Paths are compared without their extension,
 * and a file's test (name.test.ts) goes with the file.
 */
function rowOf(rows, path) {
  const bare = path.replace(/(\.test)?\.[^./]+$/, '');
  let best = null;
  let bestLength = -1;
  for (const row of rows) {
    for (const p of row.paths) {
      if (p.endsWith('/')) {
        if (path.startsWith(p) && p.length > bestLength) [best, bestLength] = [row, p.length];
      } else if (p.replace(/\.[^./]+$/, '') === bare) {
        return row;
      }
    }
  }
  return best;
}

function checkNative(table) {
  const header = table[0].map((c) => c.toLowerCase());
  const mayUseColumn = header.indexOf('may use');
  const rows = table.slice(1).map((cells, index) => {
    const paths = pathsOf(cells[0]);
    const folder = paths.length === 1 && paths[0].endsWith('/');
    return { index, paths, name: folder ? paths[0].slice('src/'.length, -1) : paths.join(', '), mayUseText: cells[mayUseColumn] };
  });
  const byName = new Map(rows.map((r) => [r.name, r]));
  for (const row of rows) {
    row.mayUse = row.mayUseText.split(',').map((s) => s.trim()).filter((s) => byName.has(s));
    for (const name of row.mayUse) {
      if (byName.get(name).index <= row.index) {
        findings.push(`README: the row of ${row.name} may use ${name}, which is not below it`);
      }
    }
  }
  // A layer may use what the layers it uses may use.
  const reach = (row, seen = new Set()) => {
    for (const name of row.mayUse) if (!seen.has(name)) reach(byName.get(name), seen.add(name));
    return seen;
  };
  for (const file of filesUnder(join(root, 'src'), /\.(cpp|hpp|h)$/)) {
    const path = relative(root, file);
    const own = rowOf(rows, path);
    if (!own) {
      findings.push(`${path}: in no row of the README's table of native layers`);
      continue;
    }
    const allowed = reach(own);
    readFileSync(file, 'utf8').split('\n').forEach((line, i) => {
      const m = /^\s*#\s*include\s+"([^"]+)"/.exec(line);
      if (!m) return;
      // Includes name a header from a layer's include root, src/<layer>/...;
      // anything else (generated files) belongs to no layer.
      const target = posix.join('src', m[1]);
      if (!existsSync(join(root, target))) return;
      const used = rowOf(rows, target);
      if (used && used !== own && !allowed.has(used.name)) {
        findings.push(`${path}:${i + 1}: includes ${m[1]} (${used.name}), which ${own.name} may not use`);
      }
    });
  }
}

function checkFrontEnd(table) {
  const base = 'ui/src/';
  const rows = table.slice(1).map((cells, index) => ({
    index,
    paths: pathsOf(cells[0]).map((p) => p.slice(base.length)),
    name: pathsOf(cells[0]).join(', '),
  }));
  const testRow = rowOf(rows, 'test/');
  const importPattern = /(?:\bfrom\s*|\bimport\s*\(?\s*)'(\.{1,2}\/[^']*)'/g;
  for (const file of filesUnder(join(root, 'ui/src'), /\.(ts|tsx)$/)) {
    const path = relative(join(root, base), file).split('\\').join('/');
    const own = rowOf(rows, path);
    if (!own) {
      findings.push(`${base}${path}: in no row of the README's table of front-end folders`);
      continue;
    }
    const isTest = /\.test\.tsx?$/.test(path);
    const text = readFileSync(file, 'utf8');
    for (const m of text.matchAll(importPattern)) {
      const target = posix.normalize(posix.join(posix.dirname(path), m[1]));
      const to = rowOf(rows, target);
      if (!to || to.index >= own.index) continue;
      if (isTest && to === testRow) continue;
      const line = text.slice(0, m.index).split('\n').length;
      findings.push(`${base}${path}:${line}: imports ${m[1]} from ${to.name}, above ${own.name}`);
    }
  }
}

const tables = readmeTables();
const native = tables.find((t) => t[0].some((c) => c.toLowerCase() === 'may use'));
const frontEnd = tables.find((t) => t.length > 1 && t.slice(1).every((r) => pathsOf(r[0]).every((p) => p.startsWith('ui/src/'))));
if (!native) findings.push("README: no table of native layers (a table with a 'may use' column)");
else checkNative(native);
if (!frontEnd) findings.push('README: no table of front-end folders (a table whose paths are all under ui/src/)');
else checkFrontEnd(frontEnd);

for (const f of findings) console.error(f);
if (findings.length) process.exit(1);
console.log('layers: every include and import reaches only its own layer or one below it');
