// The program under test, started as a child process: its output lines, its exit, and
// with the probe build a channel that runs script in its page.
import { spawn } from 'node:child_process';
import net from 'node:net';
import { describeTree, descendants, untilGone } from './proc.mjs';
import { WAIT_MS } from './until.mjs';

export const BIN = process.env.TALLIMORE_BIN;
export const PROBE = process.env.TALLIMORE_PROBE;
export const TITLE = process.env.TALLIMORE_APP_NAME;
export const APP_ID = process.env.TALLIMORE_APP_ID;

// Writes `line` to the running program's socket and resolves with everything it answers
// before it hangs up: "ok" to exactly "present" or "present <token>", nothing to any other.
export function knock(socketPath, line) {
  return new Promise((resolve, reject) => {
    let reply = '';
    const socket = net.connect(socketPath, () => socket.write(line));
    socket.on('data', (d) => (reply += d));
    socket.on('end', () => resolve(reply));
    socket.on('error', reject);
  });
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

  // How many output lines so far start with `prefix`.
  count(prefix) {
    return this.lines.filter((l) => l.startsWith(prefix)).length;
  }

  // What a failure message shows of the program's output.
  get output() {
    return `stdout:\n${this.lines.join('\n')}\nstderr:\n${this.stderr}`;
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
              new Error(`exited ${JSON.stringify(this.status)} before ${pattern}\n${this.output}`),
            ),
          );
      };
      const timer = setTimeout(() => {
        const tree = describeTree(this.proc.pid);
        done(() =>
          reject(new Error(`no ${pattern} in ${ms} ms, running as:\n${tree}\n${this.output}`)),
        );
      }, ms);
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
