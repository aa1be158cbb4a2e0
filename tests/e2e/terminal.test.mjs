// The program among the things a terminal and a desktop session do to it: started under
// nohup it stays open through a hangup; Ctrl+C pressed over and over while it closes still
// ends in a clean close; a same-account peer that connects to its socket and says nothing
// does not hold up a later start's knock.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import net from 'node:net';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import * as e2e from './lib.mjs';

// Whether `pid` ignores `signal` (its bit in /proc's SigIgn mask).
function ignores(pid, signal) {
  const mask = /^SigIgn:\s*([0-9a-f]+)$/m.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))[1];
  return ((BigInt(`0x${mask}`) >> BigInt(signal - 1)) & 1n) === 1n;
}

const SIGHUP = 1;

// `nohup tallimore-probe`, once its page has loaded.
async function startUnderNohup(home) {
  await e2e.untilNoWindow(home.env);
  return e2e.untilLoaded(new e2e.App('nohup', home.env, { args: [e2e.PROBE] }), home);
}

describe('from a terminal and a session', () => {
  let display;
  before(async () => (display = await e2e.startDisplay()));
  after(async () => display?.stop());

  it('started under nohup, keeps a hangup ignored and stays open', async () => {
    const home = e2e.tempHome(display.display);
    try {
      await e2e.withProgram(
        home,
        async (app, id) => {
          const [program] = e2e.children(app.proc.pid, 'tallimore-probe');
          for (const pid of [app.proc.pid, program])
            assert.ok(ignores(pid, SIGHUP), `process ${pid} no longer ignores SIGHUP`);
          process.kill(app.proc.pid, 'SIGHUP');
          process.kill(program, 'SIGHUP');
          // A knock answered after the hangups: the window's loop has run past them.
          assert.equal(await e2e.knock(join(home.app, 'webview.sock'), 'present\n'), 'ok\n');
          assert.deepEqual(await e2e.findWindows(home.env), [id]);
          assert.equal(app.status, undefined);
          await e2e.closeWindow(home.env, id);
          assert.deepEqual(await app.exit(), { code: 0, signal: null });
        },
        startUnderNohup,
      );
    } finally {
      await home.remove();
    }
  });

  it('ends in a clean close however often Ctrl+C is pressed while it closes', async () => {
    const home = e2e.tempHome(display.display);
    try {
      await e2e.withProgram(
        home,
        async (app) => {
          // The terminal sends each Ctrl+C to its foreground process group.
          const press = setInterval(() => {
            try {
              process.kill(-app.proc.pid, 'SIGINT');
            } catch {
              // the group has gone
            }
          }, 5);
          try {
            assert.deepEqual(await app.exit(), { code: 0, signal: null });
          } finally {
            clearInterval(press);
          }
        },
        (h) => e2e.startLoaded(h, { detached: true }),
      );
    } finally {
      await home.remove();
    }
  });

  it('answers a knock at once while silent peers hold connections open', async () => {
    const home = e2e.tempHome(display.display);
    const silent = [];
    try {
      await e2e.withProgram(home, async (app) => {
        const socketPath = join(home.app, 'webview.sock');
        // Each silent peer once held the window for half a second, one after the other.
        for (let i = 0; i < 4; i++)
          silent.push(
            await new Promise((resolve, reject) => {
              const s = net.connect(socketPath, () => resolve(s));
              s.on('error', reject);
            }),
          );
        const started = Date.now();
        assert.equal(await e2e.knock(socketPath, 'present\n'), 'ok\n');
        const took = Date.now() - started;
        assert.ok(took < 1000, `the knock took ${took} ms`);
        await app.waitFor(/^presented$/);
      });
    } finally {
      for (const s of silent) s.destroy();
      await home.remove();
    }
  });
});
