// Start-up on Linux under Xvfb (or on a given X display): the time from starting the
// process to the first paint of the page in its window, for the program
// (tallimore-bench: the real launcher and host, reporting its progress), for the same
// program keeping the engine's default hardware-acceleration policy
// (TALLIMORE_ENGINE_DEFAULT_GPU_POLICY=1), and for the bare WebKitGTK window
// (bare-window, the engine's defaults) loading the same page from a folder prepared
// once. All report the first paint and the load with the time of the monotonic clock,
// which is the clock process.hrtime reads here just before the start; reading delays
// therefore do not count.
//
// Runs take the three in turn, in a rotating order, each with its own home that
// persists from run to run (as a user's profile does), after one uncounted start each
// that creates the profile and warms the disk cache. After the load, the whole process
// tree (the program and the engine's helper processes) is left until it is idle and its
// memory is summed; then real keystrokes typed into the page's usage field are timed by
// the processor time the tree spends on them, and the tree is ended and awaited before
// the next start.
//
// Then the program starts a few more times on a network that hangs: every request of
// its engine goes through a proxy on 127.0.0.1 that accepts the connection and never
// answers, as a captive portal or a dead proxy does. Those starts wait for the first
// paint only, and at most a bounded time, since the load may never finish.
import { execFile, execFileSync, spawn } from 'node:child_process';
import { copyFileSync, mkdirSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { processTree, readStat } from '../tests/support/proc.mjs';
import { startXvfb } from '../tests/support/xvfb.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
// Generous: on a machine busy with other work a start has taken over 30 s to paint.
const LOAD_WAIT_MS = 60000;

// ---- /proc -----------------------------------------------------------------

// The memory of `pid` in bytes, zeros once it is gone: `bytes`, its proportional set size
// (shared pages divided among the processes that map them, so a library is not counted
// twice), and `ownBytes`, the part the process allocated itself: anonymous memory (the
// heaps among it) and shared memory (the buffers the engine's processes pass frames
// in). No other program maps those, so unlike the libraries' share they stay the same
// whatever else runs on the machine.
function memoryOf(pid) {
  let text = '';
  try {
    text = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
  } catch {
    // gone meanwhile
  }
  const bytesOf = (name) =>
    1024 * Number(new RegExp(`^${name}:\\s+(\\d+) kB`, 'm').exec(text)?.[1] ?? 0);
  return { bytes: bytesOf('Pss'), ownBytes: bytesOf('Pss_Anon') + bytesOf('Pss_Shmem') };
}

const treeTicks = (pids) => pids.reduce((sum, pid) => sum + (readStat(pid)?.ticks ?? 0), 0);
const CLOCK_TICK_MS = 1000 / Number(execFileSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }));

// Waits until the tree has used (almost) no processor time for `quietMs`, at most
// `maxMs`. Returns whether it did.
async function untilQuiet(root, { quietMs, maxMs }) {
  const start = Date.now();
  let last = treeTicks(processTree(root));
  let quietSince = Date.now();
  while (Date.now() - start < maxMs) {
    await sleep(200);
    const now = treeTicks(processTree(root));
    if (now - last > 1) quietSince = Date.now(); // more than one clock tick: still busy
    last = now;
    if (Date.now() - quietSince >= quietMs) return true;
  }
  return false;
}

// Waits for the tree to idle (see untilQuiet), then sums its memory. Returns { bytes,
// ownBytes, processes, settled }.
async function idleMemory(root, idle) {
  const settled = await untilQuiet(root, idle);
  const pids = processTree(root);
  const total = { bytes: 0, ownBytes: 0 };
  for (const pid of pids) {
    const m = memoryOf(pid);
    total.bytes += m.bytes;
    total.ownBytes += m.ownBytes;
  }
  return { ...total, processes: pids.length, settled };
}

