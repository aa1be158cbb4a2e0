// A copied breakdown outlives the program: when it closes, it hands the clipboard to the
// desktop's clipboard manager (a stand-in here), from which it can still be pasted.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { until } from '../support/until.mjs';
import * as e2e from './lib.mjs';

describe('the clipboard at the end', () => {
  // The stand-in manager is the program kept here, so it is ended before the screen.
  const shared = e2e.sharedScreenAndHome({
    setup: (s) => {
      s.app = new e2e.App(process.env.TALLIMORE_CLIPBOARD_MANAGER, s.home.env);
      return s.app.waitFor(/^ready$/);
    },
  });

  it('is handed to the clipboard manager, and the breakdown can be pasted after the close', async () => {
    const { app: manager, home } = shared;
    await e2e.withProgram(home, async (app, id) => {
      await e2e.click(home.env, await e2e.centreOf(app, home.env, id, '#copy'));
      const copied = await until('the breakdown on the clipboard', async () => {
        const text = await app.evaluate('return breakdownNow()');
        return text &&
          (await e2e.tool('xclip', ['-o', '-selection', 'clipboard'], home.env)) === text
          ? text
          : null;
      });
      await e2e.closeWindow(home.env, id);
      assert.deepEqual(await app.exit(), { code: 0, signal: null });
      await manager.waitFor(/^saved$/);
      assert.equal(await e2e.tool('xclip', ['-o', '-selection', 'clipboard'], home.env), copied);
    });
  });
});
