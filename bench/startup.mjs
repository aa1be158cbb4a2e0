// Start-up on Linux under Xvfb: the time from starting the process to the first paint of
// the page in its window, for the program (tallimore-bench: the real launcher and host,
// reporting its progress) and for the bare WebKitGTK window (bare-window) loading the
// same page from a folder prepared once. Both report the first paint and the load with
// the time of the monotonic clock, which is the clock process.hrtime reads here just
// before the start; reading delays therefore do not count.
//
// Runs alternate between the two programs, each with its own home that persists from
// run to run (as a user's profile does), after one uncounted start each that creates
// the profile and warms the disk cache. After the load, the whole process tree (the
// program and the engine's helper processes) is left until it is idle, its memory is
// summed (proportional set size, so that shared libraries are not counted twice), and
// the tree is ended and awaited before the next start.
//
// Then the program starts a few more times on a network that hangs: every request of
// its engine goes through a proxy on 127.0.0.1 that accepts the connection and never
// answers, as a captive portal or a dead proxy does. Those starts wait for the first
// paint only, and at most a bounded time, since the load may never finish.
import { spawn } from 'node:child_process';
import { copyFileSync, mkdirSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { processTree, readStat } from '../tests/support/proc.mjs';
import { startXvfb } from '../tests/support/xvfb.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const LOAD_WAIT_MS = 30000;

// ---- /proc -----------------------------------------------------------------

// Proportional set size in bytes (resident size where the kernel gives no PSS).
export function memoryOf(pid) {
  try {
    const m = /^Pss:\s+(\d+) kB/m.exec(readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8'));
    if (m) return Number(m[1]) * 1024;
  } catch {
    // fall through
  }
  try {
    const m = /^VmRSS:\s+(\d+) kB/m.exec(readFileSync(`/proc/${pid}/status`, 'utf8'));
    return m ? Number(m[1]) * 1024 : 0;
  } catch {
    return 0;
  }
}

const treeTicks = (pids) => pids.reduce((sum, pid) => sum + (readStat(pid)?.ticks ?? 0), 0);

// Waits until the tree has used (almost) no processor time for `quietMs`, at most
// `maxMs`; then sums its memory. Returns { bytes, processes, settled }.
async function idleMemory(root, { quietMs, maxMs }) {
  const start = Date.now();
  let pids = processTree(root);
  let last = treeTicks(pids);
  let quietSince = Date.now();
  let settled = false;
  while (Date.now() - start < maxMs) {
    await sleep(200);
    pids = processTree(root);
    const now = treeTicks(pids);
    if (now - last > 1) quietSince = Date.now(); // more than one clock tick: still busy
    last = now;
    if (Date.now() - quietSince >= quietMs) {
      settled = true;
      break;
    }
  }
  pids = processTree(root);
  return {
    bytes: pids.reduce((sum, pid) => sum + memoryOf(pid), 0),
    processes: pids.length,
    settled,
  };
}

// ---- One start -------------------------------------------------------------

function tempHome(root, name, display) {
  const home = join(root, name);
  const env = {
    PATH: process.env.PATH,
    LANG: 'C.UTF-8',
    DISPLAY: display,
    GDK_BACKEND: 'x11',
    NO_AT_BRIDGE: '1',
    HOME: home,
    XDG_DATA_HOME: join(home, '.local', 'share'),
    XDG_CONFIG_HOME: join(home, '.config'),
    XDG_CACHE_HOME: join(home, '.cache'),
    XDG_RUNTIME_DIR: join(home, 'runtime'),
  };
  for (const dir of [
    home,
    env.XDG_DATA_HOME,
    env.XDG_CONFIG_HOME,
    env.XDG_CACHE_HOME,
    env.XDG_RUNTIME_DIR,
  ])
    mkdirSync(dir, { recursive: true, mode: 0o700 });
  return env;
}

// Starts `command` and waits for its "painted" report, and unless `idle` is null for its
// "loaded" report and then for the tree to idle. Returns { ms: exec → first paint, or
// null if the program did not paint within `paintWaitMs`, ...memory when measured }.
async function startOnce(command, args, env, { idle, paintWaitMs = LOAD_WAIT_MS }) {
  const t0 = process.hrtime.bigint();
  const proc = spawn(command, args, { env, stdio: ['ignore', 'pipe', 'pipe'] });
  let out = '';
  let err = '';
  proc.stderr.on('data', (d) => (err += d));
  const exited = new Promise((resolve) =>
    proc.on('exit', (code, signal) => resolve({ code, signal })),
  );
  // Resolves with the monotonic time of the first "<event> <ns>" line, or null after `waitMs`.
  const reported = (event, waitMs) =>
    new Promise((resolve, reject) => {
      const pattern = new RegExp(`^${event} (\\d+)$`, 'm');
      const timer = setTimeout(() => resolve(null), waitMs);
      const look = () => {
        const m = pattern.exec(out);
        if (m) {
          clearTimeout(timer);
          resolve(BigInt(m[1]));
        }
      };
      proc.stdout.on('data', look);
      proc.on('error', (e) => reject(e));
      exited.then((s) => reject(new Error(`exited before it ${event}: ${JSON.stringify(s)}`)));
    });
  proc.stdout.on('data', (d) => (out += d));
  try {
    const painted = reported('painted', paintWaitMs);
    const loaded = idle ? reported('loaded', LOAD_WAIT_MS) : null;
    loaded?.catch(() => {}); // awaited below unless the paint fails first
    const paintedAt = await painted;
    const ms = paintedAt === null ? null : Number(paintedAt - t0) / 1e6;
    if (!idle) return { ms };
    if (ms === null) throw new Error(`no first paint within ${paintWaitMs} ms`);
    if ((await loaded) === null) throw new Error(`no load within ${LOAD_WAIT_MS} ms`);
    return { ms, ...(await idleMemory(proc.pid, idle)) };
  } catch (e) {
    throw new Error(`${command}: ${e.message}\n${err}`);
  } finally {
    await endTree(proc, exited);
  }
}

// A TCP server on 127.0.0.1 that accepts every connection and never answers; closing it
// drops the connections still open. `accepted` counts the connections it has held.
async function startSilentServer() {
  const sockets = new Set();
  const silent = { accepted: 0, uri: null, close: null };
  const server = createServer((socket) => {
    silent.accepted++;
    sockets.add(socket);
    socket.on('error', () => {});
    socket.on('close', () => sockets.delete(socket));
  });
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(0, '127.0.0.1', resolve);
  });
  silent.uri = `http://127.0.0.1:${server.address().port}`;
  silent.close = async () => {
    for (const socket of sockets) socket.destroy();
    await new Promise((resolve) => server.close(resolve));
  };
  return silent;
}

