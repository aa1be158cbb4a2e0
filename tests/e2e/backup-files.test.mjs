// The page's files in the Linux program: the backup and the CSV saved through the desktop's
// save dialog (GTK's own here, with no portal), driven by keys, and the backup opened in
// another profile through the open dialog; downloads of anything else refused.
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, readdirSync, statSync, writeFileSync } from 'node:fs';
import http from 'node:http';
import { join } from 'node:path';
import { after, describe, it } from 'node:test';
import * as e2e from './lib.mjs';

const SAVE = 'Save File';
const OPEN = 'Open File';
const backupName = /^Tallimore backup \d{4}-\d\d-\d\d\.json$/;
const csvName = /^Tallimore past bills \d{4}-\d\d-\d\d\.csv$/;

// The dialog titled `title`, once it is shown. There is no window manager to move the
// keyboard focus, but GTK hands a modal dialog the keys sent to the window under it.
async function dialog(env, title) {
  const [id] = await e2e.findWindows(env, title);
  return id;
}

async function keys(env, ...names) {
  await e2e.tool('xdotool', ['key', '--clearmodifiers', ...names], env);
}

async function typePath(env, path) {
  await e2e.tool('xdotool', ['type', '--delay', '20', path], env);
}

// The file named like `pattern` in `folder` once it is all there (`complete` accepts its
// bytes), or null before.
function untilFile(folder, pattern, complete) {
  return e2e.until(`a file like ${pattern} in ${folder}`, () => {
    const name = readdirSync(folder).find((n) => pattern.test(n));
    if (name === undefined) return null;
    const bytes = readFileSync(join(folder, name));
    return complete(bytes) ? name : null;
  });
}

const isJson = (bytes) => {
  try {
    JSON.parse(bytes.toString());
    return true;
  } catch {
    return false;
  }
};

// A home whose desktop names a documents folder of its own (as xdg-user-dirs writes it).
function withDocuments(shared) {
  const { home } = shared;
  home.documents = join(home.home, 'Documents');
  mkdirSync(home.documents);
  writeFileSync(
    join(home.home, '.config', 'user-dirs.dirs'),
    'XDG_DOCUMENTS_DIR="$HOME/Documents"\n',
  );
  // GTK's file dialog keeps its settings in memory rather than asking for a session bus.
  home.env.GSETTINGS_BACKEND = 'memory';
}

