// tallimore.exe under Wine with the stand-in engine (standin/standin.cpp), which logs every
// call the host makes on the WebView2 interfaces together with what it sees of the window.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { copyFile, mkdir, readFile, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { promisify } from 'node:util';
import { after, afterEach, before, describe, test } from 'node:test';
import {
  EXE,
  LOADER,
  RUNTIME_MESSAGE,
  SCREEN,
  SHIPPED_EXE,
  STANDIN,
  WINEPREFIX,
  closeWithAltF4,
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
  windowsNamed,
  wine,
  winPath,
  xdotool,
  wineSuite,
} from './wine.mjs';

const WIDTH = 1120;
const HEIGHT = 860;

const suite = wineSuite();

/**
 * A folder with a copy of the program `from`, named `exeName` (and the stand-in beside it
 * as WebView2Loader.dll unless `loader` names another file or is false), a LocalAppData
 * folder whose path needs percent-encoding in a URL, and the stand-in's log file.
 */
async function setUp(name, { loader = STANDIN, exeName = 'tallimore.exe', from = EXE } = {}) {
  const folder = path.join(suite.work, name);
  const app = path.join(folder, 'app');
  await mkdir(app, { recursive: true });
  const exe = path.join(app, exeName);
  await copyFile(from, exe);
  if (loader) await copyFile(loader, path.join(app, 'WebView2Loader.dll'));
  return {
    folder,
    exe,
    local: path.join(folder, 'Zoë Home', 'AppData'),
    log: path.join(folder, 'engine.log'),
  };
}

/** The URL of the page the program writes for `setup` (its folder needs no encoding). */
function pageUrl(setup) {
  assert.match(setup.folder, /^[A-Za-z0-9/_-]+$/, 'the temporary part needs no encoding');
  return `file:///Z:${setup.folder}/Zo%C3%AB%20Home/AppData/Tallimore/app/index.html`;
}

// What the stand-in raises after the page's own navigation, as dropped links and files
// would, and whether the program must cancel it: only another spelling of the page's
// own URL (escapes in lower case, the drive letter too) may load.
const navigations = (setup) => [
  ['http://127.0.0.1:9/elsewhere', 1],
  ['file:///C:/Users/Public/elsewhere.html', 1],
  [`${pageUrl(setup)}.html`, 1],
  [pageUrl(setup).replace('%C3%AB', '%c3%ab').replace('Z:', 'z:'), 0],
];

// The keys the stand-in raises after navigating (virtual-key code, modifiers held) and
// whether the program must swallow each: only the engine's reload keys.
const KEYS = [
  ['116', 1], // F5
  ['116:shift', 1],
  ['116:ctrl', 1],
  ['82:ctrl', 1], // Ctrl+R
  ['82:ctrl,shift', 1],
  ['168', 1], // the keyboard's refresh key
  ['82', 0],
  ['82:ctrl,alt', 0], // AltGr+R on many layouts
  ['80:ctrl', 0], // Ctrl+P prints
  ['187:ctrl', 0], // Ctrl+plus zooms
  ['9', 0], // Tab
  ['67:ctrl', 0], // Ctrl+C copies
];

function start(setup, mode = '', env = {}) {
  return startProgram({
    display: suite.screen.display,
    exe: setup.exe,
    localAppData: setup.local,
    env: {
      TALLIMORE_STANDIN_LOG: winPath(setup.log),
      TALLIMORE_STANDIN_MODE: mode,
      TALLIMORE_STANDIN_FOREIGN: navigations(setup)
        .map(([url]) => url)
        .join(' '),
      ...env,
    },
  });
}

async function logLines(setup) {
  return (await readText(setup.log)).split('\n').filter(Boolean);
}

function waitForLine(setup, pattern, timeout) {
  return waitFor(
    `${pattern} in the engine log`,
    async () => (await logLines(setup)).find((line) => pattern.test(line)),
    timeout,
  );
}

/** `window ... key=value ...` -> { key: value }. */
function fields(line) {
  return Object.fromEntries(
    line
      .split(' ')
      .filter((part) => part.includes('='))
      .map((part) => part.split('=')),
  );
}

const count = (lines, pattern) => lines.filter((line) => pattern.test(line)).length;

/**
 * The engine was given the page background `colour` (#rrggbb) before the view existed:
 * in the environment it was started with, and in the options the view was made with.
 */
function assertBackgroundBeforeTheView(lines, colour) {
  const variable = `FF${colour.slice(1).toUpperCase()}`;
  assert.equal(
    lines.find((line) => line.startsWith('environment ')),
    `environment WEBVIEW2_DEFAULT_BACKGROUND_COLOR=${variable}`,
  );
  const given = lines.indexOf(`ControllerOptions put_DefaultBackgroundColor 255 ${colour}`);
  const made = lines.indexOf('CreateCoreWebView2ControllerWithOptions options=own');
  assert.ok(given >= 0 && made > given, `options coloured, then the view: ${lines.join('\n')}`);
  assert.equal(count(lines, /^CreateCoreWebView2Controller$/), 0, 'never made without them');
}

/**
 * Resolves once the program has handled every X event sent to `window` so far: a move of
 * the window, sent after them, has reached the engine (NotifyParentWindowPositionChanged).
 * What an earlier event would have caused is in the log by then.
 */
async function settled(setup, window) {
  const moves = count(await logLines(setup), /^NotifyParentWindowPositionChanged$/);
  const geometry = await xdotool(suite.screen.display, 'getwindowgeometry', '--shell', window);
  const { X, Y } = Object.fromEntries(geometry.split('\n').map((line) => line.split('=')));
  await xdotool(suite.screen.display, 'windowmove', window, String(Number(X) + 1), Y);
  await waitFor(
    'the window moved',
    async () => count(await logLines(setup), /^NotifyParentWindowPositionChanged$/) > moves,
  );
}

