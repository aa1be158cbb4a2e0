// First start on a fresh account: the window, the page file, the profile, the page
// running in the engine, focus, no context menu or developer tools, and a clean exit.
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import net from 'node:net';
import { describe, it } from 'node:test';
import * as e2e from './lib.mjs';

const INSPECTOR_PORT = 40000 + (process.pid % 10000) * 2; // two ports, below 60000

function portAnswers(port) {
  return new Promise((resolve) => {
    const socket = net.connect(port, '127.0.0.1');
    socket.on('connect', () => (socket.destroy(), resolve(true)));
    socket.on('error', () => resolve(false));
  });
}

describe('first start', () => {
  const shared = e2e.sharedScreenAndHome({
    setup: async (s) => {
      // WebKit would open its remote inspector to anyone who sets these.
      s.home.env.WEBKIT_INSPECTOR_HTTP_SERVER = `127.0.0.1:${INSPECTOR_PORT}`;
      s.home.env.WEBKIT_INSPECTOR_SERVER = `127.0.0.1:${INSPECTOR_PORT + 1}`;
      Object.assign(s, await e2e.startLoaded(s.home));
    },
  });

  // Runs `body` with the window at width × height, then gives it back its first size,
  // however `body` ends, for the tests after it.
  async function resized(width, height, body) {
    const { app, home, id } = shared;
    const resize = (w, h) =>
      e2e.tool('xdotool', ['windowsize', '--sync', String(id), String(w), String(h)], home.env);
    try {
      await resize(width, height);
      await e2e.until(`the page at ${width} × ${height}`, async () => {
        const [w, h] = await app.evaluate('return [innerWidth, innerHeight]');
        return w === width && h === height;
      });
      await body();
    } finally {
      await resize(1120, 860);
    }
  }

  it('opens one window "Tallimore" whose client area is 1120 × 860, centred', async () => {
    const { app, home, id } = shared;
    assert.deepEqual(await e2e.findWindows(home.env), [id]);
    assert.deepEqual(await e2e.geometry(home.env, id), {
      x: Math.floor((e2e.SCREEN.width - 1120) / 2),
      y: Math.floor((e2e.SCREEN.height - 860) / 2),
      width: 1120,
      height: 860,
    });
    // The page fills it.
    assert.deepEqual(await app.evaluate('return [innerWidth, innerHeight]'), [1120, 860]);
  });

  it('is resizable and the page follows the new size', async () => {
    const { app, home, id } = shared;
    const hints = await e2e.property(home.env, id, 'WM_NORMAL_HINTS');
    assert.doesNotMatch(hints, /program specified maximum size/);
    await resized(900, 700, async () => {
      assert.deepEqual(await app.evaluate('return [innerWidth, innerHeight]'), [900, 700]);
    });
  });

  it('can be made no smaller than 420 × 480, where the bill card still shows its full width', async () => {
    const { app, home, id } = shared;
    const hints = await e2e.property(home.env, id, 'WM_NORMAL_HINTS');
    assert.match(hints, /program specified minimum size: 420 by 480/);
    await resized(420, 480, async () => {
      const fit = await app.evaluate(
        "const card = document.querySelector('.card.summary').getBoundingClientRect(); " +
          'return [innerWidth, document.documentElement.scrollWidth, card.left >= 0 && card.right <= innerWidth]',
      );
      assert.deepEqual(fit, [420, 420, true]);
    });
  });

  it('carries the icon and the class of its desktop entry', async () => {
    const { home, id } = shared;
    // GTK sends the sizes smallest first, as many as fit one X request (here up to 128).
    const icon = await e2e.property(home.env, id, '_NET_WM_ICON');
    const sizes = [...icon.matchAll(/Icon \((\d+) x (\d+)\)/g)].map((m) => `${m[1]}x${m[2]}`);
    const all = ['16x16', '24x24', '32x32', '48x48', '64x64', '128x128', '256x256'];
    assert.ok(sizes.length >= 6, `icon sizes sent: ${sizes}`);
    assert.deepEqual(sizes, all.slice(0, sizes.length));
    assert.equal(
      await e2e.property(home.env, id, 'WM_CLASS'),
      `WM_CLASS(STRING) = "${e2e.APP_ID}", "${e2e.APP_ID}"\n`,
    );
  });

  it('writes the page file byte for byte and keeps the profile in B/Tallimore/webview', async () => {
    const { app, home } = shared;
    const written = readFileSync(join(home.app, 'app', 'index.html'));
    const [, size, hash] = await app.waitFor(/^page (\d+) ([0-9a-f]{16})$/);
    assert.deepEqual([written.length, e2e.fingerprint(written)], [Number(size), hash]);
    const profile = join(home.app, 'webview');
    assert.equal((await app.waitFor(/^profile (.*)$/))[1], profile);
    // Something the page stores lands in that profile, not in WebKit's default folders.
    await app.evaluate("localStorage.setItem('e2e-probe', '1'); return 1");
    const store = join(profile, 'localstorage', 'file__0.localstorage');
    await e2e.until(`local storage at ${store}`, () => existsSync(store), e2e.WAIT_MS);
    for (const elsewhere of [
      join(home.base, e2e.APP_ID),
      join(home.env.XDG_CACHE_HOME, e2e.APP_ID),
    ])
      assert.ok(!existsSync(elsewhere), `engine data in ${elsewhere}`);
  });

  it('shows the shipped total $110.26, read from the running page', async () => {
    const { app } = shared;
    assert.deepEqual(
      await app.evaluate(
        "return ['total', 'total2'].map((id) => document.getElementById(id).textContent)",
      ),
      ['$110.26', '$110.26'],
    );
  });

  it('puts the keyboard focus into the page', async () => {
    const { app, home } = shared;
    assert.equal(await app.evaluate('return document.hasFocus()'), true);
    // A key typed at the window reaches the page: Tab moves focus to its first field.
    assert.equal(await app.evaluate('document.activeElement.blur(); return 1'), 1);
    await e2e.tool('xdotool', ['key', 'Tab'], home.env);
    await e2e.untilPage(
      app,
      'the focus in a field of the page',
      'return document.activeElement.tagName',
      'INPUT',
    );
  });

  it('opens no context menu on a right-click and no developer tools on their keys', async () => {
    const { app, home, id } = shared;
    const before = await e2e.viewable(home.env);
    const g = await e2e.geometry(home.env, id);
    await e2e.click(home.env, [g.x + 40, g.y + 40], 3);
    await app.waitFor(/^context-menu refused$/); // the click did reach the engine
    for (const key of ['ctrl+shift+i', 'F12', 'ctrl+shift+c'])
      await e2e.tool('xdotool', ['key', key], home.env);
    // Keys pressed after them zoom the page: the window has handled theirs too.
    for (const [key, width] of [
      ['ctrl+plus', 1018],
      ['ctrl+0', 1120],
    ]) {
      await e2e.tool('xdotool', ['key', key], home.env);
      await e2e.untilPage(app, `the page zoomed by ${key}`, 'return innerWidth', width);
    }
    assert.deepEqual(await e2e.viewable(home.env), before);
  });

  it('serves no remote inspector, even when the environment asks for one', async () => {
    assert.equal(await portAnswers(INSPECTOR_PORT), false);
    assert.equal(await portAnswers(INSPECTOR_PORT + 1), false);
  });

  it('ends with exit status 0 when the window is closed', async () => {
    const { app, home, id } = shared;
    await e2e.closeWindow(home.env, id);
    assert.deepEqual(await app.exit(), { code: 0, signal: null });
    assert.ok(!existsSync(join(home.app, 'webview.sock')), 'listening socket left behind');
  });
});

describe('closing while the page still loads', () => {
  const shared = e2e.sharedScreenAndHome();

  it('ends the program with exit status 0', () => {
    const { home } = shared;
    return e2e.withProgram(
      home,
      async (app) => {
        const [id] = await e2e.findWindows(home.env);
        await e2e.closeWindow(home.env, id);
        assert.deepEqual(await app.exit(), { code: 0, signal: null });
      },
      e2e.startReal,
    );
  });
});