describe("the page's files through the desktop's dialogs", () => {
  const shared = e2e.sharedScreenAndHome({ setup: withDocuments });
  let server;
  after(() => server?.close());

  it('a backup saved in the save dialog opens in a fresh profile, bills and rates, across a restart', async () => {
    const { home } = shared;
    const { documents } = home;
    let saved;
    await e2e.withProgram(home, async (app, id) => {
      await e2e.typeElectricityRate(app, home.env, id, '0.21');
      assert.equal(await app.evaluate(e2e.quarter('2026-07-01', '2026-10-01', '610')), true);
      await e2e.clickOn(app, home.env, id, '#keepBill');
      await e2e.untilPage(app, 'the quarter stored', e2e.storedCount, 1);
      await e2e.clickOn(app, home.env, id, '#book > summary');
      // The list is drawn once the section has opened, moving the buttons below it.
      const listed = "return document.querySelectorAll('#bills > li').length";
      await e2e.untilPage(app, 'the list drawn', listed, 1);

      // Cancelled: the dialog goes and nothing is written (the next save's file is the
      // only one that appears).
      await e2e.clickOn(app, home.env, id, '#saveBackup');
      await dialog(home.env, SAVE);
      await keys(home.env, 'Escape');
      await e2e.untilNoWindow(home.env, SAVE);

      // Saved: offered in the documents folder under the page's name; Return saves it.
      await e2e.clickOn(app, home.env, id, '#saveBackup');
      await dialog(home.env, SAVE);
      await keys(home.env, 'Return');
      saved = join(documents, await untilFile(documents, backupName, isJson));
      await e2e.untilNoWindow(home.env, SAVE);
      const backup = JSON.parse(readFileSync(saved, 'utf8'));
      assert.equal(backup.format, 'tallimore-backup');
      assert.equal(backup.rates.elec, 0.21);
      assert.deepEqual(
        backup.bills.map((b) => [b.entries.fields.startE, b.entries.fields.elec]),
        [['2026-07-01', '610']],
      );

      // Saved again over it, once the dialog's question is answered: a new file takes the
      // old one's place (it is not written into).
      const before = statSync(saved).ino;
      await e2e.clickOn(app, home.env, id, '#saveBackup');
      const chooser = await dialog(home.env, SAVE);
      await keys(home.env, 'Return');
      await e2e.until('the question before replacing the file', async () =>
        (await e2e.viewable(home.env)).find((w) => w.id !== id && w.id !== chooser),
      );
      await keys(home.env, 'Return');
      await e2e.until(
        'the file replaced',
        () => statSync(saved).ino !== before && isJson(readFileSync(saved)),
      );

      // The CSV of Past bills the same way, beside it.
      await e2e.untilNoWindow(home.env, SAVE);
      await e2e.clickOn(app, home.env, id, '#billsCsv');
      await dialog(home.env, SAVE);
      await keys(home.env, 'Return');
      const csv = await untilFile(documents, csvName, (b) => b.includes('\r\n2026-07-01'));
      const text = readFileSync(join(documents, csv));
      assert.deepEqual([...text.subarray(0, 3)], [0xef, 0xbb, 0xbf], 'a UTF-8 byte order mark');
      assert.deepEqual(
        readdirSync(documents).sort(),
        [csv, readdirSync(documents).find((n) => backupName.test(n))].sort(),
        'the two files and nothing else: no new file left behind, nothing from the cancel',
      );
      await e2e.untilNoWindow(home.env, SAVE);
      await e2e.closeWindow(home.env, id);
      assert.equal((await app.exit()).code, 0);
    });

    // Another profile (a data folder of its own): nothing kept, the invoice's rates.
    const fresh = { ...home, env: { ...home.env, XDG_DATA_HOME: join(home.home, 'fresh') } };
    mkdirSync(fresh.env.XDG_DATA_HOME);
    await e2e.withProgram(fresh, async (app, id) => {
      assert.equal(await app.evaluate(e2e.storedCount), 0);
      assert.equal(await app.evaluate(e2e.storedRates), null);
      await e2e.clickOn(app, fresh.env, id, '#ratesCard > summary');
      await e2e.clickOn(app, fresh.env, id, '#openBackup');
      await dialog(fresh.env, OPEN);
      await typePath(fresh.env, saved); // a typed path opens GTK's location field
      await keys(fresh.env, 'Return');
      await e2e.untilNoWindow(fresh.env, OPEN);
      const status = "return document.getElementById('backupStatus').textContent";
      await e2e.untilAnswer(app, 'the backup read and the question asked', status, (t) =>
        t.startsWith('1 past bill, edited rates'),
      );
      await e2e.clickOn(app, fresh.env, id, '#backupStatus button');
      await e2e.untilPage(app, "the backup's bill stored", e2e.storedCount, 1);
      assert.equal(JSON.parse(await app.evaluate(e2e.storedRates)).elec, 0.21);
      await e2e.closeWindow(fresh.env, id);
      assert.equal((await app.exit()).code, 0);
    });

    await e2e.withProgram(fresh, async (app, id) => {
      await e2e.untilPage(
        app,
        'Past bills shown after the restart',
        'return document.getElementById("book").hidden',
        false,
      );
      assert.equal(await app.evaluate(e2e.storedCount), 1);
      assert.equal(await app.evaluate(e2e.electricityRate), '0.21');
      await e2e.closeWindow(fresh.env, id);
      assert.equal((await app.exit()).code, 0);
    });
  });

  it('a download of anything else is refused, and a file that cannot be written is named', async () => {
    const { home } = shared;
    const { documents } = home;
    const before = readdirSync(documents);
    const requests = [];
    server = http.createServer((req, res) => {
      requests.push(req.url);
      res.end('{}');
    });
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    await e2e.withProgram(home, async (app, id) => {
      const foreign = ['file:///etc/hostname', `http://127.0.0.1:${server.address().port}/x.json`];
      for (const uri of foreign) {
        const link = `const a = document.createElement('a'); a.href = ${JSON.stringify(uri)}; a.download = 'x.json'; document.body.append(a); a.click(); a.remove(); return true`;
        assert.equal(await app.evaluate(link), true);
        await app.waitFor(new RegExp(`^navigation refused ${uri.replace(/[.]/g, '\\.')}$`));
      }
      assert.deepEqual(requests, [], 'nothing fetched');

      // The page's own file into a folder where no file can be made: no dialog came for
      // the refused ones before this one.
      await app.evaluate("document.getElementById('saveBackup').click(); return true");
      await dialog(home.env, SAVE);
      assert.equal((await e2e.findWindows(home.env, SAVE)).length, 1);
      await keys(home.env, 'ctrl+a');
      await typePath(home.env, '/proc/backup.json');
      await keys(home.env, 'Return');
      const text = JSON.parse((await app.waitFor(/^message (.*)$/))[1]);
      assert.equal(
        text,
        'The file could not be saved:\n/proc/backup.json\n\nThe folder may not allow ' +
          'writing, or the disk may be full. Save it again, to another folder.',
      );
      const message = await e2e.until('the message window', async () =>
        (await e2e.findWindows(home.env)).find((w) => w !== id),
      );
      await e2e.closeWindow(home.env, message);
      await e2e.closeWindow(home.env, id);
      assert.equal((await app.exit()).code, 0);
    });
    assert.deepEqual(readdirSync(documents), before, 'no file written');
  });
});