describe('the engine found beside the program', () => {
  let setup;
  let program;
  let lines;
  let window;
  before(async () => {
    setup = await setUp('beside');
    program = start(setup, '', { TALLIMORE_STANDIN_KEYS: KEYS.map(([key]) => key).join(' ') });
    await waitForLine(setup, /^NavigationStarting .* cancel=0$/);
    await waitFor(
      'every navigation and key',
      async () => count(await logLines(setup), /^AcceleratorKeyPressed /) === KEYS.length,
    );
    lines = await logLines(setup);
    window = await waitForWindow(suite.screen.display, 'Tallimore');
  });
  after(endLeftovers);

  test('environment asked for with no browser folder, the user-data folder, no options', () => {
    assert.equal(
      lines[0],
      'CreateCoreWebView2EnvironmentWithOptions browserExecutableFolder=<null> ' +
        `userDataFolder=${winPath(setup.local)}\\Tallimore\\webview options=<null>`,
    );
    assert.equal(count(lines, /^unexpected /), 0, 'no placeholder slot was called');
  });

  test('the window: overlapped, centred rounded down, shown, focused, with the icons', () => {
    const at = fields(lines.find((line) => line.startsWith('window at-controller')));
    const left = Math.floor((SCREEN.width - WIDTH) / 2);
    const top = Math.floor((SCREEN.height - HEIGHT) / 2);
    assert.equal(at.screen, `${SCREEN.width}x${SCREEN.height}`);
    assert.equal(at.rect, `${left},${top},${left + WIDTH},${top + HEIGHT}`, 'outer 1120 x 860');
    assert.deepEqual(
      [
        at.visible,
        at.foreground,
        at.focus,
        at.caption,
        at.sysmenu,
        at.sizing,
        at.minimize,
        at.maximize,
        at.menu,
      ],
      ['1', '1', 'window', '1', '1', '1', '1', '1', '0'],
    );
    assert.equal(at.title, 'Tallimore');
    const icons = fields(lines.find((line) => line.startsWith('icons at-controller')));
    assert.equal(icons.large, icons['expected-large'], 'class icon at the system icon size');
    assert.equal(icons.small, icons['expected-small'], 'small icon at the system small size');
  });

  test('settings off before navigating, then the client area is 1120 x 860 where it was', () => {
    const navigate = lines.findIndex((line) => line.startsWith('Navigate '));
    const menus = lines.indexOf('put_AreDefaultContextMenusEnabled 0');
    const devTools = lines.indexOf('put_AreDevToolsEnabled 0');
    assert.ok(menus >= 0 && menus < navigate, 'context menus off before Navigate');
    assert.ok(devTools >= 0 && devTools < navigate, 'developer tools off before Navigate');
    assert.equal(count(lines, /^put_Are.*Enabled 1$/), 0);

    const bounds = lines.slice(0, navigate).filter((line) => line.startsWith('put_Bounds '));
    assert.equal(bounds.at(-1), `put_Bounds 0,0,${WIDTH},${HEIGHT}`);
    const sized = fields(
      lines.slice(0, navigate).findLast((line) => line.startsWith('window at-bounds')),
    );
    const created = fields(lines.find((line) => line.startsWith('window at-controller')));
    assert.equal(sized.client, `0,0,${WIDTH},${HEIGHT}`);
    const [left, top, right, bottom] = sized.rect.split(',').map(Number);
    assert.deepEqual([left, top], created.rect.split(',').slice(0, 2).map(Number), 'position kept');
    assert.ok(right - left > WIDTH && bottom - top > HEIGHT, 'outer size grown by the frame');
    assert.deepEqual([sized.sizing, sized.maximize], ['1', '1'], 'still resizable, with maximise');
  });

  test('navigates to the page file, percent-encoded', () => {
    const url = pageUrl(setup);
    assert.deepEqual(
      lines.filter((line) => line.startsWith('Navigate ')),
      [`Navigate ${url}`],
    );
  });

  test('only the page loads: the navigation lock and no external drops, before navigating', () => {
    const navigate = lines.findIndex((line) => line.startsWith('Navigate '));
    const lock = lines.indexOf('add_NavigationStarting');
    const drops = lines.indexOf('put_AllowExternalDrop 0');
    assert.ok(lock >= 0 && lock < navigate, 'locked before navigating');
    assert.ok(drops >= 0 && drops < navigate, 'drops off before navigating');
    assert.deepEqual(
      lines.filter((line) => line.startsWith('NavigationStarting ')),
      [[pageUrl(setup), 0], ...navigations(setup)].map(
        ([url, cancel]) => `NavigationStarting ${url} cancel=${cancel}`,
      ),
    );
  });

  test('the reload keys are swallowed; every other key stays with the engine', () => {
    const navigate = lines.findIndex((line) => line.startsWith('Navigate '));
    const watch = lines.indexOf('add_AcceleratorKeyPressed');
    assert.ok(watch >= 0 && watch < navigate, 'keys watched before navigating');
    assert.deepEqual(
      lines.filter((line) => line.startsWith('AcceleratorKeyPressed ')),
      KEYS.map(([key, handled]) => `AcceleratorKeyPressed ${key} handled=${handled}`),
    );
    assert.equal(count(lines, /^Reload$/), 0);
  });

  test('light app mode: the window and the engine show the light page background', () => {
    const at = fields(lines.find((line) => line.startsWith('window at-controller')));
    assert.equal(at.background, '#f4f2ee');
    assert.ok(lines.includes('put_DefaultBackgroundColor 255 #f4f2ee'), lines.join('\n'));
    assertBackgroundBeforeTheView(lines, '#f4f2ee');
  });

  test('activation moves the focus into the engine; deactivation does not', async () => {
    // The X focus on the window first (nothing gave it yet), then away from it to the
    // root window, the pointer off the window: Wine deactivates the window.
    await xdotool(suite.screen.display, 'windowfocus', '--sync', window);
    await settled(setup, window);
    const before = count(await logLines(setup), /^MoveFocus /);
    await xdotool(suite.screen.display, 'mousemove', '1', '1');
    const { stdout } = await promisify(execFile)('xwininfo', ['-root'], {
      env: { ...process.env, DISPLAY: suite.screen.display },
    });
    const root = /Window id: (0x[0-9a-f]+)/.exec(stdout)[1];
    await xdotool(suite.screen.display, 'windowfocus', root);
    await settled(setup, window);
    assert.equal(count(await logLines(setup), /^MoveFocus /), before, 'not on deactivation');
    await xdotool(suite.screen.display, 'windowfocus', '--sync', window);
    await waitFor(
      'MoveFocus on activation',
      async () => count(await logLines(setup), /^MoveFocus 0$/) > before,
    );
  });

  test('moving tells the engine; resizing sets its bounds to the new client area', async () => {
    const moves = count(await logLines(setup), /^NotifyParentWindowPositionChanged$/);
    await xdotool(suite.screen.display, 'windowmove', window, '100', '80');
    await waitFor(
      'NotifyParentWindowPositionChanged',
      async () => count(await logLines(setup), /^NotifyParentWindowPositionChanged$/) > moves,
    );
    await xdotool(suite.screen.display, 'windowsize', window, '900', '700');
    await waitForLine(setup, /^put_Bounds 0,0,900,700$/);
  });

  test('closing the window closes the view and ends the program with status 0', async () => {
    await press(suite.screen.display, window, 'alt+F4');
    assert.equal(await exitStatus(program), 0);
    const all = await logLines(setup);
    assert.equal(count(all, /^Close /), 1);
    assert.equal(all.at(-1), 'Close window-alive', 'closed last, while its window still existed');
    assert.deepEqual(program.messages(), []);
  });
});

