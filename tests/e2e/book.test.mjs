// The bill book in the Linux program: two quarters kept across real restarts, the first
// reopened into the fields, and the bill printed to a PDF with Past bills open.
import assert from 'node:assert/strict';
import { readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { describe, it } from 'node:test';
import * as e2e from './lib.mjs';
import { pdfText } from './pdf-text.mjs';

// The rows of Past bills once it is shown (read after the first frame), or null before.
const rows =
  "return document.getElementById('book').hidden ? null : " +
  "[...document.querySelectorAll('#bills .kshow')].map((b) => b.textContent)";

async function untilRows(app, want, what) {
  await e2e.until(
    what,
    async () => JSON.stringify(await app.evaluate(rows)) === JSON.stringify(want),
    e2e.WAIT_MS,
  );
}

// Opens Past bills by a click; the list is drawn once the section has opened.
async function openBook(app, env, id, count) {
  await e2e.clickOn(app, env, id, '#book > summary');
  await e2e.untilPage(
    app,
    'the list drawn',
    "return document.querySelectorAll('#bills > li').length",
    count,
  );
}

describe('past bills across restarts', () => {
  const shared = e2e.sharedScreenAndHome();

  it('two quarters kept, reopened after a restart, and printed to a PDF with the list', async () => {
    const { home } = shared;
    await e2e.withProgram(home, async (app, id) => {
      assert.equal(await app.evaluate(rows), null, 'nothing kept: no Past bills');
      assert.equal(await app.evaluate(e2e.quarter('2026-07-01', '2026-10-01', '610')), true);
      await e2e.clickOn(app, home.env, id, '#keepBill');
      await e2e.untilPage(app, 'the first quarter stored', e2e.storedCount, 1);
      await e2e.closeWindow(home.env, id);
      assert.equal((await app.exit()).code, 0);
    });

    await e2e.withProgram(home, async (app, id) => {
      await untilRows(app, [], 'Past bills shown after the restart');
      await openBook(app, home.env, id, 1);
      await untilRows(app, ['2026-07-01 to 2026-10-01'], 'the first quarter listed');
      assert.equal(await app.evaluate(e2e.quarter('2026-10-01', '2027-01-01', '700')), true);
      const line = "return document.getElementById('compareOut').textContent";
      assert.match(
        await app.evaluate(line),
        /^Per day: \$\d+\.\d\d more than the last bill \(\+\d+ %\)$/,
      );
      await e2e.clickOn(app, home.env, id, '#keepBill');
      await e2e.untilPage(app, 'the second quarter stored', e2e.storedCount, 2);
      await e2e.closeWindow(home.env, id);
      assert.equal((await app.exit()).code, 0);
    });

    await e2e.withProgram(home, async (app, id) => {
      await untilRows(app, [], 'Past bills shown after the second restart');
      await openBook(app, home.env, id, 2);
      await untilRows(
        app,
        ['2026-10-01 to 2027-01-01', '2026-07-01 to 2026-10-01'],
        'both quarters, newest first',
      );
      await e2e.clickOn(app, home.env, id, '#bills > li:nth-child(2) .b');
      const fields =
        "return ['startE', 'elec'].map((f) => document.getElementById(f).value).join(' ')";
      await e2e.untilPage(app, 'the first quarter reopened', fields, '2026-07-01 610');

      await e2e.tool('xdotool', ['key', '--clearmodifiers', 'ctrl+p'], home.env);
      const [dialog] = await e2e.findWindows(home.env, 'Print');
      // "Print to File" is the only printer here, chosen by a click on its row; Return
      // prints once it is chosen (the dialog may list it a moment after it opens).
      const g = await e2e.geometry(home.env, dialog);
      // Once it has been answered, the dialog is given time to go before it is tried again:
      // a click or key sent as it closes would reach the page behind it (Return on the
      // focused "Undo open"), and the page is printed after the dialog has gone.
      const gone = async () => (await e2e.viewable(home.env)).every((w) => w.id !== dialog);
      await e2e.until('the print dialog printed and closed', async () => {
        if (await gone()) return true;
        await e2e.click(home.env, [g.x + 80, g.y + 86]);
        await e2e.tool('xdotool', ['key', '--clearmodifiers', 'Return'], home.env);
        return e2e.until('the print dialog gone', gone, 5000).catch(() => false);
      });
      const pdf = await e2e.until(
        'the printed PDF in the home folder',
        () => {
          const name = readdirSync(home.home).find((n) => /^Tallimore bill .*\.pdf$/.test(n));
          if (name === undefined) return null;
          const bytes = readFileSync(join(home.home, name));
          return bytes.includes('%%EOF') ? bytes : null;
        },
        e2e.WAIT_MS,
      );
      assert.equal(pdf.subarray(0, 5).toString(), '%PDF-');
      const text = pdfText(pdf);
      assert.match(text, /Total\$283\.05/, 'the bill reopened, priced as kept');
      const list = text.slice(text.indexOf('Past bills'));
      assert.match(list, /^Past bills/, 'the list printed after the bill');
      assert.match(list, /2026-10-01 to 2027-01-01\s*92 days: estimate \$[\d.]+, \$[\d.]+ a day/);
      assert.match(list, /2026-07-01 to 2026-10-01\s*92 days: estimate \$283\.05/);
      assert.doesNotMatch(list, /Open|Delete|Save a backup/, 'no buttons printed');
      await e2e.closeWindow(home.env, id);
      assert.equal((await app.exit()).code, 0);
    });
  });
});
