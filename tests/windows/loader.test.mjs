// Microsoft's own loader (WebView2Loader.dll from the WebView2 SDK) placed beside the
// program, against the program's own route to the installed runtime when no loader is
// there: for each installation, both routes must start the same runtime (the stand-in
// engine, installed as the Evergreen runtime is) with the same arguments, or both give
// the runtime message; and both must end in the same window, navigation and exit status.
// Also with each of the loader's documented overrides set, by environment variable or by
// policy, which the own route honours as the loader does.
import assert from 'node:assert/strict';
import { copyFile, mkdir, rm } from 'node:fs/promises';
import path from 'node:path';
import { afterEach, describe, test } from 'node:test';
import {
  EXE,
  LOADER,
  RUNTIME_MESSAGE,
  STANDIN,
  closeWithAltF4,
  dismissMessage,
  endLeftovers,
  exitStatus,
  forgetRuntimes,
  installRuntime,
  readText,
  startProgram,
  waitFor,
  wine,
  winPath,
  wineSuite,
} from './wine.mjs';

const suite = wineSuite();

/**
 * Runs a copy of the program once, with Microsoft's loader beside it or not, and returns
 * what became of it: the stand-in's log (null when the runtime message came instead),
 * the message boxes and the exit status after the window was closed. A start that shows
 * neither the page nor a message is tried once more, with what it showed told through
 * `note`: under Wine on a busy machine, a start with Microsoft's loader has, once in many
 * runs, shown neither for a minute.
 */
async function runOnce(folder, { withLoader, env }, note) {
  const app = path.join(folder, withLoader ? 'with-loader' : 'own-route');
  await mkdir(app, { recursive: true });
  const exe = path.join(app, 'tallimore.exe');
  await copyFile(EXE, exe);
  if (withLoader) await copyFile(LOADER, path.join(app, 'WebView2Loader.dll'));
  const log = path.join(app, 'engine.log');
  const start = async () => {
    await rm(log, { force: true });
    const program = startProgram({
      display: suite.screen.display,
      exe,
      localAppData: path.join(folder, 'local'),
      env: { ...env, TALLIMORE_STANDIN_LOG: winPath(log) },
    });
    // A failure names what the engine logged so far and what Wine printed.
    const outcome = await waitFor('the page or a message', async () => {
      if (program.messages().length) return 'message';
      const logged = await readText(log);
      if (logged.includes('\nNavigate ')) return 'page';
      throw new Error(
        `engine log ${JSON.stringify(logged)}, stderr ${JSON.stringify(program.stderr())}`,
      );
    });
    return { program, outcome };
  };
  const { program, outcome } = await start().catch(async (error) => {
    note(`${path.basename(app)}, started again: ${error.message}`);
    await endLeftovers();
    return start();
  });
  if (outcome === 'message') {
    const message = await dismissMessage(suite.screen.display, program);
    return { lines: null, message, status: await exitStatus(program) };
  }
  const status = await closeWithAltF4(suite.screen.display, program);
  const lines = (await readText(log)).split('\n').filter(Boolean);
  return { lines, message: program.messages()[0] ?? null, status };
}

const POLICIES = 'Software\\Policies\\Microsoft\\Edge\\WebView2';

/**
 * Sets the loader's policy `override` for the value name `name` (the program's file name or
 * '*'), this user's or the machine's; the machine's in the registry's 32-bit view, where
 * the loader reads it.
 */
async function setPolicy(display, { hive, override, name, data }) {
  const view = hive === 'HKLM' ? '/reg:32' : '/reg:64';
  const key = `${hive}\\${POLICIES}\\${override}`;
  await wine(display, ['reg', 'add', key, '/v', name, '/d', data, '/f', view]);
}

async function forgetPolicies(display) {
  const views = [
    ['HKLM', '/reg:32'],
    ['HKLM', '/reg:64'],
    ['HKCU', '/reg:64'],
  ];
  const deletions = views.map(([hive, view]) => `reg delete ${hive}\\${POLICIES} /f ${view}`);
  await wine(display, ['cmd', '/c', deletions.join(' & ')]).catch(() => {});
}

// A fixed runtime folder, as a fixed-version runtime is unpacked: the runtime library under
// EBWebView\x64, and no registration.
async function unpackFixedRuntime(folder) {
  const libraryFolder = path.join(folder, 'EBWebView', 'x64');
  await mkdir(libraryFolder, { recursive: true });
  await copyFile(STANDIN, path.join(libraryFolder, 'EmbeddedBrowserWebView.dll'));
}