describe('a click on the frame', () => {
  after(endLeftovers);

  test('of the active window brings the focus back into the engine', async () => {
    // Without a window manager nothing draws a frame: Wine draws this program's own.
    const setup = await setUp('frame', { exeName: 'framed.exe' });
    await wine(suite.screen.display, [
      'reg',
      'add',
      'HKCU\\Software\\Wine\\AppDefaults\\framed.exe\\X11 Driver',
      '/v',
      'Decorated',
      '/d',
      'N',
      '/f',
    ]);
    const program = start(setup);
    await waitForLine(setup, /^Navigate /);
    const window = await waitForWindow(suite.screen.display, 'Tallimore');
    await xdotool(suite.screen.display, 'windowfocus', '--sync', window);
    await settled(setup, window);
    const before = count(await logLines(setup), /^MoveFocus 0$/);
    const geometry = await xdotool(suite.screen.display, 'getwindowgeometry', '--shell', window);
    const { X, Y, WIDTH } = Object.fromEntries(geometry.split('\n').map((line) => line.split('=')));
    // The middle of the caption bar, a few pixels below the top edge.
    await xdotool(
      suite.screen.display,
      'mousemove',
      String(Number(X) + Math.floor(Number(WIDTH) / 2)),
      String(Number(Y) + 10),
    );
    await xdotool(suite.screen.display, 'click', '1');
    await waitFor(
      'MoveFocus after the click',
      async () => count(await logLines(setup), /^MoveFocus 0$/) > before,
    );
    await press(suite.screen.display, window, 'alt+F4');
    assert.equal(await exitStatus(program), 0);
  });
});

describe('the engine failing', () => {
  afterEach(endLeftovers);

  const otherFailure = 'The page view could not start.\n\nError code: 0x80004005';
  // The view is tried once more from a new environment, unless another program holds the
  // profile with other options (ERROR_INVALID_STATE); a failed environment is not.
  for (const [mode, reported, message, environments] of [
    ['fail-environment', 'environment-handler E_FAIL', () => otherFailure, 1],
    ['fail-controller', 'controller-handler E_FAIL', () => otherFailure, 2],
    [
      'fail-controller-invalid-state',
      'controller-handler ERROR_INVALID_STATE',
      () => 'The page view could not start.\n\nError code: 0x8007139F',
      1,
    ],
    [
      'fail-environment-denied',
      'environment-handler E_ACCESSDENIED',
      (setup) =>
        'The page view could not start: its profile folder could not be used:\n' +
        `${winPath(setup.local)}\\Tallimore\\webview\n\nError code: 0x80070005`,
      1,
    ],
  ]) {
    test(`${mode}: a handler told of a failure: a message with the code, then status 1`, async () => {
      const setup = await setUp(mode);
      const program = start(setup, mode);
      assert.equal(await dismissMessage(suite.screen.display, program), message(setup));
      assert.equal(await exitStatus(program), 1);
      const lines = await logLines(setup);
      assert.deepEqual(lines.slice(-2), [reported, reported.split(' ')[0] + ' returned']);
      assert.equal(count(lines, /^Navigate /), 0, 'nothing after the handler was called');
      assert.equal(count(lines, /^CreateCoreWebView2EnvironmentWithOptions /), environments);
      assert.equal(program.messages().length, 1, 'one message');
    });
  }

  test('a view that fails once: made from a new environment, and the page is shown', async () => {
    const setup = await setUp('fail-controller-once');
    const program = start(setup, 'fail-controller-once');
    await waitForLine(setup, /^Navigate /);
    const lines = await logLines(setup);
    const environments = lines
      .map((line, index) =>
        line.startsWith('CreateCoreWebView2EnvironmentWithOptions ') ? index : -1,
      )
      .filter((index) => index >= 0);
    assert.equal(environments.length, 2, lines.join('\n'));
    assert.equal(lines[environments[1]], lines[0], 'the second environment asked for as the first');
    const failed = lines.indexOf('controller-handler E_FAIL');
    assert.ok(
      failed > environments[0] && failed < environments[1],
      'the new one after the failure',
    );
    assert.equal(count(lines, /^controller-handler S_OK$/), 1);
    assert.equal(count(lines, /^Navigate /), 1);
    assert.equal(await closeWithAltF4(suite.screen.display, program), 0);
    assert.deepEqual(program.messages(), []);
  });

  // A failure the engine reports before its creation call returns is a refusal too.
  for (const [mode, lastLogged] of [
    ['refuse', ['refused']],
    ['fail-inside', ['environment-handler E_FAIL inside', 'environment-handler returned']],
    ['fail-inside-refuse', ['environment-handler E_FAIL inside', 'environment-handler returned']],
    [
      'fail-controller-inside',
      [
        'controller-handler E_FAIL inside',
        'controller-handler returned',
        'environment-handler returned',
      ],
    ],
  ]) {
    test(`${mode}: the runtime message, then status 0`, async () => {
      const setup = await setUp(mode);
      const program = start(setup, mode);
      assert.equal(await dismissMessage(suite.screen.display, program), RUNTIME_MESSAGE);
      assert.equal(await exitStatus(program), 0);
      const lines = await logLines(setup);
      assert.equal(
        lines[0],
        `CreateCoreWebView2EnvironmentWithOptions browserExecutableFolder=<null> ` +
          `userDataFolder=${winPath(setup.local)}\\Tallimore\\webview options=<null>`,
      );
      assert.deepEqual(lines.slice(-lastLogged.length), lastLogged, lines.join('\n'));
    });
  }
});

