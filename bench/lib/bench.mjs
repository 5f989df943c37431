// What the page benchmarks share: the command line and the statistics.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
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

// The process `pid` and the processes it started (WebKit's page and network
// helpers), and the clock ticks per second their /proc times count in.
function processTree(pid) {
  const tick = Number(execFileSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }));
  const children = execFileSync('sh', ['-c', `pgrep -P ${Number(pid)} || true`], { encoding: 'utf8' }).trim().split('\n').filter(Boolean);
  return { tick, pids: [String(pid), ...children] };
}

// User and system seconds from a /proc stat line.
function statSeconds(stat, tick) {
  const fields = stat.slice(stat.lastIndexOf(') ') + 2).split(' ');
  return (Number(fields[11]) + Number(fields[12])) / tick;
}

// Processor time (user and system, in seconds) used so far by the process
// `pid` and the processes it started, from /proc; a process gone meanwhile
// counts as nothing.
export function processTreeSeconds(pid) {
  const { tick, pids } = processTree(pid);
  let seconds = 0;
  for (const p of pids) {
    try {
      seconds += statSeconds(fs.readFileSync(`/proc/${p}/stat`, 'utf8'), tick);
    } catch {
      // gone
    }
  }
  return seconds;
}

// Processor seconds of every thread of `pid` and its children, summed by
// process and thread name ("WebKitWebProcess/llvmpipe-0" and so on).
export function threadSeconds(pid) {
  const { tick, pids } = processTree(pid);
  const out = new Map();
  for (const p of pids) {
    try {
      const proc = fs.readFileSync(`/proc/${p}/comm`, 'utf8').trim();
      for (const t of fs.readdirSync(`/proc/${p}/task`)) {
        const stat = fs.readFileSync(`/proc/${p}/task/${t}/stat`, 'utf8');
        const key = `${proc}/${stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')'))}`;
        out.set(key, (out.get(key) ?? 0) + statSeconds(stat, tick));
      }
    } catch {
      // gone
    }
  }
  return out;
}

// What each thread name used between two `threadSeconds` readings, most first.
export function threadSecondsSpent(before, after, top = 12) {
  return [...after]
    .map(([k, v]) => [k, v - (before.get(k) ?? 0)])
    .filter(([, v]) => v > 0)
    .sort((a, b) => b[1] - a[1])
    .slice(0, top)
    .map(([k, v]) => `${k} ${v.toFixed(2)}`)
    .join(', ');
}

// The newest running process started from `binary`.
export function newestProcessOf(binary) {
  return Number(execFileSync('pgrep', ['-n', '-f', binary], { encoding: 'utf8' }).trim());
}
