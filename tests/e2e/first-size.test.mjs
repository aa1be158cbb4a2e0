// On a screen smaller than the window's usual 1120 × 860, with no window manager to keep
// it on the screen, the window opens within the screen (the monitor's work area).
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { startXvfb } from '../support/xvfb.mjs';
import * as e2e from './lib.mjs';

describe('the first size', () => {
  it('fits a screen shorter and narrower than the window', async () => {
    const screen = { width: 1000, height: 600 };
    const display = await startXvfb(screen);
    const home = e2e.tempHome(display.display);
    try {
      await e2e.withProgram(home, async (app, id) => {
        const g = await e2e.geometry(home.env, id);
        assert.ok(g.x >= 0 && g.y >= 0, JSON.stringify(g));
        assert.ok(g.x + g.width <= screen.width, JSON.stringify(g));
        assert.ok(g.y + g.height <= screen.height, JSON.stringify(g));
        // The page still fills it: the view's smallest size is below the screen.
        assert.ok(g.height >= 480 && g.width >= 420, JSON.stringify(g));
      });
    } finally {
      await display.stop();
      await home.remove();
    }
  });
});
