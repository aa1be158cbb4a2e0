// A rate edited in the window survives closing and starting again; the page file is
// rewritten at every start while the profile is left alone.
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, it } from 'node:test';
import * as e2e from './lib.mjs';

const readBack =
  `const f = document.querySelector('${e2e.ELEC}'); ` +
  "return [f.value, document.getElementById('total').textContent]";

describe('edited rates', () => {
  const shared = e2e.sharedScreenAndHome();

  it('come back after the window is closed and the program started again', async () => {
    const { home } = shared;
    const edited = await e2e.withProgram(home, async (app, id) => {
      assert.deepEqual(await app.evaluate(readBack), ['0.165', '$110.26']);
      await e2e.typeElectricityRate(app, home.env, id, '0.2');
      const shown = await app.evaluate(readBack);
      assert.notEqual(shown[1], '$110.26');
      // Closed right after the edit: nothing may be lost on the way out.
      await e2e.closeWindow(home.env, id);
      assert.equal((await app.exit()).code, 0);
      return shown;
    });

    const page = join(home.app, 'app', 'index.html');
    const shipped = readFileSync(page);
    writeFileSync(page, '<!doctype html><title>changed</title>');

    await e2e.withProgram(home, async (app, id) => {
      assert.deepEqual(await app.evaluate(readBack), edited);
      assert.ok(readFileSync(page).equals(shipped), 'page file not rewritten at start');
      await e2e.closeWindow(home.env, id);
      assert.equal((await app.exit()).code, 0);
    });
  });
});

describe('the page engine dying', () => {
  const shared = e2e.sharedScreenAndHome();

  it('loads the page again, with the rates it had stored', async () => {
    const { home } = shared;
    await e2e.withProgram(home, async (app, id) => {
      await e2e.typeElectricityRate(app, home.env, id, '0.25');
      const edited = await app.evaluate(readBack);
      // SIGKILL: the engine's JavaScript runtime handles SIGSEGV itself.
      const engines = e2e.children(app.proc.pid, 'WebKitWebProcess');
      assert.equal(engines.length, 1);
      const loads = app.count('loaded ');
      process.kill(engines[0], 'SIGKILL');
      await e2e.until('the page loaded again', () => app.count('loaded ') > loads, e2e.WAIT_MS);
      assert.deepEqual(await app.evaluate(readBack), edited);
      await e2e.closeWindow(home.env, id);
      assert.equal((await app.exit()).code, 0);
    });
  });
});
