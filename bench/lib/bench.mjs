// What the page benchmarks share: the command line and the statistics.
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');

// `--binary PATH` (default build-test/morrowfell), any `--name PATH` listed in
// `paths`, and bare numbers in order (e.g. the number of runs).
export function benchArgs(argv = process.argv.slice(2), paths = []) {
  const out = { binary: path.join(root, 'build-test', 'morrowfell'), numbers: [] };
  for (let i = 0; i < argv.length; i++) {
    const name = argv[i].startsWith('--') ? argv[i].slice(2) : null;
    if (name === 'binary' || paths.includes(name)) out[name] = path.resolve(argv[++i]);
    else if (name !== null) throw new Error(`unknown option ${argv[i]}`);
    else out.numbers.push(Number(argv[i]));
  }
  return out;
}

// Nearest-rank quantile of the finite values (a step not seen is left out).
export function quantile(xs, q) {
  const s = xs.filter(Number.isFinite).sort((a, b) => a - b);
  if (s.length === 0) return NaN;
  return s[Math.min(s.length - 1, Math.max(0, Math.ceil(q * s.length) - 1))];
}

export const median = (xs) => quantile(xs, 0.5);
