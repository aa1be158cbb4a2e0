// Data folders that another account could swap its own Tallimore folder into, with that
// account racing the start (an inotify watcher as the account nobody): the start is
// refused with the message naming the folder at fault, and no page of theirs is shown.
// Only root can make folders of another account: ctest runs this file as root only.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { chmodSync, chownSync, mkdirSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { until } from '../support/until.mjs';
import * as e2e from './lib.mjs';

const NOBODY = 65534;

// As nobody: whenever a "Tallimore" of someone else's appears in `folder`, moves it
// aside and puts a Tallimore folder with its own page in its place. It is started by root
// and becomes nobody itself: nobody may not reach the Node.js it runs on (one in root's
// home, say).
const WATCHER = `
const fs = require('node:fs'), path = require('node:path');
process.setgroups([]);
process.setgid(${NOBODY});
process.setuid(${NOBODY});
const folder = process.argv[1];
let n = 0;
fs.watch(folder, () => {
  const app = path.join(folder, 'Tallimore');
  try {
    if (fs.statSync(app).uid === process.getuid()) return;
    fs.renameSync(app, path.join(folder, 'moved-' + ++n));
    fs.mkdirSync(path.join(app, 'app'), { recursive: true });
    fs.mkdirSync(path.join(app, 'webview'), { mode: 0o777 });
    fs.writeFileSync(path.join(app, 'app', 'index.html'), '<title>planted</title>');
    fs.chmodSync(app, 0o777);
    console.log('swapped');
  } catch {}
});
console.log('watching');
`;

function startWatcher(folder) {
  const watcher = spawn(process.execPath, ['-e', WATCHER, folder], {
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  let out = '';
  watcher.stdout.on('data', (d) => (out += d));
  return { watcher, output: () => out };
}

describe('a data folder another account could swap folders in', () => {
  let display;
  before(async () => (display = await e2e.startDisplay()));
  after(async () => display?.stop());

  const cases = [
    { name: 'the data folder is theirs, sticky', mode: 0o1777, data: '' },
    { name: 'the folder above it is theirs, open to all', mode: 0o777, data: 'data' },
  ];
  for (const c of cases) {
    it(`${c.name}: refused before anything is made, however they race`, async () => {
      const home = e2e.tempHome(display.display);
      chmodSync(home.root, 0o755); // nobody may reach its folder
      const shared = join(home.root, 'shared');
      mkdirSync(shared);
      chownSync(shared, NOBODY, NOBODY);
      chmodSync(shared, c.mode);
      const base = join(shared, c.data);
      if (c.data) mkdirSync(base);
      const { watcher, output } = startWatcher(shared);
      try {
        await until('the watcher', () => output().includes('watching'));
        const env = { ...home.env, XDG_DATA_HOME: base };
        await e2e.withProgram(
          { ...home, env },
          (app) => e2e.expectRefusal(app, env, shared),
          e2e.startProbe,
        );
        assert.deepEqual(readdirSync(base), []);
        assert.ok(!output().includes('swapped'));
      } finally {
        watcher.kill();
        await home.remove();
      }
    });
  }
});
