// The desktop's settings portal is asked for its colour scheme without holding up the
// window: a portal that has not answered yet leaves the page in GTK's own scheme, and its
// answer, whenever it comes, changes the page's scheme at once.
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import * as e2e from './lib.mjs';

const dark = "return matchMedia('(prefers-color-scheme: dark)').matches";
const background = 'return getComputedStyle(document.body).backgroundColor';

describe('a slow desktop settings portal', () => {
  let display;
  before(async () => (display = await e2e.startDisplay()));
  after(async () => display?.stop());

  // Starts the program on a fresh home (prepared by `setup`) with a portal that holds
  // every read reporting `scheme`, waits until the portal has been asked and the window
  // shows the page drawn, and hands them to `body`. Then the window is closed as its
  // close button does, and the program must end normally.
  async function withHeldPortal(scheme, setup, body) {
    const home = e2e.tempHome(display.display);
    const portal = await e2e.startPortal(scheme, { held: true });
    try {
      setup?.(home);
      home.env.DBUS_SESSION_BUS_ADDRESS = portal.address;
      await e2e.withProgram(home, async (app, id) => {
        await portal.asked();
        await e2e.untilPageDrawn(home.env, id, home.root);
        await body(app, portal);
        await e2e.closeWindow(home.env, id);
        assert.equal((await app.exit()).code, 0, app.output);
        assert.doesNotMatch(app.stderr, /CRITICAL/);
      });
    } finally {
      await portal.stop();
      await home.remove();
    }
  }

  it('shows the page before the portal answers, and turns it dark when the answer is dark', () =>
    withHeldPortal(1, null, async (app, portal) => {
      assert.equal(await app.evaluate(dark), false, 'dark before the portal answered');
      const light = await app.evaluate(background);
      portal.answer();
      await e2e.untilPage(app, 'the dark scheme once the portal answered', dark, true);
      assert.notEqual(await app.evaluate(background), light, 'the background stayed light');
    }));

  it("keeps GTK's own dark setting while the portal never answers", () =>
    withHeldPortal(
      2,
      (home) => {
        mkdirSync(join(home.env.XDG_CONFIG_HOME, 'gtk-3.0'), { recursive: true });
        writeFileSync(
          join(home.env.XDG_CONFIG_HOME, 'gtk-3.0', 'settings.ini'),
          '[Settings]\ngtk-application-prefer-dark-theme=1\n',
        );
      },
      async (app) => assert.equal(await app.evaluate(dark), true),
    ));
});
