// Without any display the program cannot show a window or a dialog: what it has to say
// goes to standard error. With no display at all it ends with status 1, as a command-line
// program that could not do its work does.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { describe, it } from 'node:test';
import { BIN } from './lib.mjs';

function runWithoutDisplay(prepare) {
  const base = mkdtempSync(join(tmpdir(), 'tallimore-nodisplay-'));
  try {
    prepare?.(base);
    // No DISPLAY, no WAYLAND_DISPLAY.
    const env = { PATH: process.env.PATH, HOME: base, XDG_DATA_HOME: base, LANG: 'C.UTF-8' };
    const r = spawnSync(BIN, [], { env, encoding: 'utf8', timeout: 20000 });
    return { status: r.status, signal: r.signal, stderr: r.stderr, base };
  } finally {
    rmSync(base, { recursive: true, force: true });
  }
}

describe('no display', () => {
  it('says that no display could be opened, and nothing about the Windows engine, and exits 1', () => {
    const r = runWithoutDisplay();
    assert.equal(r.signal, null);
    assert.equal(r.status, 1);
    assert.equal(
      r.stderr,
      'Tallimore: no display could be opened (is DISPLAY or WAYLAND_DISPLAY set?)\n',
    );
  });

  it('reports an unwritable page folder on standard error and exits 0', () => {
    const r = runWithoutDisplay((base) => {
      mkdirSync(join(base, 'Tallimore'));
      writeFileSync(join(base, 'Tallimore', 'app'), 'not a folder');
    });
    assert.equal(r.status, 0);
    assert.equal(r.stderr, `Could not write app files to ${join(r.base, 'Tallimore', 'app')}\n`);
  });
});