describe('closing the window while the engine is starting', () => {
  afterEach(endLeftovers);

  for (const [mode, waitingFor, thenLogged] of [
    ['hold', /^holding$/, null],
    ['hold-controller', /^holding-controller$/, 'controller-handler E_ABORT'],
  ]) {
    test(`${mode}: the program ends cleanly with status 0 and no message`, async () => {
      const setup = await setUp(mode);
      const program = start(setup, mode);
      await waitForLine(setup, waitingFor);
      assert.equal(await closeWithAltF4(suite.screen.display, program), 0);
      assert.deepEqual(program.messages(), []);
      const lines = await logLines(setup);
      if (thenLogged) assert.ok(lines.includes(thenLogged), lines.join('\n'));
      assert.equal(count(lines, /^Navigate /), 0);
    });
  }
});

/** The first call the stand-in logs when started as the installed runtime, by the own route. */
const ownRouteStart = (setup) =>
  'CreateWebViewEnvironmentWithOptionsInternal flag=1 kind=0 ' +
  `userDataFolder=${winPath(setup.local)}\\Tallimore\\webview options=<null>`;

describe('the installed runtime found through the registry', () => {
  afterEach(async () => {
    await endLeftovers();
    await forgetRuntimes(suite.screen.display);
  });

  const cases = [
    { name: 'per machine, 32-bit registry view', found: true },
    { name: 'per user', hive: 'HKCU', view: '/reg:64', found: true },
    { name: 'the beta channel', channel: 'beta', found: true },
    {
      name: 'per machine in the 64-bit view only: not where the updater writes',
      view: '/reg:64',
      found: false,
    },
    { name: 'registered, but its library missing', library: false, found: false },
    { name: 'older than the loader starts (86.0.616.0)', version: '86.0.615.99', found: false },
    { name: 'in a folder not named for a version', version: 'current', found: false },
  ];
  for (const [index, { name, found, ...install }] of cases.entries()) {
    test(`${name}: ${found ? 'started through its own entry point' : 'the runtime message'}`, async () => {
      const setup = await setUp(`registry-${index}`, { loader: false });
      await installRuntime(suite.screen.display, setup.folder, install);
      const program = start(setup);
      if (found) {
        await waitForLine(setup, /^Navigate /);
        const lines = await logLines(setup);
        assert.equal(lines[0], ownRouteStart(setup));
        assert.equal(await closeWithAltF4(suite.screen.display, program), 0);
      } else {
        assert.equal(await dismissMessage(suite.screen.display, program), RUNTIME_MESSAGE);
        assert.equal(await exitStatus(program), 0);
        assert.deepEqual(await logLines(setup), []);
      }
    });
  }
});

describe('a runtime without the later interfaces (ICoreWebView2Controller2 to 4, _19)', () => {
  after(endLeftovers);

  test('the page still loads and other navigations are still refused', async () => {
    const setup = await setUp('old-runtime');
    const program = start(setup, 'old-runtime');
    await waitFor(
      'every navigation',
      async () => count(await logLines(setup), /^NavigationStarting /) === 5,
    );
    const lines = await logLines(setup);
    assert.equal(count(lines, /^put_AllowExternalDrop/), 0);
    assert.equal(count(lines, /^add_DownloadStarting/), 0, 'downloads left to the engine');
    assert.equal(
      lines.find((line) => line.startsWith('environment ')),
      'environment WEBVIEW2_DEFAULT_BACKGROUND_COLOR=FFF4F2EE',
      'the background in the environment the older runtime reads',
    );
    assert.equal(count(lines, /^CreateCoreWebView2ControllerOptions/), 0);
    assert.equal(count(lines, /^CreateCoreWebView2Controller$/), 1);
    assert.deepEqual(
      lines.filter((line) => / cancel=/.test(line)).map((line) => line.slice(-8)),
      ['cancel=0', ...navigations(setup).map(([, cancel]) => `cancel=${cancel}`)],
    );
    assert.equal(count(lines, /^unexpected /), 0);
    assert.equal(await closeWithAltF4(suite.screen.display, program), 0);
  });
});

