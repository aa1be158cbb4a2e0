// The usual keys of a desktop document window, handled by the program: Ctrl+Q and
// Ctrl+W close it, Ctrl+P opens the print dialog, Ctrl+plus/minus/0 zoom the page, and
// F5 and Ctrl+R do not reload it (that would wipe what the user typed).
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import * as e2e from './lib.mjs';

const key = (env, name) => e2e.tool('xdotool', ['key', '--clearmodifiers', name], env);

describe('keys', () => {
  const shared = e2e.sharedScreenAndHome({
    setup: async (s) => Object.assign(s, await e2e.startLoaded(s.home)),
  });

  // The page's width in CSS pixels shows the zoom level: 1120 window pixels / level.
  const pageWidth = () => shared.app.evaluate('return innerWidth');
  async function widthAfter(name) {
    const before = await pageWidth();
    await key(shared.home.env, name);
    return e2e.until(`the page zoomed by ${name}`, async () => {
      const width = await pageWidth();
      return width !== before && width;
    });
  }

  it('zooms in, out and back with Ctrl+plus, Ctrl+minus and Ctrl+0', async () => {
    for (const [name, level] of [
      ['ctrl+plus', 1.1],
      ['ctrl+equal', 1.25],
      ['ctrl+KP_Add', 1.5],
      ['ctrl+0', 1],
      ['ctrl+minus', 0.9],
      ['ctrl+KP_Subtract', 0.8],
      ['ctrl+KP_0', 1],
    ])
      assert.equal(await widthAfter(name), Math.floor(1120 / level), name);
  });

  it('keeps what was typed on F5 and Ctrl+R', async () => {
    const { app, home, id } = shared;
    await e2e.click(home.env, await e2e.centreOf(app, home.env, id, '#elec'));
    await e2e.replaceText(home.env, '321');
    const typed = "return document.getElementById('elec').value";
    await e2e.untilPage(app, 'the typed 321', typed, '321');
    for (const name of ['F5', 'ctrl+r', 'ctrl+shift+r']) await key(home.env, name);
    // A key typed after them lands in the same field: the page has not been replaced.
    for (const name of ['End', '4']) await key(home.env, name);
    await e2e.untilPage(app, 'the 4 typed after the reload keys', typed, '3214');
    assert.equal(app.count('loaded '), 1, 'page loaded again');
  });

  it('opens the print dialog for the page on Ctrl+P', async () => {
    const { app, home, id } = shared;
    const total = "return document.getElementById('total').textContent";
    const shown = await app.evaluate(total);
    await key(home.env, 'ctrl+p');
    const [dialog] = await e2e.findWindows(home.env, 'Print');
    assert.match(
      await e2e.property(home.env, dialog, '_NET_WM_WINDOW_TYPE'),
      /_NET_WM_WINDOW_TYPE_DIALOG/,
    );
    await e2e.closeWindow(home.env, dialog);
    await e2e.until('the print dialog closed', async () =>
      (await e2e.viewable(home.env)).every((w) => w.id !== dialog),
    );
    assert.deepEqual(await e2e.findWindows(home.env), [id]);
    // Still the program's window, going on as before.
    assert.equal(await app.evaluate(total), shown);
  });

  for (const name of ['ctrl+q', 'ctrl+w'])
    it(`closes the window as the close button does on ${name}`, async () => {
      // A display and home of its own, away from the other window.
      const screen = await e2e.startDisplay();
      const own = e2e.tempHome(screen.display);
      try {
        await e2e.withProgram(own, async (other, otherId) => {
          await e2e.typeElectricityRate(other, own.env, otherId, '0.27');
          await key(own.env, name);
          assert.deepEqual(await other.exit(), { code: 0, signal: null });
        });
        await e2e.withProgram(own, async (other) => {
          assert.equal(await other.evaluate(e2e.electricityRate), '0.27');
        });
      } finally {
        await screen.stop();
        await own.remove();
      }
    });
});
