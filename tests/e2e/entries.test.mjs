// The last entries survive closing the window and starting again: the next start shows
// the invoice sample as always, and "Restore last entries" / "Start next period" (undone
// by Ctrl+Z) work from what was kept, with the stored rates left as they were.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import * as e2e from './lib.mjs';

const IDS = ['startE', 'endE', 'startG', 'endG', 'elec', 'elec-prev', 'elec-cur', 'cw'];
const readBack =
  `return [${JSON.stringify(IDS)}.map((id) => document.getElementById(id).value), ` +
  "document.getElementById('m-elec').classList.contains('reading-mode'), " +
  "!document.getElementById('entryActions').hidden, " +
  "[...document.querySelectorAll('.person input[type=text]')].map((f) => f.value), " +
  "localStorage.getItem('ostrelle-rates'), document.getElementById('total').textContent]";

// Last quarter as entered: electricity by readings, cold water typed, a flatmate.
const enter =
  "const set = (id, v) => { const f = document.getElementById(id); f.value = v; f.dispatchEvent(new Event('input', { bubbles: true })); }; " +
  'document.querySelector(\'.toggle[data-m="elec"]\').click(); ' +
  "set('startE', '2026-10-28'); set('endE', '2027-01-27'); set('startG', '2026-10-26'); set('endG', '2027-01-25'); " +
  "set('elec-prev', '87047'); set('elec-cur', '87687'); set('cw', '9100'); " +
  "document.getElementById('addPerson').click(); set(document.querySelector('.person input[type=text]').id, 'Alex'); " +
  'return true';

const SAMPLE = [
  ['2026-09-25', '2026-10-28', '2026-09-24', '2026-10-26', '203', '86844', '87047', '3650'],
  false,
];
const ENTERED = [
  ['2026-10-28', '2027-01-27', '2026-10-26', '2027-01-25', '640', '87047', '87687', '9100'],
  true,
];
const NEXT = [['2027-01-27', '2027-04-28', '2027-01-25', '2027-04-26', '0', '87687', '', ''], true];

async function clickOn(app, env, id, selector) {
  await e2e.click(env, await e2e.centreOf(app, env, id, selector));
}

// Waits until the page shows `want` (fields and reading mode) and gives all it shows; a
// failure names the difference.
function until(app, want, what) {
  return e2e.untilAnswer(app, `the page's fields (${what})`, readBack, (shown) => {
    assert.deepEqual(shown.slice(0, 2), want, what);
    return true;
  });
}

