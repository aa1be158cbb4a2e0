// The process tree as /proc shows it, for the tests and the benchmarks.
import { readdirSync, readFileSync } from 'node:fs';
import { WAIT_MS, until } from './until.mjs';

// The state letter, the parent and the processor time (user + system, in clock ticks)
// of `pid`; null once it is gone.
export function readStat(pid) {
  try {
    const text = readFileSync(`/proc/${pid}/stat`, 'utf8');
    // The command name may hold blanks and parentheses: the fields follow the last ')'.
    const f = text.slice(text.lastIndexOf(')') + 2).split(' ');
    return { state: f[0], ppid: Number(f[1]), ticks: Number(f[11]) + Number(f[12]) };
  } catch {
    return null; // gone meanwhile
  }
}

// `root` (first) and all its descendants that are alive now.
export function processTree(root) {
  const children = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    const stat = readStat(name);
    if (!stat) continue;
    const list = children.get(stat.ppid) ?? [];
    list.push(Number(name));
    children.set(stat.ppid, list);
  }
  const tree = [];
  const queue = [root];
  while (queue.length) {
    const pid = queue.shift();
    if (!readStat(pid)) continue;
    tree.push(pid);
    queue.push(...(children.get(pid) ?? []));
  }
  return tree;
}

// One line per process of `root`'s tree: its id, state, the kernel call it waits in and
// its command line, for a failure message about a program that got stuck.
export function describeTree(root) {
  const read = (pid, file) => {
    try {
      return readFileSync(`/proc/${pid}/${file}`, 'utf8');
    } catch {
      return '?';
    }
  };
  return processTree(root)
    .map((pid) => {
      const command = read(pid, 'cmdline').replaceAll('\0', ' ').trim();
      return `${pid} ${readStat(pid)?.state ?? '?'} ${read(pid, 'wchan')} ${command}`;
    })
    .join('\n');
}

// Process ids of every live descendant of `pid`.
export const descendants = (pid) => processTree(pid).slice(1);

// Process ids of the descendants of `pid` whose command line contains `name`.
export function children(pid, name) {
  return descendants(pid).filter((p) => {
    try {
      return readFileSync(`/proc/${p}/cmdline`, 'utf8').includes(name);
    } catch {
      return false;
    }
  });
}

// Resolves once none of `pids` runs any more (a zombie has already closed its files and
// its display connection); fails when one still runs after `timeoutMs`.
export function untilGone(pids, timeoutMs = WAIT_MS) {
  const running = (pid) => {
    const stat = readStat(pid);
    return stat !== null && stat.state !== 'Z';
  };
  return until(`the end of processes ${pids}`, () => !pids.some(running), timeoutMs, 20);
}
