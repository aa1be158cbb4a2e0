// tallimore.exe under Wine with the stand-in engine (standin/standin.cpp), which logs every
// call the host makes on the WebView2 interfaces together with what it sees of the window.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { copyFile, mkdir } from 'node:fs/promises';
import path from 'node:path';
import { promisify } from 'node:util';
import { after, afterEach, before, describe, test } from 'node:test';
import {
  EXE,
  RUNTIME_MESSAGE,
  SCREEN,
  STANDIN,
  dismissMessage,
  endLeftovers,
  exitStatus,
  forgetRuntimes,
  installRuntime,
  press,
  readText,
  sleep,
  startProgram,
  waitFor,
  waitForWindow,
  wine,
  winPath,
  xdotool,
  wineSuite,
} from './wine.mjs';

const WIDTH = 1120;
const HEIGHT = 860;

const suite = wineSuite();

/**
 * A folder with a copy of the program, named `exeName` (and the stand-in beside it as WebView2Loader.dll
 * unless `loader` is false), a LocalAppData folder whose path needs percent-encoding in a
 * URL, and the stand-in's log file.
 */
async function setUp(name, { loader = true, exeName = 'tallimore.exe' } = {}) {
  const folder = path.join(suite.work, name);
  const app = path.join(folder, 'app');
  await mkdir(app, { recursive: true });
  const exe = path.join(app, exeName);
  await copyFile(EXE, exe);
  if (loader) await copyFile(STANDIN, path.join(app, 'WebView2Loader.dll'));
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

function start(setup, mode = '') {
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

describe('the engine found beside the program', () => {
  let setup;
  let program;
  let lines;
  let window;
  before(async () => {
    setup = await setUp('beside');
    program = start(setup);
    await waitForLine(setup, /^NavigationStarting .* cancel=0$/);
    await waitFor(
      'every navigation',
      async () => count(await logLines(setup), /^NavigationStarting /) === 5,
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

  test('activation moves the focus into the engine; deactivation does not', async () => {
    // The X focus on the window first (nothing gave it yet), then away from it to the
    // root window, the pointer off the window: Wine deactivates the window.
    await xdotool(suite.screen.display, 'windowfocus', '--sync', window);
    await sleep(500);
    const before = count(await logLines(setup), /^MoveFocus /);
    await xdotool(suite.screen.display, 'mousemove', '1', '1');
    const { stdout } = await promisify(execFile)('xwininfo', ['-root'], {
      env: { ...process.env, DISPLAY: suite.screen.display },
    });
    const root = /Window id: (0x[0-9a-f]+)/.exec(stdout)[1];
    await xdotool(suite.screen.display, 'windowfocus', root);
    await sleep(700);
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
    await sleep(500);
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

  for (const [mode, reported] of [
    ['fail-environment', 'environment-handler E_FAIL'],
    ['fail-controller', 'controller-handler E_FAIL'],
  ]) {
    test(`${mode}: a handler told of a failure ends the program at once with status 1`, async () => {
      const setup = await setUp(mode);
      const program = start(setup, mode);
      assert.equal(await exitStatus(program), 1);
      const lines = await logLines(setup);
      assert.equal(lines.at(-1), reported, 'nothing after the handler was called');
      assert.deepEqual(program.messages(), [], 'no message box');
    });
  }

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
      await press(
        suite.screen.display,
        await waitForWindow(suite.screen.display, 'Tallimore'),
        'alt+F4',
      );
      assert.equal(await exitStatus(program), 0);
      assert.deepEqual(program.messages(), []);
      const lines = await logLines(setup);
      if (thenLogged) assert.ok(lines.includes(thenLogged), lines.join('\n'));
      assert.equal(count(lines, /^Navigate /), 0);
    });
  }
});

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
        assert.equal(
          lines[0],
          'CreateWebViewEnvironmentWithOptionsInternal flag=1 kind=0 ' +
            `userDataFolder=${winPath(setup.local)}\\Tallimore\\webview options=<null>`,
        );
        await press(
          suite.screen.display,
          await waitForWindow(suite.screen.display, 'Tallimore'),
          'alt+F4',
        );
        assert.equal(await exitStatus(program), 0);
      } else {
        assert.equal(await dismissMessage(suite.screen.display, program), RUNTIME_MESSAGE);
        assert.equal(await exitStatus(program), 0);
        assert.deepEqual(await logLines(setup), []);
      }
    });
  }
});

describe('a runtime without the drop setting (no ICoreWebView2Controller4)', () => {
  after(endLeftovers);

  test('the page still loads and other navigations are still refused', async () => {
    const setup = await setUp('old-controller');
    const program = start(setup, 'old-controller');
    await waitFor(
      'every navigation',
      async () => count(await logLines(setup), /^NavigationStarting /) === 5,
    );
    const lines = await logLines(setup);
    assert.equal(count(lines, /^put_AllowExternalDrop/), 0);
    assert.deepEqual(
      lines.filter((line) => / cancel=/.test(line)).map((line) => line.slice(-8)),
      ['cancel=0', ...navigations(setup).map(([, cancel]) => `cancel=${cancel}`)],
    );
    assert.equal(count(lines, /^unexpected /), 0);
    await press(
      suite.screen.display,
      await waitForWindow(suite.screen.display, 'Tallimore'),
      'alt+F4',
    );
    assert.equal(await exitStatus(program), 0);
  });
});
