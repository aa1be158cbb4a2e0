// The engine's path limit is checked on the real path of the data folder, not on a short
// link to it; and a short link to a usable folder opens the page at its real path.
import assert from 'node:assert/strict';
import { mkdirSync, symlinkSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import * as e2e from './lib.mjs';

describe('a short link to a data folder whose real path is too long', () => {
  let display;
  before(async () => (display = await e2e.startDisplay()));
  after(async () => display?.stop());

  it('gets the write message for the real profile folder, not a window that loses edits', async () => {
    const home = e2e.tempHome(display.display);
    try {
      let real = join(home.root, 'x');
      while (real.length < 453) real += real.length % 200 === 0 ? '/' : 'a';
      mkdirSync(real, { recursive: true });
      symlinkSync(real, join(home.root, 'short'));
      const env = { ...home.env, XDG_DATA_HOME: join(home.root, 'short') };
      await e2e.withProgram(
        { ...home, env },
        (app) => e2e.expectRefusal(app, env, join(real, 'Tallimore', 'webview')),
        e2e.startProbe,
      );
    } finally {
      await home.remove();
    }
  });

  it('a short link to a usable folder: the page is opened at its real path', async () => {
    const home = e2e.tempHome(display.display);
    try {
      mkdirSync(join(home.root, 'real'));
      symlinkSync(join(home.root, 'real'), join(home.root, 'link'));
      const env = { ...home.env, XDG_DATA_HOME: join(home.root, 'link') };
      await e2e.withProgram({ ...home, env }, async (app, id) => {
        const [, url] = await app.waitFor(/^loaded (.*)$/);
        assert.equal(url, `file://${join(home.root, 'real')}/Tallimore/app/index.html`);
        await e2e.closeWindow(env, id);
        assert.equal((await app.exit()).code, 0);
      });
    } finally {
      await home.remove();
    }
  });
});
