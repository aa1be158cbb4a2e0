// Shared helpers of the end-to-end tests: a private X display, a temporary home, the
// program under test with its probe channel, and the X tools that look at its windows.
import { execFile, spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { processTree, untilGone } from '../support/proc.mjs';
import { startXvfb } from '../support/xvfb.mjs';

const run = promisify(execFile);

export const BIN = process.env.TALLIMORE_BIN;
export const PROBE = process.env.TALLIMORE_PROBE;
export const XWIN = process.env.TALLIMORE_XWIN;
export const FAKE_PORTAL = process.env.TALLIMORE_FAKE_PORTAL;
export const DRAG_SOURCE = process.env.TALLIMORE_DRAG_SOURCE;
export const SCREEN = { width: 1280, height: 1024 };
export const TITLE = process.env.TALLIMORE_APP_NAME;
export const APP_ID = process.env.TALLIMORE_APP_ID;
const WAIT_MS = 20000;

if (!BIN || !PROBE || !XWIN)
  throw new Error('run under ctest: TALLIMORE_BIN, TALLIMORE_PROBE and TALLIMORE_XWIN must be set');

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// A private Xvfb display of SCREEN's size.
export function startDisplay() {
  return startXvfb(SCREEN);
}

// Reads the first line a child writes to `stream`.
function firstLine(child, stream, what) {
  return new Promise((resolve, reject) => {
    let text = '';
    const timer = setTimeout(() => reject(new Error(`${what} did not start`)), WAIT_MS);
    stream.on('data', (d) => {
      text += d;
      if (text.includes('\n')) {
        clearTimeout(timer);
        resolve(text.slice(0, text.indexOf('\n')));
      }
    });
    child.on('exit', (code) => reject(new Error(`${what} exited (${code})`)));
  });
}

// A private session bus with a stand-in settings portal that reports `colorScheme`
// (0 no preference, 1 dark, 2 light). Returns the bus address and a stop function.
// The bus activates no services, so nothing else of the desktop joins in.
const BUS_CONFIG = `<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=${tmpdir()}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
`;

export async function startPortal(colorScheme) {
  const dir = mkdtempSync(join(tmpdir(), 'tallimore-bus-'));
  const started = [];
  // Ends what has started, the portal before its bus; a start that fails ends it too.
  const stop = async () => {
    for (const p of started.reverse()) {
      if (p.exitCode !== null || p.signalCode !== null) continue;
      const gone = new Promise((r) => p.on('exit', r));
      p.kill('SIGTERM');
      await gone;
    }
    rmSync(dir, { recursive: true, force: true });
  };
  try {
    writeFileSync(join(dir, 'bus.conf'), BUS_CONFIG);
    const bus = spawn(
      'dbus-daemon',
      [`--config-file=${join(dir, 'bus.conf')}`, '--nofork', '--nopidfile', '--print-address=1'],
      { stdio: ['ignore', 'pipe', 'ignore'] },
    );
    started.push(bus);
    const address = await firstLine(bus, bus.stdout, 'dbus-daemon');
    const portal = spawn(FAKE_PORTAL, [String(colorScheme)], {
      env: { ...process.env, DBUS_SESSION_BUS_ADDRESS: address },
      stdio: ['ignore', 'pipe', 'inherit'],
    });
    started.push(portal);
    await firstLine(portal, portal.stdout, 'fake-portal');
    return { address, stop };
  } catch (e) {
    await stop();
    throw e;
  }
}

// A temporary home with its own XDG folders; `base` is where the program keeps its
// files (B), so its app folder is base/Tallimore.
export function tempHome(display, { name = 'home', base: baseName = 'data' } = {}) {
  const root = mkdtempSync(join(tmpdir(), 'tallimore-e2e-'));
  const home = join(root, name);
  const base = join(home, baseName);
  for (const dir of [home, base, join(home, '.config'), join(home, '.cache')])
    mkdirSync(dir, { recursive: true });
  const env = { PATH: process.env.PATH, LANG: 'C.UTF-8', DISPLAY: display, GDK_BACKEND: 'x11' };
  Object.assign(env, {
    HOME: home,
    XDG_DATA_HOME: base,
    XDG_CONFIG_HOME: join(home, '.config'),
    XDG_CACHE_HOME: join(home, '.cache'),
    NO_AT_BRIDGE: '1',
  });
  return {
    root,
    home,
    base,
    app: join(base, 'Tallimore'),
    env,
    // The engine's helper processes may still write their caches for a moment after
    // the program has exited.
    remove: async () => {
      for (let attempt = 0; ; attempt++) {
        try {
          return rmSync(root, { recursive: true, force: true });
        } catch (e) {
          if (attempt >= 25) throw e;
          await sleep(200);
        }
      }
    },
  };
}

// The program under test (or a helper program, with `args`). Output lines are kept;
// waitFor finds them, also ones that arrived earlier. With the probe build, evaluate()
// runs an async function body in the page and answers with its JSON result. Other
// options go to spawn.
export class App {
  constructor(binary, env, { args = [], ...options } = {}) {
    this.lines = [];
    this.stderr = '';
    this.waiters = [];
    this.sent = 0;
    this.proc = spawn(binary, args, { env, stdio: ['pipe', 'pipe', 'pipe'], ...options });
    let partial = '';
    this.proc.stdout.on('data', (d) => {
      partial += d;
      let at;
      while ((at = partial.indexOf('\n')) >= 0) {
        this.lines.push(partial.slice(0, at));
        partial = partial.slice(at + 1);
      }
      this.wake();
    });
    this.proc.stderr.on('data', (d) => (this.stderr += d));
    this.exited = new Promise((resolve) =>
      this.proc.on('exit', (code, signal) => {
        this.status = { code, signal };
        this.wake();
        resolve(this.status);
      }),
    );
  }

  wake() {
    for (const w of [...this.waiters]) w();
  }

  static probe(home, options) {
    return new App(PROBE, home.env, options);
  }

  static real(home, options) {
    return new App(BIN, home.env, options);
  }

  // The first output line matching `pattern` (a RegExp), as its match.
  waitFor(pattern, ms = WAIT_MS) {
    return new Promise((resolve, reject) => {
      const check = () => {
        for (const line of this.lines) {
          const m = pattern.exec(line);
          if (m) return done(() => resolve(m));
        }
        if (this.status)
          return done(() =>
            reject(
              new Error(
                `exited ${JSON.stringify(this.status)} before ${pattern}\n` +
                  `stdout:\n${this.lines.join('\n')}\nstderr:\n${this.stderr}`,
              ),
            ),
          );
      };
      const timer = setTimeout(
        () =>
          done(() =>
            reject(
              new Error(
                `no ${pattern} in ${ms} ms\nstdout:\n${this.lines.join('\n')}\n` +
                  `stderr:\n${this.stderr}`,
              ),
            ),
          ),
        ms,
      );
      const done = (f) => {
        clearTimeout(timer);
        this.waiters = this.waiters.filter((w) => w !== check);
        f();
      };
      this.waiters.push(check);
      check();
    });
  }

  async evaluate(body) {
    if (body.includes('\n')) throw new Error('one line of script at a time');
    const n = ++this.sent;
    this.proc.stdin.write(body + '\n');
    const m = await this.waitFor(new RegExp(`^(result|error) ${n} (.*)$`));
    if (m[1] === 'error') throw new Error(`script failed: ${m[2]}`);
    return JSON.parse(m[2]);
  }

  // Resolves with the exit status, or rejects when the program is still running after
  // `ms` (and then kills it, so no test leaves it behind).
  async exit(ms = WAIT_MS) {
    let timer;
    const late = new Promise((r) => (timer = setTimeout(() => r('timeout'), ms)));
    const outcome = await Promise.race([this.exited, late]);
    clearTimeout(timer);
    if (outcome === 'timeout') {
      this.kill();
      throw new Error(`still running after ${ms} ms\nstderr:\n${this.stderr}`);
    }
    return this.status;
  }

  // Kills the program at once, with every process it started: the program proper runs
  // in a child of the started process, in a session of its own. `exited` then waits for
  // all of them, so that the program's window is gone too when it resolves.
  kill() {
    if (this.status) return;
    const pids = [...descendants(this.proc.pid), this.proc.pid];
    for (const pid of pids) {
      try {
        process.kill(pid, 'SIGKILL');
      } catch {
        // gone meanwhile
      }
    }
    this.exited = this.exited.then(async (status) => {
      await untilGone(pids);
      return status;
    });
  }
}

// The same fingerprint as the probe's "page" line (FNV-1a, 64 bits, hex).
export function fingerprint(bytes) {
  let h = 0xcbf29ce484222325n;
  for (const b of bytes) h = ((h ^ BigInt(b)) * 0x100000001b3n) & 0xffffffffffffffffn;
  return h.toString(16).padStart(16, '0');
}

export async function tool(cmd, args, env, opts = {}) {
  const { stdout } = await run(cmd, args, {
    env,
    timeout: WAIT_MS,
    maxBuffer: 64 << 20,
    ...opts,
  });
  return stdout;
}

// Visible windows named exactly `title` (the id of each), waiting until there is one.
// xdotool gives up with BadWindow when some other window vanishes while it searches;
// that is no answer, so it asks again.
export async function findWindows(env, title = TITLE) {
  const deadline = Date.now() + WAIT_MS;
  for (;;) {
    try {
      const out = await tool(
        'xdotool',
        ['search', '--sync', '--onlyvisible', '--name', `^${title}$`],
        env,
      );
      return out.split('\n').filter(Boolean).map(Number);
    } catch (e) {
      if (!/BadWindow/.test(e.stderr ?? '') || Date.now() > deadline) throw e;
      await sleep(50);
    }
  }
}

// Waits (at most WAIT_MS) until no visible window is named `title`. The X server takes
// down a killed program's window only once it notices the connection has gone, so an
// earlier program's window can outlive its process for a moment.
export async function untilNoWindow(env, title = TITLE) {
  const deadline = Date.now() + WAIT_MS;
  while (Date.now() < deadline) {
    try {
      await tool('xdotool', ['search', '--onlyvisible', '--name', `^${title}$`], env);
    } catch (e) {
      if (e.code === 1 && !e.stderr) return; // no such window
    }
    await sleep(50);
  }
}

export async function geometry(env, id) {
  const out = await tool('xwininfo', ['-id', String(id)], env);
  const field = (name) => Number(new RegExp(`${name}:\\s+(-?\\d+)`).exec(out)[1]);
  return {
    x: field('Absolute upper-left X'),
    y: field('Absolute upper-left Y'),
    width: field('Width'),
    height: field('Height'),
  };
}

export async function property(env, id, name) {
  return tool('xprop', ['-id', String(id), name], env);
}

// The viewable top-level windows: [{id, x, y, width, height, overrideRedirect}].
export async function viewable(env) {
  const out = await tool(XWIN, ['viewable'], env);
  return out
    .split('\n')
    .filter(Boolean)
    .map((l) => {
      const [id, x, y, width, height, o] = l.split(' ').map(Number);
      return { id, x, y, width, height, overrideRedirect: o === 1 };
    });
}

// Closes the window as the user's "close" would (WM_DELETE_WINDOW).
export async function closeWindow(env, id) {
  await tool(XWIN, ['close', String(id)], env);
}

// Screen coordinates of the centre of the element that `selector` finds, after
// scrolling it into view.
export async function centreOf(app, env, windowId, selector) {
  const r = await app.evaluate(
    `const e = document.querySelector(${JSON.stringify(selector)}); e.scrollIntoView({block: 'center'}); ` +
      `const b = e.getBoundingClientRect(); return [b.left + b.width / 2, b.top + b.height / 2];`,
  );
  const g = await geometry(env, windowId);
  return [Math.round(g.x + r[0]), Math.round(g.y + r[1])];
}

export async function click(env, [x, y], button = 1) {
  await tool(
    'xdotool',
    ['mousemove', '--sync', String(x), String(y), 'click', String(button)],
    env,
  );
}

// Types into the focused field of the window: selects what is there and replaces it.
export async function replaceText(env, text) {
  await tool('xdotool', ['key', '--clearmodifiers', 'ctrl+a'], env);
  await tool('xdotool', ['type', '--delay', '20', text], env);
}

// Starts the probe build on `home`, waits for its window and the loaded page. A start
// that fails leaves nothing running.
export async function startLoaded(home, options) {
  await untilNoWindow(home.env);
  const app = App.probe(home, options);
  try {
    const ids = await findWindows(home.env);
    if (ids.length !== 1) throw new Error(`expected one window "${TITLE}", found ${ids.length}`);
    await app.waitFor(/^loaded /);
    return { app, id: ids[0] };
  } catch (e) {
    app.kill();
    throw e;
  }
}

// Start functions for withProgram that do not wait for anything.
export const startProbe = (home) => ({ app: App.probe(home) });
export const startReal = (home) => ({ app: App.real(home) });

// Starts the program on `home` with `start` (by default the probe build, once its
// window has loaded the page) and hands it to `body(app, id)`. However `body` ends,
// the program is ended and awaited.
export async function withProgram(home, body, start = startLoaded) {
  const { app, id } = await start(home);
  try {
    return await body(app, id);
  } finally {
    app.kill();
    await app.exited;
  }
}

// Ends what a test file kept across its tests: the program (awaited), then its screen
// and its home folder. Any of them may be missing when a start failed.
export async function endShared({ app, display, home }) {
  app?.kill();
  await app?.exited;
  await display?.stop();
  await home?.remove();
}

export const ELEC = '#rates input[data-k="elec"]';
export const electricityRate = `return document.querySelector('${ELEC}').value`;

// Opens the rates section and types `value` into the electricity rate, as a user would.
export async function typeElectricityRate(app, env, id, value) {
  await click(env, await centreOf(app, env, id, 'details.card > summary'));
  await click(env, await centreOf(app, env, id, ELEC));
  await replaceText(env, value);
  const deadline = Date.now() + 5000;
  while ((await app.evaluate(electricityRate)) !== value) {
    if (Date.now() > deadline) throw new Error(`typed rate ${value} did not arrive`);
    await sleep(50);
  }
}

// Process ids of every live descendant of `pid`.
const descendants = (pid) => processTree(pid).slice(1);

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