// Real keystrokes through the X server: clicks into the usage field at `field` (screen
// pixels), waits for the tree to idle again, then types `keys` keystrokes, "1" and
// BackSpace in turn, `intervalMs` apart, as a quick typist does. Returns the processor
// time the whole tree used from the first keystroke until `tailMs` after the last,
// divided by the keystrokes: the work a keystroke causes, also what it leaves running.
async function keystrokeCpu(root, env, field, { keys, intervalMs, tailMs, settle }) {
  const xdotool = (args) =>
    new Promise((resolve, reject) =>
      execFile('xdotool', args, { env, timeout: LOAD_WAIT_MS }, (e) => (e ? reject(e) : resolve())),
    );
  await xdotool(['mousemove', '--sync', String(field.x), String(field.y), 'click', '1']);
  await untilQuiet(root, settle);
  const presses = Array.from({ length: keys }, (_, i) => (i % 2 ? 'BackSpace' : '1'));
  const before = treeTicks(processTree(root));
  await xdotool(['key', '--delay', String(intervalMs), ...presses]);
  await sleep(tailMs);
  return ((treeTicks(processTree(root)) - before) * CLOCK_TICK_MS) / keys;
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
// "loaded" report and then for the tree to idle; with `typing`, then times real
// keystrokes into it. Returns { ms: exec → first paint, or null if the program did not
// paint within `paintWaitMs`, ...memory when measured, keystrokeMs when typed }.
async function startOnce(command, args, env, { idle, typing, paintWaitMs = LOAD_WAIT_MS }) {
  const t0 = process.hrtime.bigint();
  const proc = spawn(command, args, { env, stdio: ['ignore', 'pipe', 'pipe'] });
  let out = '';
  let err = '';
  proc.stderr.on('data', (d) => (err += d));
  const exited = new Promise((resolve) =>
    proc.on('exit', (code, signal) => resolve({ code, signal })),
  );
  // Resolves with the match of the first output line matching `pattern`, or null after
  // `waitMs`.
  const reported = (pattern, waitMs) =>
    new Promise((resolve, reject) => {
      const timer = setTimeout(() => resolve(null), waitMs);
      const look = () => {
        const m = pattern.exec(out);
        if (m) {
          clearTimeout(timer);
          resolve(m);
        }
      };
      proc.stdout.on('data', look);
      proc.on('error', (e) => reject(e));
      exited.then((s) => reject(new Error(`exited before ${pattern}: ${JSON.stringify(s)}`)));
    });
  // The monotonic time of the first "<event> <ns>" line, or null after `waitMs`.
  const happened = async (event, waitMs) => {
    const m = await reported(new RegExp(`^${event} (\\d+)$`, 'm'), waitMs);
    return m && BigInt(m[1]);
  };
  proc.stdout.on('data', (d) => (out += d));
  try {
    const painted = happened('painted', paintWaitMs);
    const loaded = idle ? happened('loaded', LOAD_WAIT_MS) : null;
    loaded?.catch(() => {}); // awaited below unless the paint fails first
    const field = typing ? reported(/^field (\d+) (\d+)$/m, LOAD_WAIT_MS) : null;
    field?.catch(() => {});
    const paintedAt = await painted;
    const ms = paintedAt === null ? null : Number(paintedAt - t0) / 1e6;
    if (!idle) return { ms };
    if (ms === null) throw new Error(`no first paint within ${paintWaitMs} ms`);
    if ((await loaded) === null) throw new Error(`no load within ${LOAD_WAIT_MS} ms`);
    const memory = await idleMemory(proc.pid, idle);
    if (!typing) return { ms, ...memory };
    const at = await field;
    if (at === null) throw new Error(`no usage field reported within ${LOAD_WAIT_MS} ms`);
    const position = { x: Number(at[1]), y: Number(at[2]) };
    return { ms, ...memory, keystrokeMs: await keystrokeCpu(proc.pid, env, position, typing) };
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
 * (counted, per contender), warmup (uncounted starts per contender), idle ({ quietMs,
 * maxMs }), typing ({ keys, intervalMs, tailMs, settle: { quietMs, maxMs } }), heldRuns
 * (starts of the program with its network requests held), heldWaitMs (how long such a
 * start may take to paint), display (an X display to use instead of a private Xvfb).
 * Returns { ours, engineDefault, bare: [{ms, bytes, ownBytes, processes, settled,
 * keystrokeMs}] (one per round, in step), held: { runs: [{ms}], accepted } } where
 * engineDefault is the program keeping the engine's default hardware-acceleration policy,
 * a held run's ms is null if it did not paint in time, and accepted counts the
 * connections the silent server held.
 */
export async function measureStartup(
  programs,
  page,
  {
    runs = 10,
    warmup = 1,
    idle = { quietMs: 1000, maxMs: 8000 },
    typing = { keys: 30, intervalMs: 100, tailMs: 3000, settle: { quietMs: 500, maxMs: 4000 } },
    heldRuns = 3,
    heldWaitMs = 10000,
    display: screen = null,
  } = {},
) {
  const root = mkdtempSync(join(tmpdir(), 'tallimore-bench-'));
  let display, silent;
  try {
    display = screen ? { display: screen, stop: async () => {} } : await startXvfb();
    silent = await startSilentServer();
    const prepared = join(root, 'prepared');
    mkdirSync(prepared);
    const pageCopy = join(prepared, 'index.html');
    copyFileSync(page, pageCopy);
    const oursEnv = tempHome(root, 'ours', display.display);
    const contenders = {
      ours: { command: programs.tallimoreBench, args: [], env: oursEnv },
      engineDefault: {
        command: programs.tallimoreBench,
        args: [],
        env: {
          ...tempHome(root, 'engine-default', display.display),
          TALLIMORE_ENGINE_DEFAULT_GPU_POLICY: '1',
        },
      },
      bare: {
        command: programs.bareWindow,
        args: [pageCopy],
        env: tempHome(root, 'bare', display.display),
      },
    };
    const names = Object.keys(contenders);
    const results = { ...Object.fromEntries(names.map((n) => [n, []])), held: { runs: [] } };
    for (let i = 0; i < warmup + runs; i++) {
      // Rotate the order, so that none always follows the same one.
      const order = names.map((_, k) => names[(i + k) % names.length]);
      for (const name of order) {
        const c = contenders[name];
        const start = () => startOnce(c.command, c.args, c.env, { idle, typing });
        // One failed start (a machine busy enough to hold the paint back) is tried again.
        const r = await start().catch(start);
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
