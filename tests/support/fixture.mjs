// The program fixture: a test's program is started one way or another, handed to the
// test, and ended and awaited however the test ends.
import { App, TITLE } from './program.mjs';
import { findWindows, untilNoWindow } from './x.mjs';

// Starts the probe build on `home`, waits for its window and the loaded page. A start
// that fails leaves nothing running.
export async function startLoaded(home, options) {
  await untilNoWindow(home.env);
  const app = App.probe(home, options);
  try {
    const ids = await findWindows(home.env);
    if (ids.length !== 1) throw new Error(`expected one window "${TITLE}", found ${ids.length}`);
    await app.waitFor(/^loaded /);
    return { app, id: ids[0] };
  } catch (e) {
    app.kill();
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

// Ends what a test file kept across its tests: the program (awaited), then its screen
// and its home folder. Any of them may be missing when a start failed.
export async function endShared({ app, display, home }) {
  app?.kill();
  await app?.exited;
  await display?.stop();
  await home?.remove();
}
