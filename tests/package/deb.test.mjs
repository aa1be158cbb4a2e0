// The Debian package as a user's machine gets it: built by CPack from this build, its
// control data, lintian's verdict, the installed desktop entry, metadata and manual,
// and the installed program showing the page under Xvfb.
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { withProgram } from '../support/fixture.mjs';
import { tempHome } from '../support/home.mjs';
import { App } from '../support/program.mjs';
import { closeWindow, findWindows, startDisplay, untilPageDrawn } from '../support/x.mjs';

const {
  TALLIMORE_CPACK: CPACK,
  TALLIMORE_BUILD: BUILD,
  TALLIMORE_PAGE: PAGE,
  TALLIMORE_VERSION: VERSION,
  TALLIMORE_APP_ID: APP_ID,
} = process.env;

const text = (cmd, args) => execFileSync(cmd, args, { encoding: 'utf8' });

describe('Debian package', () => {
  let work, deb, root;

  before(() => {
    work = mkdtempSync(join(tmpdir(), 'tallimore-deb-'));
    const out = join(work, 'out');
    text(CPACK, ['-G', 'DEB', '--config', join(BUILD, 'CPackConfig.cmake'), '-B', out]);
    const debs = readdirSync(out).filter((f) => f.endsWith('.deb'));
    assert.equal(debs.length, 1, `one .deb expected, found ${debs}`);
    deb = join(out, debs[0]);
    root = join(work, 'root');
    text('dpkg-deb', ['-x', deb, root]);
  });

  after(() => rmSync(work, { recursive: true, force: true }));

  it('names the package, its version and architecture, and depends on the libraries it links', () => {
    const field = (name) => text('dpkg-deb', ['-f', deb, name]).trim();
    assert.equal(field('Package'), 'tallimore');
    assert.equal(field('Version'), `${VERSION}-1`);
    assert.equal(field('Architecture'), text('dpkg', ['--print-architecture']).trim());
    const depends = field('Depends')
      .split(', ')
      .map((d) => d.split(' ')[0]);
    for (const library of ['libc6', 'libstdc++6', 'libgtk-3-0', 'libwebkit2gtk-4.1-0'])
      assert.ok(depends.includes(library), `Depends lacks ${library}: ${depends}`);
  });

  it('passes lintian without an error', () => {
    const r = spawnSync('lintian', ['--fail-on', 'error', '--tag-display-limit', '0', deb], {
      encoding: 'utf8',
    });
    console.log(r.stdout.trim() || 'lintian: no tags');
    assert.equal(r.status, 0, `lintian failed:\n${r.stdout}${r.stderr}`);
  });

  it('installs a valid desktop entry and metadata, the copyright file and the manual page', () => {
    const share = join(root, 'usr/share');
    text('desktop-file-validate', [join(share, `applications/${APP_ID}.desktop`)]);
    text('appstreamcli', ['validate', '--no-net', join(share, `metainfo/${APP_ID}.metainfo.xml`)]);
    const copyright = readFileSync(join(share, 'doc/tallimore/copyright'), 'utf8');
    assert.match(
      copyright,
      /^Format: https:\/\/www\.debian\.org\/doc\/packaging-manuals\/copyright-format\/1\.0\/$/m,
    );
    assert.match(copyright, /^License: Expat$/m);
    const manual = text('man', ['-l', join(share, 'man/man1/tallimore.1.gz')]);
    assert.match(manual, /tallimore - estimate a household utility bill/);
  });

  it('starts the installed program, which shows the page and closes cleanly', async () => {
    const display = await startDisplay();
    const home = tempHome(display.display);
    const installed = (h) => ({ app: new App(join(root, 'usr/bin/tallimore'), h.env) });
    try {
      await withProgram(
        home,
        async (app) => {
          const [id] = await findWindows(home.env);
          assert.deepEqual(readFileSync(join(home.app, 'app/index.html')), readFileSync(PAGE));
          await untilPageDrawn(home.env, id, home.root);
          await closeWindow(home.env, id);
          assert.deepEqual(await app.exit(), { code: 0, signal: null });
        },
        installed,
      );
    } finally {
      await display.stop();
      await home.remove();
    }
  });
});
