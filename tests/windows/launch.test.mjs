// tallimore.exe under Wine with no WebView2 engine: the page file, the runtime message and
// the write message, each ending the program with status 0; and what the command line
// answers, in a terminal and without one.
import assert from 'node:assert/strict';
import { copyFile, mkdir, readFile, writeFile, access } from 'node:fs/promises';
import { userInfo } from 'node:os';
import path from 'node:path';
import { afterEach, describe, test } from 'node:test';
import {
  EXE,
  PAGE,
  RUNTIME_MESSAGE,
  STANDIN,
  WINEPREFIX,
  closeWithAltF4,
  dismissMessage,
  endLeftovers,
  exitStatus,
  readText,
  runInTerminal,
  startProgram,
  waitFor,
  waitForWindow,
  winPath,
  windowsNamed,
  wine,
  wineSuite,
} from './wine.mjs';

const suite = wineSuite();
// Whatever a failed test left on screen must not meet the next one.
afterEach(endLeftovers);

/** A folder of its own holding a copy of the program. */
async function programFolder(name) {
  const folder = path.join(suite.work, name);
  await mkdir(folder, { recursive: true });
  const exe = path.join(folder, 'tallimore.exe');
  await copyFile(EXE, exe);
  return exe;
}

describe('no WebView2 runtime', () => {
  test('writes the page byte for byte, shows the runtime message, exits 0 once dismissed', async () => {
    // Blanks, & and ^ in every path handed to Wine's cmd.
    const exe = await programFolder('alone & ^');
    const local = path.join(suite.work, 'local app data & ^');
    // A loader in the current folder must not be taken for one beside the program.
    const cwd = path.join(suite.work, 'else where & ^');
    await mkdir(cwd);
    await copyFile(STANDIN, path.join(cwd, 'WebView2Loader.dll'));
    const log = path.join(suite.work, 'cwd-standin.log');

    const program = startProgram({
      display: suite.screen.display,
      exe,
      localAppData: local,
      cwd,
      env: { TALLIMORE_STANDIN_LOG: winPath(log) },
    });
    await waitFor('the message box', async () => program.messages().length > 0);
    await waitForWindow(suite.screen.display, 'Tallimore');
    // The window made before the engine was looked for is gone: the box stands alone.
    assert.equal((await windowsNamed(suite.screen.display, 'Tallimore')).length, 1);
    const text = await dismissMessage(suite.screen.display, program);
    assert.equal(text, RUNTIME_MESSAGE);
    assert.equal(await exitStatus(program), 0);
    assert.deepEqual(program.messages(), [RUNTIME_MESSAGE], 'one message box only');

    const written = await readFile(path.join(local, 'Tallimore', 'app', 'index.html'));
    assert.ok(written.equals(await readFile(PAGE)), 'the page file holds the embedded page');
    assert.equal(await readText(log), '', 'the loader in the current folder was not used');
  });

  test('the page is rewritten at every start', async () => {
    const exe = await programFolder('again');
    const local = path.join(suite.work, 'again-local');
    const page = path.join(local, 'Tallimore', 'app', 'index.html');
    await mkdir(path.dirname(page), { recursive: true });
    await writeFile(page, 'stale '.repeat(10000));

    const program = startProgram({ display: suite.screen.display, exe, localAppData: local });
    assert.equal(await dismissMessage(suite.screen.display, program), RUNTIME_MESSAGE);
    assert.equal(await exitStatus(program), 0);
    assert.ok((await readFile(page)).equals(await readFile(PAGE)));
  });

  test('without LocalAppData the page goes to the temporary folder', async () => {
    const exe = await programFolder('no-local');
    const program = startProgram({ display: suite.screen.display, exe, localAppData: null });
    assert.equal(await dismissMessage(suite.screen.display, program), RUNTIME_MESSAGE);
    assert.equal(await exitStatus(program), 0);
    // Wine's temporary folder for the prefix's user.
    const users = path.join(WINEPREFIX, 'drive_c', 'users');
    const user = userInfo().username;
    const page = path.join(users, user, 'Temp', 'Tallimore', 'app', 'index.html');
    assert.ok((await readFile(page)).equals(await readFile(PAGE)), page);
  });
});