describe('entries across a restart', () => {
  const shared = e2e.sharedScreenAndHome();

  it('come back through Restore and Start next period, never by themselves', async () => {
    const { home } = shared;
    const rates = await e2e.withProgram(home, async (app, id) => {
      const first = await app.evaluate(readBack);
      assert.deepEqual(first.slice(0, 3), [...SAMPLE, false], 'nothing kept yet');
      await e2e.typeElectricityRate(app, home.env, id, '0.2');
      assert.equal(await app.evaluate(enter), true);
      const entered = await until(app, ENTERED, 'entered');
      // Closed right after the edits: nothing may be lost on the way out.
      await e2e.closeWindow(home.env, id);
      assert.equal((await app.exit()).code, 0);
      return entered[4];
    });
    assert.match(rates, /^\{"elec":0\.2,/);

    await e2e.withProgram(home, async (app, id) => {
      const start = await app.evaluate(readBack);
      assert.deepEqual(
        start.slice(0, 5),
        [...SAMPLE, true, [], rates],
        'the sample, actions offered',
      );
      assert.notEqual(start[5], '$110.26', 'the edited rate is in force');

      await clickOn(app, home.env, id, '#restoreEntries');
      const restored = await until(app, ENTERED, 'restored');
      assert.deepEqual(restored[3], ['Alex']);

      await clickOn(app, home.env, id, '#nextPeriod');
      const next = await until(app, NEXT, 'next period');
      assert.deepEqual(next[3], ['Alex']);

      await e2e.tool('xdotool', ['key', '--clearmodifiers', 'ctrl+z'], home.env);
      const undone = await until(app, ENTERED, 'Ctrl+Z');
      assert.equal(undone[4], rates, 'the stored rates are left alone');
      await e2e.closeWindow(home.env, id);
      assert.equal((await app.exit()).code, 0);
    });
  });
});

// What was typed in Electricity, the rate and the stored entries' text, for the starts below.
const elecBack =
  "return [document.getElementById('elec').value, document.querySelector('#rates input[data-k=\"elec\"]').value, localStorage.getItem('ostrelle-entries')]";

// Types into the usage field `selector` key by key and waits until the page has stored it.
async function typeUsage(app, env, id, selector, text) {
  await clickOn(app, env, id, selector);
  await e2e.replaceText(env, text);
  await e2e.untilAnswer(
    app,
    `${text} stored`,
    elecBack,
    ([, , kept]) => JSON.parse(kept ?? '{}').fields?.elec === text,
  );
}

// One start: `body` runs, then the window is closed as a user closes it.
function start(home, body) {
  return e2e.withProgram(home, async (app, id) => {
    const result = await body(app, id);
    await e2e.closeWindow(home.env, id);
    assert.equal((await app.exit()).code, 0);
    return result;
  });
}

// The electricity usage that "Restore last entries" brings back at a start.
const restoredElec = (home) =>
  start(home, async (app, id) => {
    await clickOn(app, home.env, id, '#restoreEntries');
    const [elec] = await e2e.untilAnswer(
      app,
      'the restored entries',
      elecBack,
      ([v]) => v !== '203',
    );
    return elec;
  });

describe('undoing Restore and Start next period across restarts', () => {
  const shared = e2e.sharedScreenAndHome();

  it('an undone restore or next period leaves the last entries kept, never the sample', async () => {
    const { home } = shared;
    await start(home, (app, id) => typeUsage(app, home.env, id, '#elec', '4321'));
    // Restore, then Ctrl+Z; Start next period, then one more click: the sample is shown again.
    const UNDOS = [
      [
        '#restoreEntries',
        (app, id) => e2e.tool('xdotool', ['key', '--clearmodifiers', 'ctrl+z'], home.env),
      ],
      ['#nextPeriod', (app, id) => clickOn(app, home.env, id, '#nextPeriod')],
    ];
    for (const [action, undo] of UNDOS) {
      await start(home, async (app, id) => {
        await clickOn(app, home.env, id, action);
        await e2e.untilAnswer(app, `${action} done`, elecBack, ([v]) => v !== '203');
        await undo(app, id);
        await e2e.untilAnswer(app, `${action} undone`, elecBack, ([v]) => v === '203');
      });
      assert.equal(await restoredElec(home), '4321', action);
    }
  });
});

describe('the storage process ending right after an edit', () => {
  const shared = e2e.sharedScreenAndHome();

  // The engine's storage (network) process is killed at once after the page took an edit;
  // later edits go to the other key only, and the window is closed as a user closes it.
  it('the edit is written again on the way out and kept for the next start', async () => {
    const { home } = shared;
    await start(home, async (app, id) => {
      const network = await e2e.until(
        'the storage process',
        () => e2e.children(app.proc.pid, 'WebKitNetworkProcess')[0],
      );
      await clickOn(app, home.env, id, '#elec');
      await e2e.replaceText(home.env, '4321');
      await e2e.untilAnswer(app, 'the typed usage', elecBack, ([v]) => v === '4321');
      process.kill(network, 'SIGKILL');
      // The engine starts its storage process again at the next access; on a busy machine
      // keys sent while it does so may not reach the field, so the rate is typed again
      // until the field shows it.
      await clickOn(app, home.env, id, 'details.card > summary');
      await e2e.until('the rate 0.2 typed after the storage process ended', async () => {
        await clickOn(app, home.env, id, e2e.ELEC);
        await e2e.replaceText(home.env, '0.2');
        return e2e.until(
          'the typed rate in the field',
          async () => (await app.evaluate(e2e.electricityRate)) === '0.2',
          10000,
        );
      });
    });
    assert.equal(await restoredElec(home), '4321');
    const rates = await start(home, (app) => app.evaluate(e2e.storedRates));
    assert.match(rates, /^\{"elec":0\.2,/);
  });
});
