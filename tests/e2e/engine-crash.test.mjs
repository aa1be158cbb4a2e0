// The page's engine process dying: once, the page is loaded again; twice within a few
// seconds, the user is told and the program closes cleanly instead of showing a blank
// window.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { until } from '../support/until.mjs';
import * as e2e from './lib.mjs';

// Kills the page's engine process (SIGKILL: it handles SIGSEGV itself) and gives back its
// process id.
async function killPageProcess(app, before) {
  const pid = await until('a page process', () =>
    e2e.children(app.proc.pid, 'WebKitWebProcess').find((p) => p !== before),
  );
  process.kill(pid, 'SIGKILL');
  return pid;
}

describe('the page process dying', () => {
  const shared = e2e.sharedScreenAndHome();

  it('reloads the page once, and on a second death soon after says so and closes', () => {
    const { home } = shared;
    return e2e.withProgram(home, async (app, id) => {
      const loads = () => app.lines.filter((l) => l.startsWith('loaded ')).length;
      const first = await killPageProcess(app);
      await until('the page loaded again', () => loads() === 2);
      await killPageProcess(app, first);
      const text = JSON.parse((await app.waitFor(/^message (.*)$/))[1]);
      assert.equal(text, `${e2e.TITLE} has to close: its page stopped working twice in a row.`);
      const dialog = await until('the message window', async () =>
        (await e2e.findWindows(home.env)).find((w) => w !== id),
      );
      await e2e.closeWindow(home.env, dialog);
      assert.deepEqual(await app.exit(), { code: 0, signal: null });
    });
  });
});
