// A temporary home for one start of the program: its own XDG folders under a fresh
// folder, and the environment that points there.
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { until } from './until.mjs';

// `base` is the data folder the program keeps its files in, so its app folder is
// base/Tallimore; `display` is the X display the environment names (none if null).
export function tempHome(display, { name = 'home', base: baseName = 'data' } = {}) {
  const root = mkdtempSync(join(tmpdir(), 'tallimore-e2e-'));
  const home = join(root, name);
  const base = join(home, baseName);
  for (const dir of [home, base, join(home, '.config'), join(home, '.cache')])
    mkdirSync(dir, { recursive: true });
  const env = {
    PATH: process.env.PATH,
    LANG: 'C.UTF-8',
    ...(display && { DISPLAY: display, GDK_BACKEND: 'x11' }),
    HOME: home,
    XDG_DATA_HOME: base,
    XDG_CONFIG_HOME: join(home, '.config'),
    XDG_CACHE_HOME: join(home, '.cache'),
    NO_AT_BRIDGE: '1',
  };
  return {
    root,
    home,
    base,
    app: join(base, 'Tallimore'),
    env,
    // The engine's helper processes may still write their caches for a moment after
    // the program has exited.
    remove: () =>
      until(`the removal of ${root}`, () => {
        rmSync(root, { recursive: true, force: true });
        return true;
      }),
  };
}
