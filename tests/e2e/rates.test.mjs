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

  it('loads the page again, with the rates and the entries it had stored, not the sample', async () => {
    const { home } = shared;
    await e2e.withProgram(home, async (app, id) => {
      await e2e.click(home.env, await e2e.centreOf(app, home.env, id, '#elec'));
      await e2e.replaceText(home.env, '4321');
      // Every key in before the pointer moves on: the engine may pass a click before a key.
      await e2e.untilPage(
        app,
        'the typed usage',
        "return document.getElementById('elec').value",
        '4321',
      );
      await e2e.typeElectricityRate(app, home.env, id, '0.25');
      await e2e.untilPage(
        app,
        'the usage stored',
        "return JSON.parse(localStorage.getItem('ostrelle-entries')).fields.elec",
        '4321',
      );
      const edited = await app.evaluate(readBack);
      // SIGKILL: the engine's JavaScript runtime handles SIGSEGV itself.
      const engines = e2e.children(app.proc.pid, 'WebKitWebProcess');
      assert.equal(engines.length, 1);
      const loads = app.count('loaded ');
      process.kill(engines[0], 'SIGKILL');
      await e2e.until('the page loaded again', () => app.count('loaded ') > loads, e2e.WAIT_MS);
      assert.deepEqual(await app.evaluate(readBack), edited);
      assert.equal(await app.evaluate("return document.getElementById('elec').value"), '4321');
      await e2e.closeWindow(home.env, id);
      assert.equal((await app.exit()).code, 0);
    });
  });
});

describe('a rate typed key by key', () => {
  const shared = e2e.sharedScreenAndHome();

  // From 0.2, texts the engine cannot read whole, typed key by key: no prefix typed on the
  // way (the 0 of "0,27", the 1e30 of "1e309") is kept for the next start.
  it('a text the engine cannot read leaves the rate it had kept across a restart', async () => {
    const { home } = shared;
    await e2e.withProgram(home, async (app, id) => {
      await e2e.typeElectricityRate(app, home.env, id, '0.2');
      // The edit that starts from 0.2 begins as the field takes the focus again.
      await e2e.tool('xdotool', ['key', '--clearmodifiers', 'Tab'], home.env);
      await e2e.click(home.env, await e2e.centreOf(app, home.env, id, e2e.ELEC));
      // The keys the field has taken, counted by the page's own "beforeinput".
      await app.evaluate(
        "document.addEventListener('beforeinput', () => window.keysIn++, true); return true",
      );
      for (const text of ['0,27', '0x10', '1e', '1e309']) {
        await app.evaluate('window.keysIn = 0; return true');
        await e2e.replaceText(home.env, text);
        await e2e.untilPage(app, `${text} typed`, 'return window.keysIn', text.length);
        await e2e.untilRatesWritten(app);
        const kept = JSON.parse(await app.evaluate(e2e.storedRates)).elec;
        assert.equal(kept, 0.2, text);
      }
      await e2e.closeWindow(home.env, id);
      assert.equal((await app.exit()).code, 0);
    });
    await e2e.withProgram(home, async (app, id) => {
      assert.equal(await app.evaluate(e2e.electricityRate), '0.2');
      await e2e.closeWindow(home.env, id);
      assert.equal((await app.exit()).code, 0);
    });
  });
});
