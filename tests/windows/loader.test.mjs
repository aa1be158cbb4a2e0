// Microsoft's own loader (WebView2Loader.dll from the WebView2 SDK) placed beside the
// program, against the program's own route to the installed runtime when no loader is
// there: for each installation, both routes must start the same runtime (the stand-in
// engine, installed as the Evergreen runtime is) with the same arguments, or both give
// the runtime message; and both must end in the same window, navigation and exit status.
import assert from 'node:assert/strict';
import { copyFile, mkdir } from 'node:fs/promises';
import path from 'node:path';
import { afterEach, describe, test } from 'node:test';
import {
  EXE,
  LOADER,
  RUNTIME_MESSAGE,
  dismissMessage,
  endLeftovers,
  exitStatus,
  forgetRuntimes,
  installRuntime,
  press,
  readText,
  startProgram,
  waitFor,
  waitForWindow,
  winPath,
  wineSuite,
} from './wine.mjs';

const suite = wineSuite();

/**
 * Runs a copy of the program once, with Microsoft's loader beside it or not, and returns
 * what became of it: the stand-in's log (null when the runtime message came instead),
 * the message boxes and the exit status after the window was closed.
 */
async function runOnce(folder, { withLoader }) {
  const app = path.join(folder, withLoader ? 'with-loader' : 'own-route');
  await mkdir(app, { recursive: true });
  const exe = path.join(app, 'tallimore.exe');
  await copyFile(EXE, exe);
  if (withLoader) await copyFile(LOADER, path.join(app, 'WebView2Loader.dll'));
  const log = path.join(app, 'engine.log');
  const program = startProgram({
    display: suite.screen.display,
    exe,
    localAppData: path.join(folder, 'local'),
    env: { TALLIMORE_STANDIN_LOG: winPath(log) },
  });
  const outcome = await waitFor('the page or a message', async () => {
    if (program.messages().length) return 'message';
    return (await readText(log)).includes('\nNavigate ') ? 'page' : null;
  });
  if (outcome === 'message') {
    const message = await dismissMessage(suite.screen.display, program);
    return { lines: null, message, status: await exitStatus(program) };
  }
  await press(
    suite.screen.display,
    await waitForWindow(suite.screen.display, 'Tallimore'),
    'alt+F4',
  );
  const status = await exitStatus(program);
  const lines = (await readText(log)).split('\n').filter(Boolean);
  return { lines, message: program.messages()[0] ?? null, status };
}

// The installations, each a list of runtimes installed at once (see installRuntime).
const cases = [
  { name: 'stable, per machine', installs: [{}], started: 0 },
  {
    name: 'beta per machine and stable per user: the stable channel first',
    installs: [{ channel: 'beta' }, { hive: 'HKCU', view: '/reg:64' }],
    started: 1,
  },
  {
    name: 'the oldest runtime the loader starts',
    installs: [{ version: '86.0.616.0' }],
    started: 0,
  },
  { name: 'a runtime one step older', installs: [{ version: '86.0.615.99' }], started: null },
];

describe("Microsoft's loader and the program's own route", () => {
  afterEach(async () => {
    await endLeftovers();
    await forgetRuntimes(suite.screen.display);
  });

  for (const [index, { name, installs, started }] of cases.entries()) {
    test(`${name}: ${started === null ? 'both give the runtime message' : 'both start it alike'}`, async () => {
      const folder = path.join(suite.work, `case-${index}`);
      const runtimes = [];
      for (const [number, install] of installs.entries()) {
        const root = path.join(folder, `runtime-${number}`);
        await installRuntime(suite.screen.display, root, install);
        runtimes.push(root);
      }
      const loader = await runOnce(folder, { withLoader: true });
      const own = await runOnce(folder, { withLoader: false });

      assert.equal(loader.status, 0);
      assert.equal(own.status, 0);
      if (started === null) {
        assert.deepEqual([loader.message, own.message], [RUNTIME_MESSAGE, RUNTIME_MESSAGE]);
        assert.deepEqual([loader.lines, own.lines], [null, null]);
        return;
      }
      assert.deepEqual([loader.message, own.message], [null, null]);
      const userData = `${winPath(path.join(folder, 'local'))}\\Tallimore\\webview`;
      assert.equal(
        own.lines[0],
        `CreateWebViewEnvironmentWithOptionsInternal flag=1 kind=0 userDataFolder=${userData} options=<null>`,
      );
      assert.ok(own.lines[1].startsWith(`runtime ${winPath(runtimes[started])}\\`), own.lines[1]);
      // Everything after: the same calls in the same order, the same window at each step.
      assert.deepEqual(loader.lines, own.lines);
    });
  }
});
