// Data folders with odd names, as a table. A folder the engine can use gets the page and
// keeps an edit over a restart; one it cannot use gets the write message. Either way
// nothing is made outside the data folder (the engine once fell back to the folder the
// program was started from).
import assert from 'node:assert/strict';
import { chmodSync, existsSync, mkdirSync, readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import * as e2e from './lib.mjs';

// The data folder's name below the test's root, as bytes; `length` pads it with folders
// of letters so that the whole data folder path has that many bytes.
function folderName(root, { bytes, length }) {
  if (bytes) return bytes;
  let name = 'x';
  while (root.length + 1 + name.length < length) name += name.length % 201 === 200 ? '/' : 'a';
  return Buffer.from(name);
}

// A word for bash that stands for `text` exactly.
const shellQuote = (text) => `'${text.replaceAll("'", `'\\''`)}'`;

// The environment cannot carry bytes that are not UTF-8 from Node, so a small script sets
// XDG_DATA_HOME and starts the program from a folder of its own.
function starter(home, name) {
  const escaped = [...name].map((b) => `\\x${b.toString(16).padStart(2, '0')}`).join('');
  const script = join(home.root, 'start.sh');
  writeFileSync(
    script,
    `#!/bin/bash\ncd ${shellQuote(`${home.root}/cwd`)} || exit 9\n` +
      `XDG_DATA_HOME=${shellQuote(`${home.root}/`)}$'${escaped}' exec ${shellQuote(e2e.PROBE)}\n`,
  );
  chmodSync(script, 0o755);
  mkdirSync(join(home.root, 'cwd'));
  return script;
}

const startAndWait = (script, home) => e2e.untilLoaded(new e2e.App(script, home.env), home);

const usable = [
  {
    name: 'a backslash',
    bytes: Buffer.from('back\\slash'),
    url: /\/back%5Cslash\/Tallimore\/app\/index\.html$/,
  },
  {
    name: 'percent signs and a backslash in a non-ASCII name',
    bytes: Buffer.from('Zoë %41\\x'),
    url: /\/Zo%C3%AB%20%2541%5Cx\//,
  },
  {
    name: 'a 452-byte data folder (the longest that keeps edits)',
    length: 452,
    url: /\/xa{199}\//,
  },
];
const refused = [
  { name: 'a byte that is not UTF-8', bytes: Buffer.from([0x5a, 0x6f, 0xeb]), shown: 'Zo\uFFFD' },
  { name: 'a 453-byte data folder', length: 453 },
  { name: 'a data folder past PATH_MAX', length: 4080, folder: 'app' },
];

describe('odd data folders', () => {
  let display;
  before(async () => (display = await e2e.startDisplay()));
  after(async () => display?.stop());

  for (const c of usable) {
    it(`with ${c.name}: the page loads and an edit survives a restart`, async () => {
      const home = e2e.tempHome(display.display);
      try {
        const name = folderName(home.root, c);
        if (c.length) assert.equal(home.root.length + 1 + name.length, c.length);
        const script = starter(home, name);
        const start = () => startAndWait(script, home);
        await e2e.withProgram(
          home,
          async (app, id) => {
            assert.match((await app.waitFor(/^loaded (.*)$/))[1], c.url);
            await e2e.typeElectricityRate(app, home.env, id, '0.2');
            await e2e.closeWindow(home.env, id);
            assert.equal((await app.exit()).code, 0);
          },
          start,
        );
        await e2e.withProgram(
          home,
          async (app, id) => {
            assert.equal(await app.evaluate(e2e.electricityRate), '0.2');
            await e2e.closeWindow(home.env, id);
            assert.equal((await app.exit()).code, 0);
          },
          start,
        );

        const data = Buffer.concat([Buffer.from(home.root + '/'), name]);
        assert.ok(
          existsSync(Buffer.concat([data, Buffer.from('/Tallimore/webview')])),
          'no profile',
        );
        assert.deepEqual(readdirSync(join(home.root, 'cwd')), [], 'files in the start folder');
      } finally {
        await home.remove();
      }
    });
  }

  for (const c of refused) {
    it(`with ${c.name}: the write message, and nothing made`, async () => {
      const home = e2e.tempHome(display.display);
      try {
        const name = folderName(home.root, c);
        const before = readdirSync(home.root).sort();
        const program = new e2e.App(starter(home, name), home.env);
        try {
          const text = JSON.parse((await program.waitFor(/^message (.*)$/))[1]);
          const shown = c.shown ?? name.toString();
          assert.equal(
            text,
            `Could not write app files to ${home.root}/${shown}/Tallimore/${c.folder ?? 'webview'}`,
          );
          const [dialog] = await e2e.findWindows(home.env);
          await e2e.closeWindow(home.env, dialog);
          assert.deepEqual(await program.exit(), { code: 0, signal: null });
          assert.ok(!program.lines.some((l) => l.startsWith('profile ')), 'a web view was created');
        } finally {
          program.kill();
        }
        const made = readdirSync(home.root).filter((n) => n !== name.toString().split('/')[0]);
        assert.deepEqual(made.sort(), [...before, 'cwd', 'start.sh'].sort());
        assert.deepEqual(readdirSync(join(home.root, 'cwd')), []);
      } finally {
        await home.remove();
      }
    });
  }
});
