// "Copy breakdown" puts the breakdown on the desktop's clipboard, and a desktop that
// prefers a dark theme gets the page's dark scheme.
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import * as e2e from './lib.mjs';

describe('desktop integration', () => {
  let display;
  before(async () => (display = await e2e.startDisplay()));
  after(async () => display?.stop());

  // Runs the program on a fresh home prepared by `setup` (which may return a function
  // that undoes what it started), hands it to `body`, and closes it again.
  async function withProgram(setup, body) {
    const home = e2e.tempHome(display.display);
    let undo;
    try {
      undo = await setup?.(home);
      await e2e.withProgram(home, async (app, id) => {
        await body(app, home, id);
        await e2e.closeWindow(home.env, id);
        assert.equal((await app.exit()).code, 0);
        assert.doesNotMatch(app.stderr, /CRITICAL/);
      });
    } finally {
      await undo?.();
      await home.remove();
    }
  }

  it('copies the breakdown to the clipboard on a click of "Copy breakdown"', () =>
    withProgram(null, async (app, home, id) => {
      const caption = "return document.getElementById('copy').textContent";
      await e2e.click(home.env, await e2e.centreOf(app, home.env, id, '#copy'));
      await e2e.untilPage(app, 'the caption "Copied \u2713"', caption, 'Copied \u2713');
      const clip = await e2e.tool('xclip', ['-o', '-selection', 'clipboard'], home.env);
      const expected = await app.evaluate('return breakdownNow()');
      assert.match(expected, /TOTAL: \$110\.26/);
      assert.equal(clip, expected);
    }));

  const dark = "return matchMedia('(prefers-color-scheme: dark)').matches";
  const background = 'return getComputedStyle(document.body).backgroundColor';
  const preferDark = (home) => {
    mkdirSync(join(home.env.XDG_CONFIG_HOME, 'gtk-3.0'), { recursive: true });
    writeFileSync(
      join(home.env.XDG_CONFIG_HOME, 'gtk-3.0', 'settings.ini'),
      '[Settings]\ngtk-application-prefer-dark-theme=1\n',
    );
  };
  // The desktop's settings portal on a session bus of its own (0 none, 1 dark, 2 light,
  // "wrong": a reply of another type).
  const portal = (scheme, also) => async (home) => {
    also?.(home);
    const p = await e2e.startPortal(scheme);
    home.env.DBUS_SESSION_BUS_ADDRESS = p.address;
    return p.stop;
  };
  let lightBackground;
  for (const c of [
    { desktop: 'no preference', setup: null, isDark: false },
    {
      desktop: 'gtk-application-prefer-dark-theme in settings.ini',
      setup: preferDark,
      isDark: true,
    },
    {
      desktop: 'a dark GTK theme',
      setup: (home) => void (home.env.GTK_THEME = 'Adwaita:dark'),
      isDark: true,
    },
    { desktop: 'the portal preferring dark', setup: portal(1), isDark: true },
    {
      desktop: 'the portal preferring light over a dark GTK setting',
      setup: portal(2, preferDark),
      isDark: false,
    },
    {
      desktop: 'the portal without preference and a dark GTK setting',
      setup: portal(0, preferDark),
      isDark: true,
    },
    { desktop: 'a portal answering with another type', setup: portal('wrong'), isDark: false },
  ]) {
    it(`shows the ${c.isDark ? 'dark' : 'light'} scheme with ${c.desktop}`, () =>
      withProgram(c.setup, async (app) => {
        assert.equal(await app.evaluate(dark), c.isDark);
        const bg = await app.evaluate(background);
        if (c.setup === null) lightBackground = bg;
        else if (lightBackground)
          assert.equal(bg === lightBackground, !c.isDark, `background ${bg}`);
      }));
  }
});
