// A second start while the program runs brings the running window forward and leaves,
// so only one engine ever has the profile open and no edited rate is lost. The data
// folder's path is longer than a Unix socket address can hold.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { existsSync, mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, describe, it } from 'node:test';
import * as e2e from './lib.mjs';

describe('second start', () => {
  let other;
  // Registered first, so the other window is gone before the screen.
  after(() => other?.kill());
  const shared = e2e.sharedScreenAndHome({
    base: `long-${'x'.repeat(100)}`,
    setup: ({ home }) => assert.ok(join(home.app, 'webview.sock').length > 108),
  });

  it('brings the running window forward, exits 0, and no rate is lost', async () => {
    const { home } = shared;
    await e2e.withProgram(home, async (app, id) => {
      await e2e.typeElectricityRate(app, home.env, id, '0.2');

      // Another program's window takes the focus.
      other = spawn('xmessage', ['-name', 'other', '-geometry', '+0+0', 'another program'], {
        env: home.env,
        stdio: 'ignore',
      });
      const [otherId] = await e2e.findWindows(home.env, 'other');
      await e2e.tool('xdotool', ['windowfocus', '--sync', String(otherId)], home.env);
      assert.notEqual(await e2e.focusedWindow(home.env), id);

      await e2e.withProgram(
        home,
        async (second) => {
          assert.deepEqual(await second.exit(), { code: 0, signal: null });
          assert.equal(second.stderr, '');
        },
        e2e.startReal,
      );
      await app.waitFor(/^presented$/);
      await e2e.until(
        'the keyboard focus back on the running window',
        async () => (await e2e.focusedWindow(home.env)) === id,
        e2e.WAIT_MS,
      );
      assert.equal(await app.evaluate('return document.hasFocus()'), true);
      assert.deepEqual(await e2e.findWindows(home.env), [id]);
      assert.equal(await app.evaluate(e2e.electricityRate), '0.2');

      await e2e.closeWindow(home.env, id);
      assert.equal((await app.exit()).code, 0);
    });
    await e2e.withProgram(home, async (app, id) => {
      assert.equal(await app.evaluate(e2e.electricityRate), '0.2');
      await e2e.closeWindow(home.env, id);
      assert.equal((await app.exit()).code, 0);
    });
  });

  it('is not fooled by the files a killed program left behind', async () => {
    const { home } = shared;
    await e2e.withProgram(
      home,
      async (killed) => {
        await killed.waitFor(/^loaded /);
        killed.kill();
        await killed.exited;
      },
      e2e.startProbe,
    );
    assert.ok(existsSync(join(home.app, 'webview.sock')), 'expected a stale socket');

    await e2e.withProgram(home, async (app, id) => {
      await e2e.withProgram(
        home,
        async (second) => {
          assert.deepEqual(await second.exit(), { code: 0, signal: null });
        },
        e2e.startReal,
      );
      await app.waitFor(/^presented$/);
      await e2e.closeWindow(home.env, id);
      assert.equal((await app.exit()).code, 0);
    });
  });

  it('says on standard error when the running program does not answer, and opens no window', async () => {
    const { home } = shared;
    // A program that holds the profile's lock but answers no knock (a hung one).
    mkdirSync(home.app, { recursive: true });
    const lock = join(home.app, 'webview.lock');
    // The shell becomes `sleep` and keeps the locked descriptor: killing it frees the lock.
    const script = 'exec 9>"$1" && flock -x 9 && echo locked && exec sleep 60';
    const holder = spawn('sh', ['-c', script, 'sh', lock], { stdio: ['ignore', 'pipe', 'ignore'] });
    try {
      await new Promise((resolve, reject) => {
        holder.stdout.once('data', resolve);
        holder.once('exit', () => reject(new Error('flock ended before it held the lock')));
      });
      await e2e.withProgram(
        home,
        async (second) => {
          assert.deepEqual(await second.exit(), { code: 0, signal: null });
          assert.match(second.stderr, /^Tallimore is already running but did not answer\.$/m);
          assert.ok(!second.lines.some((l) => l.startsWith('profile ')), 'a web view was created');
        },
        e2e.startProbe,
      );
    } finally {
      holder.kill();
    }
  });
});

describe('the knock', () => {
  const shared = e2e.sharedScreenAndHome();

  it('is answered only when it is the exact word', async () => {
    const { home } = shared;
    await e2e.withProgram(home, async (app) => {
      const socket = join(home.app, 'webview.sock');
      for (const [line, answered] of [
        ['presently\n', false],
        ['present-token\n', false],
        ['Present\n', false],
        ['present\n', true],
        ['present token-1\n', true],
      ]) {
        const before = app.count('presented');
        assert.equal(await e2e.knock(socket, line), answered ? 'ok\n' : '', JSON.stringify(line));
        // The program takes knocks in turn: once a later exact one has been answered,
        // this one has been too.
        assert.equal(await e2e.knock(socket, 'present\n'), 'ok\n');
        const expected = before + (answered ? 1 : 0) + 1;
        await e2e.until('the later knock presented', () => app.count('presented') >= expected);
        assert.equal(app.count('presented'), expected, JSON.stringify(line));
      }
    });
  });
});