// The installations, each a list of runtimes installed at once (see installRuntime); the
// overrides set (environment variables, policies; FIXED stands for the fixed runtime's
// folder, unpacked when named); which runtime starts: an index, 'fixed', or null for none.
const FIXED = '<fixed>';
const stableAndBeta = [{}, { channel: 'beta' }];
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
  {
    name: 'WEBVIEW2_RELEASE_CHANNELS=1: beta only',
    installs: stableAndBeta,
    env: { WEBVIEW2_RELEASE_CHANNELS: '1' },
    started: 1,
  },
  {
    name: 'WEBVIEW2_CHANNEL_SEARCH_KIND=1: least stable first',
    installs: stableAndBeta,
    env: { WEBVIEW2_CHANNEL_SEARCH_KIND: '1' },
    started: 1,
  },
  {
    name: 'channels 0,1 searched least stable first',
    installs: stableAndBeta,
    env: { WEBVIEW2_RELEASE_CHANNELS: '0,1', WEBVIEW2_CHANNEL_SEARCH_KIND: '1' },
    started: 1,
  },
  {
    name: 'WEBVIEW2_BROWSER_EXECUTABLE_FOLDER: the fixed runtime, not the installed one',
    installs: stableAndBeta,
    env: { WEBVIEW2_BROWSER_EXECUTABLE_FOLDER: FIXED },
    started: 'fixed',
  },
  {
    name: 'a fixed runtime folder holding no runtime: no installed runtime instead',
    installs: [{}],
    env: { WEBVIEW2_BROWSER_EXECUTABLE_FOLDER: FIXED },
    started: null,
  },
  {
    name: "this user's ReleaseChannels policy for the program's name",
    installs: stableAndBeta,
    policies: [{ hive: 'HKCU', override: 'ReleaseChannels', name: 'tallimore.exe', data: '1' }],
    started: 1,
  },
  {
    name: "the machine's ChannelSearchKind policy for every program",
    installs: stableAndBeta,
    policies: [{ hive: 'HKLM', override: 'ChannelSearchKind', name: '*', data: '1' }],
    started: 1,
  },
  {
    name: "the machine's BrowserExecutableFolder policy for the program's name",
    installs: stableAndBeta,
    policies: [
      { hive: 'HKLM', override: 'BrowserExecutableFolder', name: 'tallimore.exe', data: FIXED },
    ],
    started: 'fixed',
  },
  {
    name: "the environment variable before the machine's policy",
    installs: stableAndBeta,
    env: { WEBVIEW2_RELEASE_CHANNELS: '0' },
    policies: [{ hive: 'HKLM', override: 'ReleaseChannels', name: 'tallimore.exe', data: '1' }],
    started: 0,
  },
  {
    name: "the machine's policy for every program before this user's for the program's name",
    installs: stableAndBeta,
    policies: [
      { hive: 'HKCU', override: 'ReleaseChannels', name: 'tallimore.exe', data: '0' },
      { hive: 'HKLM', override: 'ReleaseChannels', name: '*', data: '1' },
    ],
    started: 1,
  },
  {
    name: 'the value for the program\'s name before "*"',
    installs: stableAndBeta,
    policies: [
      { hive: 'HKLM', override: 'ReleaseChannels', name: 'tallimore.exe', data: '0' },
      { hive: 'HKLM', override: 'ReleaseChannels', name: '*', data: '1' },
    ],
    started: 0,
  },
];

describe("Microsoft's loader and the program's own route", () => {
  afterEach(async () => {
    await endLeftovers();
    await forgetRuntimes(suite.screen.display);
    await forgetPolicies(suite.screen.display);
  });

  for (const [index, { name, installs, env = {}, policies = [], started }] of cases.entries()) {
    test(`${name}: ${started === null ? 'both give the runtime message' : 'both start it alike'}`, async (t) => {
      const folder = path.join(suite.work, `case-${index}`);
      const runtimes = [];
      for (const [number, install] of installs.entries()) {
        const root = path.join(folder, `runtime-${number}`);
        await installRuntime(suite.screen.display, root, install);
        runtimes.push(root);
      }
      const fixed = path.join(folder, 'fixed');
      const named = (value) => (value === FIXED ? winPath(fixed) : value);
      if (started === 'fixed') await unpackFixedRuntime(fixed);
      for (const policy of policies)
        await setPolicy(suite.screen.display, { ...policy, data: named(policy.data) });
      const overrides = Object.fromEntries(Object.entries(env).map(([k, v]) => [k, named(v)]));
      const note = (text) => t.diagnostic(text);
      const loader = await runOnce(folder, { withLoader: true, env: overrides }, note);
      const own = await runOnce(folder, { withLoader: false, env: overrides }, note);

      assert.equal(loader.status, 0);
      assert.equal(own.status, 0);
      if (started === null) {
        assert.deepEqual([loader.message, own.message], [RUNTIME_MESSAGE, RUNTIME_MESSAGE]);
        assert.deepEqual([loader.lines, own.lines], [null, null]);
        return;
      }
      assert.deepEqual([loader.message, own.message], [null, null]);
      const userData = `${winPath(path.join(folder, 'local'))}\\Tallimore\\webview`;
      const kind = started === 'fixed' ? 1 : 0;
      // Where the loader's own log differs (another runtime, another kind), it is shown.
      for (const lines of [loader.lines, own.lines])
        assert.equal(
          lines[0],
          `CreateWebViewEnvironmentWithOptionsInternal flag=1 kind=${kind} userDataFolder=${userData} options=<null>`,
        );
      const root = started === 'fixed' ? fixed : runtimes[started];
      for (const lines of [loader.lines, own.lines])
        assert.ok(lines[1].startsWith(`runtime ${winPath(root)}\\`), lines[1]);
      // Everything after: the same calls in the same order, the same window at each step.
      assert.deepEqual(loader.lines, own.lines);
    });
  }
});