describe('page folder not writable', () => {
  test('a file where the page folder should be gives the write message naming the folder', async () => {
    const exe = await programFolder('blocked');
    // The stand-in engine beside the program shows that no window gets as far as the engine.
    await copyFile(STANDIN, path.join(path.dirname(exe), 'WebView2Loader.dll'));
    const log = path.join(suite.work, 'blocked-standin.log');
    const local = path.join(suite.work, 'blocked-local');
    await mkdir(path.join(local, 'Tallimore'), { recursive: true });
    await writeFile(path.join(local, 'Tallimore', 'app'), 'not a folder');

    const program = startProgram({
      display: suite.screen.display,
      exe,
      localAppData: local,
      env: { TALLIMORE_STANDIN_LOG: winPath(log) },
    });
    const text = await dismissMessage(suite.screen.display, program);
    assert.equal(text, `Could not write app files to ${winPath(local)}\\Tallimore\\app`);
    assert.equal(await exitStatus(program), 0);
    assert.equal(await readText(log), '', 'the engine was never asked for');
    await assert.rejects(access(path.join(local, 'Tallimore', 'webview')));
  });
});

describe('a user folder with letters outside the ANSI code page', () => {
  test('the page, the profile and the URL keep the exact letters', async () => {
    // A Western prefix: code page 1252 holds neither Ł nor 王, so a narrow copy of the
    // environment would turn them into other letters.
    const { stdout } = await wine(suite.screen.display, [
      'reg',
      'query',
      'HKLM\\System\\CurrentControlSet\\Control\\Nls\\CodePage',
      '/v',
      'ACP',
    ]);
    assert.match(stdout, /ACP\s+REG_SZ\s+1252\b/);

    const exe = await programFolder('wide');
    await copyFile(STANDIN, path.join(path.dirname(exe), 'WebView2Loader.dll'));
    const log = path.join(suite.work, 'wide-standin.log');
    const local = path.join(suite.work, 'Users', 'Łukasz 王', 'AppData', 'Local');
    const program = startProgram({
      display: suite.screen.display,
      exe,
      localAppData: local,
      env: { TALLIMORE_STANDIN_LOG: winPath(log) },
    });
    await waitFor('the navigation', async () => (await readText(log)).includes('\nNavigate '));
    const lines = (await readText(log)).split('\n');
    assert.equal(
      lines[0],
      `CreateCoreWebView2EnvironmentWithOptions browserExecutableFolder=<null> ` +
        `userDataFolder=${winPath(local)}\\Tallimore\\webview options=<null>`,
    );
    assert.match(suite.work, /^[A-Za-z0-9/_-]+$/, 'the temporary part needs no encoding');
    assert.ok(
      lines.includes(
        `Navigate file:///Z:${suite.work}/Users/%C5%81ukasz%20%E7%8E%8B/AppData/Local/Tallimore/app/index.html`,
      ),
      lines.join('\n'),
    );
    const written = await readFile(path.join(local, 'Tallimore', 'app', 'index.html'));
    assert.ok(written.equals(await readFile(PAGE)), 'the page under the exact path');
    assert.equal(await closeWithAltF4(suite.screen.display, program), 0);
  });
});

describe('the command line', () => {
  test('from a terminal, --help, --version and an unknown argument are printed there', async () => {
    const cases = [
      { args: ['--help'], status: 0, stdout: /^Usage: tallimore \[--help \| --version\]\r?\n/ },
      { args: ['--version'], status: 0, stdout: /^Tallimore \d+\.\d+\.\d+\r?\n$/ },
      {
        args: ['bill.pdf'],
        status: 2,
        stderr: /^tallimore: unrecognised argument 'bill\.pdf'\r?\n/,
      },
    ];
    for (const c of cases) {
      const r = await runInTerminal(suite.screen.display, c.args);
      assert.equal(r.status, c.status, c.args[0]);
      assert.match(r.stdout, c.stdout ?? /^$/, c.args[0]);
      assert.match(r.stderr, c.stderr ?? /^$/, c.args[0]);
    }
    assert.deepEqual(await windowsNamed(suite.screen.display, 'Tallimore'), [], 'no window');
  });

  test('started with no standard handles, as from "Open with", it says so in a message box', async () => {
    const program = startProgram({
      display: suite.screen.display,
      args: ['bill.pdf'],
      alone: true,
    });
    const text = await dismissMessage(suite.screen.display, program);
    assert.match(text, /^tallimore: unrecognised argument 'bill\.pdf'\nUsage: tallimore /);
    assert.equal(await exitStatus(program), 2);
  });
});