describe('minimised and restored', () => {
  afterEach(endLeftovers);

  // Each call of the host, from the stand-in's minimise to its restore and after.
  async function minimiseAndRestore(name, mode) {
    const setup = await setUp(name);
    const program = start(setup, mode, { TALLIMORE_STANDIN_MINIMISE: 'restore' });
    await waitForLine(setup, /^window restored /);
    const lines = await logLines(setup);
    const minimised = lines.indexOf('minimised');
    const restored = lines.indexOf('restored');
    assert.equal(await closeWithAltF4(suite.screen.display, program), 0);
    const calls = (from, to) =>
      lines.slice(from, to).filter((line) => /^(put_IsVisible|put_Memory|MoveFocus)/.test(line));
    const lastNavigation = lines.findLastIndex((line) => line.startsWith('NavigationStarting'));
    return {
      before: calls(0, lastNavigation),
      minimising: calls(lastNavigation, minimised),
      restoring: calls(minimised, restored),
      window: fields(lines.find((line) => line.startsWith('window restored'))),
    };
  }

  test('the view is hidden and kept small while minimised, then shown and focused again', async () => {
    const { before, minimising, restoring, window } = await minimiseAndRestore('minimise', '');
    assert.ok(!before.some((line) => line.startsWith('put_')), 'nothing changed before');
    assert.deepEqual(minimising, ['put_IsVisible 0', 'put_MemoryUsageTargetLevel 1']);
    assert.deepEqual(restoring.slice(0, 2), ['put_IsVisible 1', 'put_MemoryUsageTargetLevel 0']);
    assert.ok(restoring.includes('MoveFocus 0'), 'the focus back into the engine');
    assert.equal(window.focus, 'engine');
  });

  test('a runtime without ICoreWebView2_19: hidden and shown only', async () => {
    const { minimising, restoring } = await minimiseAndRestore('minimise-old', 'old-runtime');
    assert.deepEqual(minimising, ['put_IsVisible 0']);
    assert.deepEqual(restoring.slice(0, 1), ['put_IsVisible 1']);
    assert.ok(restoring.includes('MoveFocus 0'));
  });
});

describe('sized by the user', () => {
  afterEach(endLeftovers);

  test('the window keeps a client area of at least 420 x 480, where the page fits', async () => {
    const setup = await setUp('shrunk');
    const program = start(setup, '', { TALLIMORE_STANDIN_SHRINK: '1' });
    await waitForLine(setup, /^window shrunk /);
    const { client } = fields(
      (await logLines(setup)).find((line) => line.startsWith('window shrunk')),
    );
    assert.equal(client, '0,0,420,480');
    assert.equal(await closeWithAltF4(suite.screen.display, program), 0);
  });
});

describe('an engine process failing while the page is shown', () => {
  afterEach(endLeftovers);

  const closeAndCollect = async (setup, program) => {
    assert.equal(await closeWithAltF4(suite.screen.display, program), 0);
    const lines = await logLines(setup);
    return lines.slice(lines.indexOf('ProcessFailed returned') + 1);
  };

  // COREWEBVIEW2_PROCESS_FAILED_KIND: 1 render process exited, 2 render process
  // unresponsive, 4 utility process exited, 6 GPU process exited.
  test('the page process ended: the page is loaded again', async () => {
    const setup = await setUp('failed-1');
    const program = start(setup, '', { TALLIMORE_STANDIN_FAILURES: '1' });
    await waitForLine(setup, /^Reload$/);
    const after = await closeAndCollect(setup, program);
    assert.equal(after[0], 'Reload');
    assert.equal(count(after, /^CreateCoreWebView2/), 0, 'the same engine');
  });

  for (const [kind, name] of [
    ['2', 'the page process hangs once (it may come back)'],
    ['4', 'a utility process ended'],
    ['6', 'the GPU process ended'],
  ]) {
    test(`${name}: left to the engine`, async () => {
      const setup = await setUp(`failed-${kind}`);
      const program = start(setup, '', { TALLIMORE_STANDIN_FAILURES: kind });
      await waitForLine(setup, /^ProcessFailed returned$/);
      const after = await closeAndCollect(setup, program);
      assert.deepEqual(after, ['Close window-alive'], 'nothing but the close at the end');
    });
  }

  test('the page process hangs on: one question after 15 s, and Yes reloads the page', async () => {
    const setup = await setUp('hangs');
    const program = start(setup, '', { TALLIMORE_STANDIN_HANG: '1000' });
    await waitForLine(setup, /^hanging$/);
    const hangSeen = Date.now();
    const window = await waitForWindow(suite.screen.display, 'Tallimore');
    const [question] = await waitFor(
      'the question',
      async () => {
        const texts = program.messages();
        return texts.length ? texts : null;
      },
      60000,
    );
    assert.equal(
      question,
      'The page is not responding. Reload it? Entries typed since the last start can be ' +
        'brought back with Restore last entries.',
    );
    const waited = Date.now() - hangSeen;
    assert.ok(waited >= 15000, `asked once the hang had lasted 15 s, not after ${waited} ms`);
    const reports = (lines) => count(lines, /^ProcessFailed 2$/);
    const asked = reports(await logLines(setup));
    assert.equal(count(await logLines(setup), /^Reload$/), 0, 'nothing reloaded before the answer');
    // The engine goes on reporting while the question is open: no second box.
    await waitFor(
      'more reports while the question is open',
      async () => reports(await logLines(setup)) >= asked + 3,
    );
    assert.equal(program.messages().length, 1, 'one box at a time');
    const [box] = await waitFor('the question box', async () => {
      const others = (await windowsNamed(suite.screen.display, 'Tallimore')).filter(
        (id) => id !== window,
      );
      return others.length ? others : null;
    });
    await press(suite.screen.display, box, 'Return');
    await waitForLine(setup, /^Reload$/);
    assert.equal(program.messages().length, 1);
    assert.equal(await closeWithAltF4(suite.screen.display, program), 0);
    assert.equal(count(await logLines(setup), /^Reload$/), 1);
  });

  test('the browser process ended: a new engine in the same window goes to the page', async () => {
    const setup = await setUp('failed-browser');
    const program = start(setup, '', { TALLIMORE_STANDIN_FAILURES: '0' });
    await waitFor('the page again', async () => count(await logLines(setup), /^Navigate /) === 2);
    const lines = await logLines(setup);
    const after = lines.slice(lines.indexOf('ProcessFailed returned') + 1);
    assert.equal(after[0], 'Close window-alive', 'the old view closed first');
    assert.match(after[1], /^CreateCoreWebView2EnvironmentWithOptions /);
    assert.equal(after[1], lines[0], 'started as the first time');
    const navigations = lines.filter((line) => line.startsWith('Navigate '));
    assert.equal(navigations[1], navigations[0]);
    assert.equal(count(lines, /^window at-controller .*rect=/), 2);
    const [first, second] = lines
      .filter((line) => line.startsWith('window at-controller'))
      .map((line) => fields(line).rect.split(',').slice(0, 2));
    assert.deepEqual(second, first, 'in the same window, where it was');
    assert.equal(count(lines, /^unexpected /), 0);
    assert.equal(await closeWithAltF4(suite.screen.display, program), 0);
    assert.deepEqual(program.messages(), []);
  });

  // What ends the same way: the program says so, then closes as when the user closes it.
  for (const [name, failures, again, times, why] of [
    ['the page process ended again right after its reload', '1,1', /^Reload$/, 1, 'reloaded once'],
    [
      'the browser process ended twice in a row',
      '0,0',
      /^CreateCoreWebView2EnvironmentWithOptions /,
      2,
      'started again once',
    ],
  ]) {
    test(`${name}: a message, then a clean close`, async () => {
      const setup = await setUp(`failed-twice-${failures.replace(',', '-')}`);
      const program = start(setup, '', { TALLIMORE_STANDIN_FAILURES: failures });
      assert.equal(
        await dismissMessage(suite.screen.display, program),
        'The page view stopped working and could not be restarted.',
      );
      assert.equal(await exitStatus(program), 0);
      const lines = await logLines(setup);
      assert.equal(count(lines, again), times, why);
      assert.equal(lines.at(-1), 'Close window-alive', 'the view closed with the window');
    });
  }
});

