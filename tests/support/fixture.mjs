// The program fixture: a test's program is started one way or another, handed to the
// test, and ended and awaited however the test ends; and the screen and home a describe's
// tests share.
import { after, before } from 'node:test';
import { tempHome } from './home.mjs';
import { describeTree } from './proc.mjs';
import { App, TITLE } from './program.mjs';
import { findWindows, startDisplay, untilNoWindow } from './x.mjs';

// Starts the probe build on `home`, waits for its window and the loaded page. A start
// that fails leaves nothing running.
export async function startLoaded(home, options) {
  await untilNoWindow(home.env);
  return untilLoaded(App.probe(home, options), home);
}

// Waits for the window of `app`, a probe build started on `home` (however it was started),
// and its loaded page; resolves to { app, id }. An app that does not get there is ended.
export async function untilLoaded(app, home) {
  try {
    const ids = await findWindows(home.env);
    if (ids.length !== 1) throw new Error(`expected one window "${TITLE}", found ${ids.length}`);
    await app.waitFor(/^loaded /);
    return { app, id: ids[0] };
  } catch (e) {
    const status = app.status
      ? `ended ${JSON.stringify(app.status)}`
      : `running as:\n${describeTree(app.proc.pid)}`;
    app.kill();
    e.message += `\nthe program (${status}) said:\n${app.output}`;
    throw e;
  }
}

// Start functions for withProgram that do not wait for anything.
export const startProbe = (home) => ({ app: App.probe(home) });
export const startReal = (home) => ({ app: App.real(home) });

// Starts the program on `home` with `start` (by default the probe build, once its
// window has loaded the page) and hands it to `body(app, id)`. However `body` ends,
// the program is ended and awaited.
export async function withProgram(home, body, start = startLoaded) {
  const { app, id } = await start(home);
  try {
    return await body(app, id);
  } finally {
    app.kill();
    await app.exited;
  }
}

// Gives the tests of the current describe one private screen and one temporary home
// (made with `homeOptions`): its `before` hook puts them in the returned object, then
// runs `setup(shared)`, which may change shared.home.env or keep a program in shared.app
// (its window in shared.id). Its `after` hook ends the program (awaited), then the
// screen, then the home; any of them may be missing when a start failed.
export function sharedScreenAndHome({ setup, ...homeOptions } = {}) {
  const shared = {};
  before(async () => {
    shared.display = await startDisplay();
    shared.home = tempHome(shared.display.display, homeOptions);
    await setup?.(shared);
  });
  after(async () => {
    shared.app?.kill();
    await shared.app?.exited;
    await shared.display?.stop();
    await shared.home?.remove();
  });
  return shared;
}
