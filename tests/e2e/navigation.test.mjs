// The window only ever shows the page: neither the page itself (links, scripts, new
// windows) nor a file or address dropped on it can take the view somewhere else, where
// a foreign page would see or replace the stored rates.
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import http from 'node:http';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { after, describe, it } from 'node:test';
import * as e2e from './lib.mjs';

const stored = 'return [location.href, JSON.stringify(localStorage)]';
const escapeRegExp = (text) => text.replace(/[.?*+^$[\]\\(){}|/-]/g, '\\$&');

describe('the view stays on the page', () => {
  let server, requests, local, web, startState;
  const shared = e2e.sharedScreenAndHome({
    setup: async (s) => {
      requests = [];
      const elsewhere =
        '<!doctype html><title>Elsewhere</title><script>localStorage.clear()</script>';
      server = http.createServer((req, res) => {
        requests.push(req.url);
        res.end(elsewhere);
      });
      await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
      web = `http://127.0.0.1:${server.address().port}/elsewhere`;
      const file = join(s.home.root, 'elsewhere.html');
      writeFileSync(file, elsewhere);
      local = pathToFileURL(file).href;
      Object.assign(s, await e2e.startLoaded(s.home));
      await e2e.typeElectricityRate(s.app, s.home.env, s.id, '0.31');
      startState = await s.app.evaluate(stored);
    },
  });
  after(() => server?.close());

  // After `act`, the page, its URL and what it stored are as before, and nothing was
  // fetched. Each act ends on the program's sign that it is over: the navigation
  // refused, or the drag ended without the window asking for the address.
  async function staysAfter(act) {
    const { app, home, id } = shared;
    requests.length = 0;
    await act();
    assert.deepEqual(await app.evaluate(stored), startState);
    assert.equal(await app.evaluate(e2e.electricityRate), '0.31');
    assert.deepEqual(requests, []);
    assert.equal(app.count('loaded '), 1, 'page loaded again');
    assert.deepEqual(await e2e.findWindows(home.env), [id]);
  }

  // A link over the top of the page, clicked with the mouse.
  async function clickLink(uri, target) {
    const { app, home, id } = shared;
    await app.evaluate(
      "const a = document.createElement('a'); a.id = 'away'; a.textContent = 'away'; " +
        `a.href = ${JSON.stringify(uri)}; a.target = ${JSON.stringify(target)}; ` +
        "a.style = 'position:fixed;inset:0 0 auto 0;height:60px;z-index:9;background:#fff'; " +
        'document.body.append(a); return 1',
    );
    // xdotool's --sync waits for the pointer to move: start from elsewhere.
    await e2e.tool('xdotool', ['mousemove', '0', '0'], home.env);
    await e2e.click(home.env, await e2e.centreOf(app, home.env, id, '#away'));
    await app.evaluate("document.getElementById('away').remove(); return 1");
  }

  const pageActions = [
    {
      what: 'assigns location',
      act: (uri) => shared.app.evaluate(`location.href = ${JSON.stringify(uri)}; return 1`),
    },
    { what: 'has a link followed', act: (uri) => clickLink(uri, '') },
    { what: 'has a link into a new window followed', act: (uri) => clickLink(uri, '_blank') },
  ];
  for (const { what, act } of pageActions)
    for (const kind of ['file', 'web'])
      it(`refuses to leave when the page ${what} to a ${kind} address`, () =>
        staysAfter(async () => {
          const uri = kind === 'file' ? local : web;
          await act(uri);
          await shared.app.waitFor(new RegExp(`^navigation refused ${escapeRegExp(uri)}$`));
        }));

  for (const kind of ['file', 'web'])
    it(`ignores a ${kind} address dropped on the window`, () =>
      staysAfter(async () => {
        const { home, id } = shared;
        const source = new e2e.App(e2e.DRAG_SOURCE, home.env, {
          args: [kind === 'file' ? local : web],
        });
        try {
          await source.waitFor(/^ready$/);
          const g = await e2e.geometry(home.env, id);
          const target = [g.x + g.width / 2, g.y + g.height / 2];
          await e2e.tool(
            'xdotool',
            ['mousemove', '--sync', '40', '40', 'mousedown', '1'],
            home.env,
          );
          // Step by step, each move made before the next, so that the drag starts; it is
          // dropped once the source has found the window under the pointer.
          for (let i = 1; i <= 10; i++) {
            const at = target.map((t) => String(Math.round(40 + ((t - 40) * i) / 10)));
            await e2e.tool('xdotool', ['mousemove', '--sync', ...at], home.env);
          }
          await source.waitFor(/^begun$/);
          await source.waitFor(/^over$/);
          await e2e.tool('xdotool', ['mouseup', '1'], home.env);
          await source.waitFor(/^ended$/);
          assert.ok(!source.lines.includes('sent'), 'the window took the dropped address');
        } finally {
          source.kill();
          await source.exited;
        }
      }));
});
