// Run from a terminal, the program answers --help and --version and refuses an argument
// it does not know, the way command-line programs do, without opening a window: no
// display is given, so a window would have ended in the no-display message instead.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { describe, it } from 'node:test';
import { BIN, WAIT_MS } from './lib.mjs';

const source = (path) => readFileSync(new URL(`../../${path}`, import.meta.url), 'utf8');

const run = (args) =>
  spawnSync(BIN, args, {
    env: { PATH: process.env.PATH, LANG: 'C.UTF-8' },
    encoding: 'utf8',
    timeout: WAIT_MS,
  });

describe('the command line', () => {
  for (const option of ['--help', '-h']) {
    it(`${option} prints the usage with every option and exits 0`, () => {
      const r = run([option]);
      assert.equal(r.status, 0, r.stderr);
      assert.equal(r.stderr, '');
      assert.match(r.stdout, /^Usage: tallimore \[--help \| --version\]\n/);
      assert.match(r.stdout, /-h, --help/);
      assert.match(r.stdout, /-V, --version/);
    });
  }

  for (const option of ['--version', '-V']) {
    it(`${option} prints the name and version and exits 0`, () => {
      const r = run([option]);
      assert.equal(r.status, 0, r.stderr);
      assert.match(r.stdout, /^Tallimore \d+\.\d+\.\d+\n$/);
    });
  }

  for (const args of [['--frobnicate'], ['bill.pdf'], ['--help=x'], ['-x', '--help']]) {
    it(`refuses ${JSON.stringify(args)} with the usage on standard error and status 2`, () => {
      const r = run(args);
      assert.equal(r.status, 2);
      assert.equal(r.stdout, '');
      assert.equal(r.stderr.split('\n')[0], `tallimore: unrecognised argument '${args[0]}'`);
      assert.match(r.stderr, /\nUsage: tallimore /);
    });
  }
});

describe('the manual page', () => {
  // roff writes a minus sign as "\-".
  const manual = source('resources/tallimore.1').replaceAll('\\-', '-');

  it('documents every option the usage lists', () => {
    const options = run(['--help']).stdout.match(/--?[a-zA-Z][\w-]*/g);
    assert.ok(options.length >= 4, options.join(' '));
    for (const option of options) assert.ok(manual.includes(option), `no ${option} in the manual`);
  });

  it('documents every key the README lists', () => {
    const keys = [...source('README.md').matchAll(/Ctrl\+(?:plus|minus|[A-Z0-9])/g)].map(
      (m) => m[0],
    );
    assert.ok(keys.length >= 7, keys.join(' '));
    for (const key of keys) assert.ok(manual.includes(key), `no ${key} in the manual`);
  });
});
