// Every way of closing goes through the engine, so an edit typed just before the close
// is stored; and a close asked for while the print dialog is open still closes.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { until } from '../support/until.mjs';
import * as e2e from './lib.mjs';

// Opens the rates and selects the electricity rate's text, ready to be typed over.
async function selectRate(app, env, id) {
  await e2e.click(env, await e2e.centreOf(app, env, id, 'details.card > summary'));
  await e2e.click(env, await e2e.centreOf(app, env, id, e2e.ELEC));
  await e2e.tool('xdotool', ['key', '--clearmodifiers', 'ctrl+a'], env);
}

// Each close follows the typing of this rate at once. A key or the close button comes
// through the X connection after the keys; a signal to the program's whole process group
// (Ctrl+C in a terminal, the terminal closing) comes beside it, so it is sent once the
// page has the edit and only the engine's writing it out is left.
const TYPED = '0.517';
const signalClose = (signal) => async (env, app) => {
  await e2e.tool('xdotool', ['type', TYPED], env);
  await e2e.untilPage(app, `the typed rate ${TYPED} in the field`, e2e.electricityRate, TYPED);
  process.kill(-app.proc.pid, signal);
};
const keyClose = (key) => async (env) => {
  await e2e.tool('xdotool', ['type', TYPED], env);
  await e2e.tool('xdotool', ['key', '--clearmodifiers', key], env);
};

const closes = [
  { name: 'Ctrl+Q', close: keyClose('ctrl+q') },
  { name: 'Ctrl+W', close: keyClose('ctrl+w') },
  {
    name: 'the close button',
    close: async (env, app, id) => {
      await e2e.tool('xdotool', ['type', TYPED], env);
      await e2e.closeWindow(env, id);
    },
  },
  { name: 'SIGTERM', close: signalClose('SIGTERM') },
  { name: 'SIGINT', close: signalClose('SIGINT') },
  { name: 'SIGHUP', close: signalClose('SIGHUP') },
];

// A process group of its own, as a shell gives a job it starts.
const startDetached = (h) => e2e.startLoaded(h, { detached: true });

async function storedRate(home) {
  return e2e.withProgram(home, async (app, id) => {
    const rate = await app.evaluate(e2e.electricityRate);
    await e2e.closeWindow(home.env, id);
    await app.exit();
    return rate;
  });
}

describe('the last edit before a close', () => {
  // A screen for each case: one case's trouble stays its own.
  for (const { name, close } of closes) {
    it(`is kept when ${name} follows the keys at once`, async () => {
      const display = await e2e.startDisplay();
      const home = e2e.tempHome(display.display);
      try {
        await e2e.withProgram(
          home,
          async (app, id) => {
            await selectRate(app, home.env, id);
            await close(home.env, app, id);
            assert.deepEqual(await app.exit(), { code: 0, signal: null });
          },
          startDetached,
        );
        assert.equal(await storedRate(home), TYPED);
      } finally {
        await display.stop();
        await home.remove();
      }
    });
  }
});

describe('a close while the print dialog is open', () => {
  let display;
  before(async () => (display = await e2e.startDisplay()));
  after(async () => display?.stop());

  const requests = [
    { name: 'SIGTERM', ask: (env, app) => process.kill(-app.proc.pid, 'SIGTERM') },
    { name: "the window manager's close", ask: (env, app, id) => e2e.closeWindow(env, id) },
  ];
  for (const { name, ask } of requests) {
    it(`${name} ends the dialog and closes, keeping the edit`, async () => {
      const home = e2e.tempHome(display.display);
      try {
        await e2e.withProgram(
          home,
          async (app, id) => {
            await e2e.typeElectricityRate(app, home.env, id, '0.31');
            await e2e.tool('xdotool', ['key', '--clearmodifiers', 'ctrl+p'], home.env);
            await e2e.findWindows(home.env, 'Print');
            await ask(home.env, app, id);
            assert.deepEqual(await app.exit(), { code: 0, signal: null });
          },
          startDetached,
        );
        await until('the print dialog to be gone', async () => {
          try {
            await e2e.tool('xdotool', ['search', '--onlyvisible', '--name', '^Print$'], home.env);
            return false;
          } catch {
            return true;
          }
        });
        assert.equal(await storedRate(home), '0.31');
      } finally {
        await home.remove();
      }
    });
  }
});
