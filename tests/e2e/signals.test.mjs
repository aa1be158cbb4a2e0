// Ctrl+C in the terminal, the terminal closing, or a signal to the program's whole
// process group closes it the way the close button does: an edit made just before is
// kept, although the group also held the engine's processes once.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import * as e2e from './lib.mjs';

describe('a signal to the whole process group', () => {
  let display;
  before(async () => (display = await e2e.startDisplay()));
  after(async () => display?.stop());

  for (const signal of ['SIGINT', 'SIGTERM', 'SIGHUP']) {
    it(`${signal} closes the program and keeps the rate edited just before`, async () => {
      const home = e2e.tempHome(display.display);
      try {
        // A process group of its own, as a shell gives a job it starts.
        await e2e.withProgram(
          home,
          async (app, id) => {
            await e2e.typeElectricityRate(app, home.env, id, '0.29');
            // The page has stored the edit; only the engine's writing it out is left.
            await e2e.until("the edit in the page's storage", async () =>
              /"elec":0\.29\b/.test(await app.evaluate(e2e.storedRates)),
            );
            process.kill(-app.proc.pid, signal);
            assert.deepEqual(await app.exit(), { code: 0, signal: null });
          },
          (h) => e2e.startLoaded(h, { detached: true }),
        );
        await e2e.withProgram(home, async (app, id) => {
          assert.equal(await app.evaluate(e2e.electricityRate), '0.29');
          await e2e.closeWindow(home.env, id);
          assert.equal((await app.exit()).code, 0);
        });
      } finally {
        await home.remove();
      }
    });
  }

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