describe("Windows' app mode", () => {
  afterEach(async () => {
    await endLeftovers();
    await setAppMode('light');
  });

  const personalize = 'HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize';
  const setAppMode = (mode) =>
    wine(suite.screen.display, [
      'reg',
      'add',
      personalize,
      '/v',
      'AppsUseLightTheme',
      '/t',
      'REG_DWORD',
      '/d',
      mode === 'dark' ? '0' : '1',
      '/f',
    ]);

  test('dark from the first frame, and light again when the setting changes', async () => {
    await setAppMode('dark');
    const setup = await setUp('dark');
    const program = start(setup, '', { TALLIMORE_STANDIN_SCHEME: 'light' });
    await waitForLine(setup, /^window scheme-switched /);
    const lines = await logLines(setup);
    const first = fields(lines.find((line) => line.startsWith('window at-controller')));
    assert.equal(first.background, '#141618', 'the dark page background before the engine');
    const switched = lines.findIndex((line) => line.startsWith('window scheme-switched'));
    const navigate = lines.findIndex((line) => line.startsWith('Navigate '));
    assert.ok(
      lines.slice(0, navigate).includes('put_DefaultBackgroundColor 255 #141618'),
      'the engine dark before the page',
    );
    assertBackgroundBeforeTheView(lines, '#141618');
    assert.equal(
      lines.slice(navigate, switched).findLast((line) => line.startsWith('put_Default')),
      'put_DefaultBackgroundColor 255 #f4f2ee',
    );
    assert.equal(fields(lines[switched]).background, '#f4f2ee');
    assert.equal(await closeWithAltF4(suite.screen.display, program), 0);
  });
});

