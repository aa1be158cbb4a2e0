// The program killed outright: the started process ends the way the program did. (A
// SIGINT, SIGTERM or SIGHUP to the whole process group, as Ctrl+C in the terminal or the
// terminal closing sends, closes it as the close button does: closing.test.mjs.)
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import * as e2e from './lib.mjs';

describe('a kill', () => {
  let display;
  before(async () => (display = await e2e.startDisplay()));
  after(async () => display?.stop());

  it('ends the way the program itself ended when it is killed', async () => {
    const home = e2e.tempHome(display.display);
    try {
      await e2e.withProgram(home, async (app) => {
        // The started process only stands in for the program, which runs in its child.
        const [program] = e2e.children(app.proc.pid, 'tallimore-probe');
        process.kill(program, 'SIGKILL');
        assert.deepEqual(await app.exit(), { code: null, signal: 'SIGKILL' });
      });
    } finally {
      await home.remove();
    }
  });
});
