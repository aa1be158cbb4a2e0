// The X side of the tests: a private screen, and the tools that find, look at, drive
// and close the windows on it. XWIN is the tests' own small X client (tests/e2e/xwin.cpp).
import { execFile } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { TITLE } from './program.mjs';
import { WAIT_MS, until } from './until.mjs';
import { startXvfb } from './xvfb.mjs';

const run = promisify(execFile);

export const XWIN = process.env.TALLIMORE_XWIN;
export const SCREEN = { width: 1280, height: 1024 };

// A private Xvfb display of SCREEN's size.
export function startDisplay() {
  return startXvfb(SCREEN);
}

// Runs a tool to its end and gives its standard output.
export async function tool(cmd, args, env, opts = {}) {
  const { stdout } = await run(cmd, args, {
    env,
    timeout: WAIT_MS,
    maxBuffer: 64 << 20,
    ...opts,
  });
  return stdout;
}

// Visible windows named exactly `title` (the id of each), waiting until there is one.
// xdotool gives up with BadWindow when some other window vanishes while it searches;
// that is no answer, so it asks again.
export function findWindows(env, title = TITLE) {
  const search = ['search', '--sync', '--onlyvisible', '--name', `^${title}$`];
  return until(
    `a visible window "${title}"`,
    async () => (await tool('xdotool', search, env)).split('\n').filter(Boolean).map(Number),
    WAIT_MS,
  );
}

// Waits until no visible window is named `title`. The X server takes down a killed
// program's window only once it notices the connection has gone, so an earlier
// program's window can outlive its process for a moment.
export function untilNoWindow(env, title = TITLE) {
  return until(
    `no visible window "${title}"`,
    async () => {
      try {
        await tool('xdotool', ['search', '--onlyvisible', '--name', `^${title}$`], env);
        return false;
      } catch (e) {
        return e.code === 1 && !e.stderr; // no such window
      }
    },
    WAIT_MS,
  );
}

export async function geometry(env, id) {
  const out = await tool('xwininfo', ['-id', String(id)], env);
  const field = (name) => Number(new RegExp(`${name}:\\s+(-?\\d+)`).exec(out)[1]);
  return {
    x: field('Absolute upper-left X'),
    y: field('Absolute upper-left Y'),
    width: field('Width'),
    height: field('Height'),
  };
}

export async function property(env, id, name) {
  return tool('xprop', ['-id', String(id), name], env);
}

// The window that has the keyboard focus.
export async function focusedWindow(env) {
  return Number(await tool('xdotool', ['getwindowfocus'], env));
}

// The viewable top-level windows: [{id, x, y, width, height, overrideRedirect}].
export async function viewable(env) {
  const out = await tool(XWIN, ['viewable'], env);
  return out
    .split('\n')
    .filter(Boolean)
    .map((l) => {
      const [id, x, y, width, height, o] = l.split(' ').map(Number);
      return { id, x, y, width, height, overrideRedirect: o === 1 };
    });
}

// Closes the window as the user's "close" would (WM_DELETE_WINDOW).
export async function closeWindow(env, id) {
  await tool(XWIN, ['close', String(id)], env);
}

export async function click(env, [x, y], button = 1) {
  // --sync waits for the pointer to move, which takes xdotool's whole wait (seconds)
  // where the pointer is already there: a second click on the same button.
  const at = /X=(-?\d+)\s+Y=(-?\d+)/.exec(
    await tool('xdotool', ['getmouselocation', '--shell'], env),
  );
  const there = at !== null && Number(at[1]) === x && Number(at[2]) === y;
  await tool(
    'xdotool',
    ['mousemove', ...(there ? [] : ['--sync']), String(x), String(y), 'click', String(button)],
    env,
  );
}

// Types into the focused field of the window: selects what is there and replaces it.
export async function replaceText(env, text) {
  await tool('xdotool', ['key', '--clearmodifiers', 'ctrl+a'], env);
  await tool('xdotool', ['type', '--delay', '20', text], env);
}

// Waits until window `id` shows a drawn page: two shots in a row (taken into `folder`)
// are the same and show more than the few colours of a blank window.
export async function untilPageDrawn(env, id, folder) {
  const file = join(folder, 'shot.png');
  let previous;
  await until(
    'the page drawn and settled in the window',
    async () => {
      await tool('import', ['-window', String(id), file], env);
      const colours = Number(await tool('identify', ['-format', '%k', file], env));
      const current = readFileSync(file);
      const settled = colours > 16 && previous?.equals(current);
      previous = current;
      return settled;
    },
    WAIT_MS,
    500,
  );
}
