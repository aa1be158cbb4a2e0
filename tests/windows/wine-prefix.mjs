// Prepares (`create`) or shuts down (`stop`) the Wine prefix that the Windows tests share:
// a fresh prefix per test run, made once, since `wineboot -i` takes a while.
import { execFile } from 'node:child_process';
import { mkdir, rm } from 'node:fs/promises';
import { promisify } from 'node:util';

const run = promisify(execFile);
const [action] = process.argv.slice(2);
const {
  TALLIMORE_WINE: wine,
  TALLIMORE_WINESERVER: wineserver,
  TALLIMORE_WINEPREFIX: prefix,
} = process.env;
if (!wine || !wineserver || !prefix) throw new Error('run through ctest (Wine paths not set)');

const env = {
  ...process.env,
  WINEPREFIX: prefix,
  WINEDEBUG: '-all',
  WINEDLLOVERRIDES: 'mscoree,mshtml=', // no Mono or Gecko installer
};
delete env.DISPLAY; // nothing here needs a screen

await run(wineserver, ['-k'], { env }).catch(() => {}); // a server left from an earlier run
if (action === 'create') {
  await rm(prefix, { recursive: true, force: true });
  await mkdir(prefix, { recursive: true });
  await run(wine, ['wineboot', '-i'], { env, timeout: 240000 });
  // Without a window manager nobody sends WM_TAKE_FOCUS: let X focus activate windows.
  await run(
    wine,
    ['reg', 'add', 'HKCU\\Software\\Wine\\X11 Driver', '/v', 'UseTakeFocus', '/d', 'N', '/f'],
    { env },
  );
  await run(wineserver, ['-w'], { env, timeout: 60000 });
} else if (action !== 'stop') {
  throw new Error(`unknown action ${action}`);
}