describe('one program per profile', () => {
  afterEach(endLeftovers);

  // A second copy of the program (another folder, the same LocalAppData) with a log of
  // its own: it must never get as far as the engine.
  async function secondCopy(setup, name) {
    const other = await setUp(name);
    return { ...other, local: setup.local };
  }

  test('a second start shows the minimised first window and ends with status 0', async () => {
    const setup = await setUp('first');
    const first = start(setup, '', { TALLIMORE_STANDIN_MINIMISE: 'stay' });
    await waitForLine(setup, /^minimised$/);
    const shown = count(await logLines(setup), /^put_IsVisible 1$/);
    const other = await secondCopy(setup, 'second');
    const second = start(other);
    assert.equal(await exitStatus(second), 0);
    assert.deepEqual(await logLines(other), [], 'the second start never reached the engine');
    assert.deepEqual(second.messages(), []);
    await waitFor(
      'the first window restored',
      async () => count(await logLines(setup), /^put_IsVisible 1$/) > shown,
    );
    assert.equal((await windowsNamed(suite.screen.display, 'Tallimore')).length, 1);
    assert.equal(await closeWithAltF4(suite.screen.display, first), 0);
  });

  test('a start while the first is still starting its engine ends with status 0', async () => {
    const setup = await setUp('first-holding');
    const first = start(setup, 'hold');
    await waitForLine(setup, /^holding$/);
    const other = await secondCopy(setup, 'second-holding');
    const second = start(other);
    assert.equal(await exitStatus(second), 0);
    assert.deepEqual(await logLines(other), []);
    assert.equal((await windowsNamed(suite.screen.display, 'Tallimore')).length, 1);
    assert.equal(await closeWithAltF4(suite.screen.display, first), 0);
  });

  test('a start while a copy with other rights holds the profile says so, then status 0', async () => {
    // The guard held as an elevated copy holds it for a start without elevation: one
    // that this start may not open. No window answers.
    const setup = await setUp('other-rights');
    const other = { ...setup, local: path.join(setup.folder, 'local') };
    const guardLog = path.join(setup.folder, 'guard.log');
    startProgram({
      display: suite.screen.display,
      exe: path.join(WINEPREFIX, 'drive_c', 'windows', 'system32', 'rundll32.exe'),
      args: [`${winPath(STANDIN)},HoldProfileGuard`, `${winPath(other.local)}\\Tallimore\\webview`],
      env: { TALLIMORE_STANDIN_LOG: winPath(guardLog) },
    });
    await waitFor('the guard held', async () => / held$/m.test(await readText(guardLog)));
    const program = start(other);
    assert.equal(
      await dismissMessage(suite.screen.display, program),
      'Tallimore is already running with other rights (for example, started with "Run as ' +
        'administrator"). Close that window, then start Tallimore again.',
    );
    assert.equal(await exitStatus(program), 0);
    assert.deepEqual(await logLines(other), [], 'it never reached the engine');
  });

  test('two starts at once give one window', async () => {
    const setup = await setUp('together');
    const other = await secondCopy(setup, 'together-too');
    const programs = [start(setup), start(other)];
    const logs = [setup, other];
    const [winner] = await waitFor('one program at the page', async () => {
      for (const [index, log] of logs.entries())
        if ((await logLines(log)).some((line) => line.startsWith('Navigate '))) return [index];
      return null;
    });
    assert.equal(await exitStatus(programs[1 - winner]), 0, 'the other one ended');
    assert.deepEqual(await logLines(logs[1 - winner]), []);
    assert.equal((await windowsNamed(suite.screen.display, 'Tallimore')).length, 1);
    assert.equal(await closeWithAltF4(suite.screen.display, programs[winner]), 0);
  });
});

describe('a small screen (a Wine desktop of 1366 x 768)', () => {
  after(endLeftovers);

  test('the whole window, title bar included, is inside the screen', async () => {
    const setup = await setUp('small-screen');
    startProgram({
      display: suite.screen.display,
      exe: setup.exe,
      localAppData: setup.local,
      desktop: '1366x768',
      env: { TALLIMORE_STANDIN_LOG: winPath(setup.log) },
    });
    await waitForLine(setup, /^Navigate /);
    const lines = await logLines(setup);
    const navigate = lines.findIndex((line) => line.startsWith('Navigate '));
    const windows = lines.slice(0, navigate).filter((line) => line.startsWith('window at-'));
    assert.ok(windows.length >= 2, 'the window seen when made and when sized');
    for (const line of windows) {
      const { screen, rect } = fields(line);
      assert.equal(screen, '1366x768');
      const [left, top, right, bottom] = rect.split(',').map(Number);
      assert.ok(left >= 0 && top >= 0 && right <= 1366 && bottom <= 768, line);
    }
  });
});

describe('the program as shipped, with a WebView2Loader.dll beside it', () => {
  afterEach(async () => {
    await endLeftovers();
    await forgetRuntimes(suite.screen.display);
  });

  const traced = { WINEDEBUG: '-all,trace+msgbox,+loaddll' };
  const LOADER_BESIDE = 'app\\WebView2Loader.dll';
  // Wine names each library it loads on its standard error, its path's backslashes doubled.
  const loaded = (program, file) =>
    program
      .stderr()
      .split('\n')
      .some(
        (line) =>
          / Loaded L"/.test(line) &&
          line.replaceAll('\\\\', '\\').toLowerCase().includes(file.toLowerCase()),
      );

  test('an unsigned one is not loaded: the runtime message without a runtime', async () => {
    const setup = await setUp('shipped-alone', { from: SHIPPED_EXE });
    const program = start(setup, '', traced);
    assert.equal(await dismissMessage(suite.screen.display, program), RUNTIME_MESSAGE);
    assert.equal(await exitStatus(program), 0);
    assert.deepEqual(await logLines(setup), [], 'the file beside it never ran');
    assert.ok(!loaded(program, LOADER_BESIDE), program.stderr());
  });

  test('an unsigned one is not loaded: the installed runtime is started instead', async () => {
    const setup = await setUp('shipped-runtime', { from: SHIPPED_EXE });
    await installRuntime(suite.screen.display, setup.folder);
    const program = start(setup, '', traced);
    await waitForLine(setup, /^Navigate /);
    const lines = await logLines(setup);
    assert.equal(lines[0], ownRouteStart(setup));
    assert.equal(count(lines, /^CreateCoreWebView2EnvironmentWithOptions /), 0);
    assert.ok(loaded(program, 'x64\\EmbeddedBrowserWebView.dll'), 'the trace names the runtime');
    assert.ok(!loaded(program, LOADER_BESIDE), program.stderr());
    assert.equal(await closeWithAltF4(suite.screen.display, program), 0);
  });

  test("Microsoft's loader with one byte changed is not loaded", async () => {
    const tampered = path.join(suite.work, 'tampered-WebView2Loader.dll');
    const bytes = await readFile(LOADER);
    bytes[0x2000] ^= 0xff; // in its code, which the signature covers
    await writeFile(tampered, bytes);
    const setup = await setUp('shipped-tampered', { from: SHIPPED_EXE, loader: tampered });
    await installRuntime(suite.screen.display, setup.folder);
    const program = start(setup, '', traced);
    await waitForLine(setup, /^Navigate /);
    assert.ok(loaded(program, 'x64\\EmbeddedBrowserWebView.dll'), 'the trace names the runtime');
    assert.ok(!loaded(program, LOADER_BESIDE), program.stderr());
    assert.equal(await closeWithAltF4(suite.screen.display, program), 0);
  });

  test("Microsoft's own loader is loaded, and it starts the installed runtime", async () => {
    const setup = await setUp('shipped-microsoft', { from: SHIPPED_EXE, loader: LOADER });
    await installRuntime(suite.screen.display, setup.folder);
    const program = start(setup, '', traced);
    await waitForLine(setup, /^Navigate /);
    assert.ok(loaded(program, LOADER_BESIDE), program.stderr());
    assert.equal(await closeWithAltF4(suite.screen.display, program), 0);
  });
});

