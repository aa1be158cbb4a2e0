// Runs the cross-built tallimore.exe under Wine on a private Xvfb display and drives its
// windows with xdotool. Paths and programs come from the environment that ctest sets
// (tests/windows/CMakeLists.txt).
import { spawn, execFile } from 'node:child_process';
import { after, before } from 'node:test';
import { copyFile, mkdir, mkdtemp, readFile, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import { WAIT_MS, until as waitFor } from '../support/until.mjs';
import { startXvfb } from '../support/xvfb.mjs';

const run = promisify(execFile);

function required(name) {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set: run this test through ctest`);
  return value;
}

export const EXE = required('TALLIMORE_EXE');
// Built as `make windows` builds it: it loads only a loader Microsoft signed.
export const SHIPPED_EXE = required('TALLIMORE_SHIPPED_EXE');
export const STANDIN = required('TALLIMORE_STANDIN');
export const LOADER = required('TALLIMORE_LOADER'); // Microsoft's, from the WebView2 SDK
export const PAGE = required('TALLIMORE_PAGE');
export const WINE = required('TALLIMORE_WINE');
export const WINESERVER = required('TALLIMORE_WINESERVER');
export const WINEPREFIX = required('TALLIMORE_WINEPREFIX');

// Each test file runs in a Wine prefix of its own, a copy of the one prepared for the run
// (wine-prefix.mjs), so that the files can run side by side.
const TEMPLATE = process.env.TALLIMORE_WINEPREFIX_TEMPLATE;
if (TEMPLATE) {
  await rm(WINEPREFIX, { recursive: true, force: true });
  await run('cp', ['-a', TEMPLATE, WINEPREFIX]);
}

// The screen is an odd number of pixels each way, so that centring has to round down.
export const SCREEN = { width: 1601, height: 1201 };

/** Linux path -> the same file through Wine's Z: drive. */
export function winPath(unixPath) {
  return 'Z:' + path.resolve(unixPath).replaceAll('/', '\\');
}

async function tempFolder(prefix = 'tallimore-win-') {
  return mkdtemp(path.join(tmpdir(), prefix));
}

export { waitFor };

/** A private X server; resolves to { display, stop }. */
function startDisplay() {
  return startXvfb(SCREEN);
}

function wineEnvironment(display, extra = {}) {
  return {
    ...process.env,
    WINEPREFIX,
    DISPLAY: display,
    // Message boxes print their text; no Mono or Gecko installer dialogs.
    WINEDEBUG: '-all,trace+msgbox',
    WINEDLLOVERRIDES: 'mscoree,mshtml=',
    LC_ALL: 'C.UTF-8',
    ...extra,
  };
}

/** Runs a Wine command to its end (reg, for instance). */
export async function wine(display, args) {
  return run(WINE, args, { env: wineEnvironment(display, { WINEDEBUG: '-all' }) });
}

/**
 * Runs the program as from a terminal whose output is read: resolves to
 * { status, stdout, stderr } however it ends.
 */
export async function runInTerminal(display, args, exe = EXE) {
  try {
    const { stdout, stderr } = await wine(display, [exe, ...args]);
    return { status: 0, stdout, stderr };
  } catch (e) {
    if (typeof e.code !== 'number') throw e;
    return { status: e.code, stdout: e.stdout, stderr: e.stderr };
  }
}

const running = new Set();

// program.bat's folder.
const HERE = path.dirname(fileURLToPath(import.meta.url));

/**
 * Starts the program at `exe` with LocalAppData set to `localAppData` inside Wine (Wine
 * sets it itself at start; null leaves it empty) and, if given, the current folder `cwd`;
 * with `desktop` ('1366x768') inside a Wine virtual desktop of that size, as on a smaller
 * screen; with `args` (words without blanks or quotes) on its command line; `alone` starts
 * it as Explorer does, with no standard handles. Returns { exited: Promise<exit status>, stderr(): text so far, messages(): texts of the
 * message boxes shown so far }.
 */
export function startProgram({
  display,
  exe = EXE,
  localAppData,
  cwd,
  env = {},
  desktop,
  args = [],
  alone = false,
}) {
  const paths = {
    TALLIMORE_START_FOLDER: winPath(cwd ?? process.cwd()),
    TALLIMORE_START_EXE: winPath(exe),
    TALLIMORE_START_ARGS: args.join(' '),
  };
  if (alone) paths.TALLIMORE_START_ALONE = '1';
  if (localAppData != null) paths.TALLIMORE_START_LOCAL = winPath(localAppData);
  const command = ['cmd', '/c', 'program.bat'];
  if (desktop) command.unshift('explorer', `/desktop=tallimore-test,${desktop}`);
  const child = spawn(WINE, command, {
    cwd: HERE,
    env: wineEnvironment(display, { ...env, ...paths }),
    stdio: ['ignore', 'ignore', 'pipe'],
  });
  let stderr = '';
  child.stderr.on('data', (chunk) => (stderr += chunk.toString()));
  running.add(child);
  const exited = new Promise((resolve, reject) => {
    child.on('error', reject);
    child.on('exit', (code, signal) => {
      running.delete(child);
      resolve(signal ? signal : code);
    });
  });
  return {
    child,
    exited,
    stderr: () => stderr,
    messages: () => messageTexts(stderr),
    kill: () => child.kill(),
  };
}

// Wine's trace of a message box: `trace:msgbox:MSGBOX_OnInit L"text"`, the text escaped
// (a letter outside ASCII as \x00eb, \u00eb or \00eb).
function messageTexts(stderr) {
  const texts = [];
  for (const match of stderr.matchAll(/MSGBOX_OnInit L"((?:[^"\\]|\\.)*)"/g)) {
    texts.push(
      match[1].replace(/\\([xu]?[0-9a-fA-F]{4}|[nrt"\\])/g, (_, e) => {
        if (e === 'n') return '\n';
        if (e === 'r') return '\r';
        if (e === 't') return '\t';
        if (e.length >= 4) return String.fromCharCode(parseInt(e.slice(-4), 16));
        return e;
      }),
    );
  }
  return texts;
}

/** Ends every Windows process of the test prefix (what a failed test left running). */
async function endWineProcesses() {
  await run(WINESERVER, ['-k'], { env: { ...process.env, WINEPREFIX } }).catch(() => {});
  running.clear();
}

/** Ends the prefix's processes only if a program started here is still running. */
export async function endLeftovers() {
  if (running.size) await endWineProcesses();
}

// The updater's client ids of the runtime's release channels.
const CHANNELS = {
  stable: '{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}',
  beta: '{2CD8A007-E189-409D-A2C8-9AF4EF3C72AA}',
};

/**
 * Installs the stand-in engine under `folder` as the Evergreen runtime is installed: its
 * versioned folder EdgeWebView\Application\<version> holding EBWebView\x64\
 * EmbeddedBrowserWebView.dll (left out when `library` is false), named in the value
 * EBWebView of the updater's ClientState key of `channel`, in `hive` and registry `view`.
 */
export async function installRuntime(
  display,
  folder,
  {
    hive = 'HKLM',
    view = '/reg:32',
    channel = 'stable',
    version = '131.0.2903.146',
    library = true,
  } = {},
) {
  const runtime = path.join(folder, 'EdgeWebView', 'Application', version);
  const libraryFolder = path.join(runtime, 'EBWebView', 'x64');
  await mkdir(libraryFolder, { recursive: true });
  if (library) await copyFile(STANDIN, path.join(libraryFolder, 'EmbeddedBrowserWebView.dll'));
  const key = `${hive}\\Software\\Microsoft\\EdgeUpdate\\ClientState\\${CHANNELS[channel]}`;
  await wine(display, ['reg', 'add', key, '/v', 'EBWebView', '/d', winPath(runtime), '/f', view]);
}

/** Removes every runtime installRuntime registered (one Wine start for the three views). */
export async function forgetRuntimes(display) {
  const views = [
    ['HKLM', '/reg:32'],
    ['HKLM', '/reg:64'],
    ['HKCU', '/reg:64'],
  ];
  const deletions = views.map(
    ([hive, view]) => `reg delete ${hive}\\Software\\Microsoft\\EdgeUpdate /f ${view}`,
  );
  await wine(display, ['cmd', '/c', deletions.join(' & ')]).catch(() => {});
}

export async function xdotool(display, ...args) {
  const { stdout } = await run('xdotool', args, { env: { ...process.env, DISPLAY: display } });
  return stdout.trim();
}

/** Mapped X windows whose name is exactly `name` (none: []). */
export async function windowsNamed(display, name) {
  try {
    const out = await xdotool(display, 'search', '--onlyvisible', '--name', `^${name}$`);
    return out ? out.split('\n') : [];
  } catch {
    return []; // xdotool search fails when nothing matches
  }
}

export async function waitForWindow(display, name, timeout) {
  const [id] = await waitFor(
    `a window named ${name}`,
    async () => {
      const found = await windowsNamed(display, name);
      return found.length ? found : null;
    },
    timeout,
  );
  return id;
}

/**
 * Gives the X focus to `window` and types `keys` into it (e.g. Return, alt+F4). Wine reads
 * the focus change (and activates the window) before the keys, which come after it on
 * the same connection.
 */
export async function press(display, window, keys) {
  // Focusing fails while Wine is still mapping the window: try again until it is mapped.
  await waitFor(`focus on window ${window}`, () =>
    xdotool(display, 'windowfocus', '--sync', window).then(
      () => true,
      () => false,
    ),
  );
  await xdotool(display, 'key', keys);
}

/** Dismisses the message box on screen with Return; resolves to its text. */
export async function dismissMessage(display, program) {
  const [text] = await waitFor('a message box', async () => {
    const texts = program.messages();
    return texts.length ? texts : null;
  });
  const box = await waitForWindow(display, 'Tallimore');
  await press(display, box, 'Return');
  return text;
}

/** Closes the program's window with Alt+F4, as a user does; resolves to its exit status. */
export async function closeWithAltF4(display, program) {
  await press(display, await waitForWindow(display, 'Tallimore'), 'alt+F4');
  return exitStatus(program);
}

/** Waits for the program to end, at most `timeout` ms. */
export async function exitStatus(program, timeout = WAIT_MS) {
  let timer;
  const limit = new Promise((_, reject) => {
    timer = setTimeout(
      () =>
        reject(
          new Error(`the program did not end within ${timeout} ms\nstderr:\n${program.stderr()}`),
        ),
      timeout,
    );
  });
  try {
    return await Promise.race([program.exited, limit]);
  } finally {
    clearTimeout(timer);
  }
}

export async function readText(file) {
  try {
    return await readFile(file, 'utf8');
  } catch {
    return '';
  }
}

async function removeFolder(folder) {
  await rm(folder, { recursive: true, force: true });
}

export const RUNTIME_MESSAGE =
  'This app needs the Microsoft Edge WebView2 Runtime, which is built into Windows 11 and ' +
  'most Windows 10 PCs.\n\nDownload it free from:\n' +
  'https://developer.microsoft.com/microsoft-edge/webview2/';

/**
 * The fixture of a Wine test file: a private X screen and a work folder, made before its
 * tests and, with every Wine process, ended after them. Both are set on the returned
 * object once the tests run.
 */
export function wineSuite() {
  const suite = { screen: null, work: null };
  before(async () => {
    suite.screen = await startDisplay();
    suite.work = await tempFolder();
  });
  after(async () => {
    await endWineProcesses();
    await suite.screen?.stop();
    if (suite.work) await removeFolder(suite.work);
  });
  return suite;
}
