// Without any display the program cannot show a window or a dialog: what it has to say
// goes to standard error. With no display at all it ends with status 1, as a command-line
// program that could not do its work does.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, it } from 'node:test';
import { BIN, WAIT_MS, tempHome } from './lib.mjs';

// Runs the program on a home with no DISPLAY and no WAYLAND_DISPLAY, prepared by `prepare`.
async function runWithoutDisplay(prepare) {
  const home = tempHome(null);
  try {
    prepare?.(home);
    const r = spawnSync(BIN, [], { env: home.env, encoding: 'utf8', timeout: WAIT_MS });
    return { status: r.status, signal: r.signal, stderr: r.stderr };
  } finally {
    await home.remove();
  }
}

describe('no display', () => {
  it('says that no display could be opened, and nothing about the Windows engine, and exits 1', async () => {
    const r = await runWithoutDisplay();
    assert.equal(r.signal, null);
    assert.equal(r.status, 1);
    assert.equal(
      r.stderr,
      'Tallimore: no display could be opened (is DISPLAY or WAYLAND_DISPLAY set?)\n',
    );
  });

  it('reports an unwritable page folder on standard error and exits 0', async () => {
    let app;
    const r = await runWithoutDisplay((home) => {
      app = home.app;
      mkdirSync(app);
      writeFileSync(join(app, 'app'), 'not a folder');
    });
    assert.equal(r.status, 0);
    assert.equal(r.stderr, `Could not write app files to ${join(app, 'app')}\n`);
  });
});