describe("the page's files, through the engine's downloads", () => {
  after(endLeftovers);

  test("the page's own are saved where the save dialog says; others are refused unasked", async () => {
    const setup = await setUp('downloads');
    const chosen = path.join(setup.folder, 'chosen');
    await mkdir(chosen);
    const id = 'cc2518c6-3dab-4ea7-b18a-e8b215ca62d1';
    const engineFolder = 'C:\\users\\Public\\Downloads\\';
    // The download, the name the page gave it, how the save dialog is answered (none: no
    // dialog may open), and the host's answer to the engine.
    const downloads = [
      [`blob:null/${id}`, 'Tallimore backup 2026-12-17.json', 'accept'],
      // Typed without an extension: the file keeps its own.
      ['data:text/csv;charset=utf-8,a%2Cb', 'Tallimore bills 2026-12-17.csv', 'typed'],
      [`blob:file:///${id}`, 'con.json', 'cancel'],
      ['http://127.0.0.1:9/setup.exe', 'setup.exe', null],
      [`blob:https://example.com/${id}`, 'backup.json', null],
      ['file:///C:/Windows/System32/calc.exe', 'calc.exe', null],
    ];
    const answers = {
      accept: 'accept',
      cancel: 'cancel',
      typed: winPath(path.join(chosen, 'bills')),
    };
    const program = start(setup, '', {
      TALLIMORE_STANDIN_DOWNLOADS: downloads.map(([uri]) => uri).join(' '),
      TALLIMORE_STANDIN_DOWNLOAD_NAMES: downloads.map(([, name]) => name).join('|'),
      TALLIMORE_STANDIN_SAVE: downloads
        .filter(([, , dialog]) => dialog)
        .map(([, , dialog]) => answers[dialog])
        .join(' '),
    });
    await waitFor(
      'an answer to every download',
      async () => {
        const seen = (await logLines(setup)).filter((line) =>
          /^(DownloadStarting|save-dialog) /.test(line),
        );
        if (count(seen, /^DownloadStarting /) < downloads.length)
          throw new Error(`seen: ${seen.join(' | ') || 'none'}`);
        return true;
      },
      60000,
    );
    const lines = await logLines(setup);
    assert.ok(
      lines.indexOf('add_DownloadStarting') <
        lines.findIndex((line) => line.startsWith('Navigate ')),
      'downloads watched before navigating',
    );
    // save-dialog owner=… name=… documents=…: the name as the dialog opened with it.
    const dialogs = lines
      .map((line) => line.match(/^save-dialog owner=(\S+) name=(.*) documents=(.*)$/))
      .filter(Boolean)
      .map(([, owner, name, folder]) => ({ owner, name, folder }));
    assert.deepEqual(
      dialogs.map(({ owner, name }) => [owner, name]),
      [
        ['host', 'Tallimore backup 2026-12-17.json'],
        ['host', 'Tallimore bills 2026-12-17.csv'],
        ['host', '_con.json'], // a device name made a file name
      ],
      "one dialog for each of the page's own, owned by the window, with the page's name",
    );
    const documents = dialogs[0].folder;
    assert.match(documents, /^[A-Z]:\\.*\\Documents$/i);
    const expected = {
      accept: `deferred=1 cancel=0 handled=1 path=${documents}\\Tallimore backup 2026-12-17.json`,
      typed: `deferred=1 cancel=0 handled=1 path=${answers.typed}.csv`,
      cancel: `deferred=1 cancel=1 handled=0 path=${engineFolder}con.json`,
    };
    assert.deepEqual(
      lines.filter((line) => line.startsWith('DownloadStarting ')),
      downloads.map(
        ([uri, name, dialog]) =>
          `DownloadStarting ${uri} ` +
          (expected[dialog] ?? `deferred=0 cancel=1 handled=0 path=${engineFolder}${name}`),
      ),
    );
    assert.equal(count(lines, /^StateChanged completed$/), 2, 'both chosen files written');
    assert.deepEqual(program.messages(), [], 'and nothing to say about them');
    assert.equal(count(lines, /^unexpected /), 0);
    assert.equal(await closeWithAltF4(suite.screen.display, program), 0);
  });

  test('a file the engine could not write: the user is told which, and the window stays', async () => {
    const setup = await setUp('download-fails');
    const chosen = winPath(path.join(setup.folder, 'full-disk.json'));
    const program = start(setup, '', {
      TALLIMORE_STANDIN_DOWNLOADS: 'blob:null/0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0',
      TALLIMORE_STANDIN_DOWNLOAD_NAMES: 'Tallimore backup 2026-12-17.json',
      TALLIMORE_STANDIN_SAVE: chosen,
      TALLIMORE_STANDIN_WRITE: 'fail',
    });
    assert.equal(
      await dismissMessage(suite.screen.display, program),
      `The file could not be saved:\n${chosen}\n\nThe folder may not allow writing, or the disk ` +
        'may be full. Save it again, to another folder.',
    );
    assert.ok((await logLines(setup)).includes('StateChanged interrupted no-space'));
    assert.equal(await closeWithAltF4(suite.screen.display, program), 0);
  });
});