// Ends the program and waits until its engine processes have gone too, so that the
// next start finds the profile free and the processor quiet.
async function endTree(proc, exited) {
  const pids = processTree(proc.pid);
  if (proc.exitCode === null && proc.signalCode === null) proc.kill('SIGTERM');
  await Promise.race([exited, sleep(5000)]);
  if (proc.exitCode === null && proc.signalCode === null) proc.kill('SIGKILL');
  for (let i = 0; i < 50; i++) {
    const alive = pids.filter((pid) => readStat(pid));
    if (!alive.length) return;
    if (i === 25)
      for (const pid of alive) {
        try {
          process.kill(pid, 'SIGKILL'); // one of this start's own engine processes
        } catch {
          // gone already
        }
      }
    await sleep(100);
  }
}

/**
 * programs: { tallimoreBench, bareWindow } paths; page: the page file. Options: runs
 * (counted, per program), warmup (uncounted starts per program), idle ({ quietMs, maxMs }),
 * heldRuns (starts of the program with its network requests held), heldWaitMs (how long
 * such a start may take to paint).
 * Returns { ours: [{ms, bytes, processes, settled}], bare: [...], held: { runs: [{ms}], accepted } }
 * where a held run's ms is null if it did not paint in time, and accepted counts the
 * connections the silent server held.
 */
export async function measureStartup(
  programs,
  page,
  {
    runs = 10,
    warmup = 1,
    idle = { quietMs: 1000, maxMs: 8000 },
    heldRuns = 3,
    heldWaitMs = 10000,
  } = {},
) {
  const root = mkdtempSync(join(tmpdir(), 'tallimore-bench-'));
  let display, silent;
  try {
    display = await startXvfb();
    silent = await startSilentServer();
    const prepared = join(root, 'prepared');
    mkdirSync(prepared);
    const pageCopy = join(prepared, 'index.html');
    copyFileSync(page, pageCopy);
    const oursEnv = tempHome(root, 'ours', display.display);
    const contenders = {
      ours: { command: programs.tallimoreBench, args: [], env: oursEnv },
      bare: {
        command: programs.bareWindow,
        args: [pageCopy],
        env: tempHome(root, 'bare', display.display),
      },
    };
    const results = { ours: [], bare: [], held: { runs: [], accepted: 0 } };
    for (let i = 0; i < warmup + runs; i++) {
      // Alternate which goes first, so that neither always follows the other.
      const order = i % 2 ? ['bare', 'ours'] : ['ours', 'bare'];
      for (const name of order) {
        const c = contenders[name];
        const r = await startOnce(c.command, c.args, c.env, { idle });
        if (i >= warmup) results[name].push(r);
      }
    }
    const heldEnv = { ...oursEnv, TALLIMORE_BENCH_PROXY: silent.uri };
    for (let i = 0; i < heldRuns; i++)
      results.held.runs.push(
        await startOnce(programs.tallimoreBench, [], heldEnv, {
          idle: null,
          paintWaitMs: heldWaitMs,
        }),
      );
    results.held.accepted = silent.accepted;
    return results;
  } finally {
    await silent?.close();
    await display?.stop();
    for (let attempt = 0; attempt < 20; attempt++) {
      try {
        rmSync(root, { recursive: true, force: true });
        break;
      } catch {
        await sleep(200);
      }
    }
  }
}
