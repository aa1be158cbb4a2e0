// Data folders whose paths need percent-encoding in the page's URL still load the page.
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import * as e2e from './lib.mjs';

describe('unusual data folder paths', () => {
  let display;
  before(async () => (display = await e2e.startDisplay()));
  after(async () => display?.stop());

  const cases = [
    { name: 'Zoë Home', base: 'data', encoded: '/Zo%C3%AB%20Home/data/Tallimore/app/index.html' },
    {
      name: 'home',
      base: 'per cent % hash # query ?',
      encoded: '/home/per%20cent%20%25%20hash%20%23%20query%20%3F/Tallimore/app/index.html',
    },
  ];
  for (const c of cases) {
    it(`loads the page from ${JSON.stringify(join(c.name, c.base))}`, async () => {
      const home = e2e.tempHome(display.display, c);
      try {
        await e2e.withProgram(home, async (app, id) => {
          const url = (await app.waitFor(/^loaded (.*)$/))[1];
          assert.ok(url.startsWith('file:///') && url.endsWith(c.encoded), url);
          assert.equal(
            await app.evaluate("return document.getElementById('total').textContent"),
            '$110.26',
          );
          assert.ok(existsSync(join(home.app, 'webview')), 'profile not in the data folder');
          await e2e.closeWindow(home.env, id);
          assert.equal((await app.exit()).code, 0);
        });
      } finally {
        await home.remove();
      }
    });
  }
});
