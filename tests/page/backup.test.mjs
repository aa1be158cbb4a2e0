// The backup and the CSV through the page's own controls in the engine: the files offered
// (name, type, content), a backup opened in a fresh profile after a confirmation and
// undone, and files that are not a backup or of a later version changing nothing.
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { describe, test } from 'node:test';
import { pageSuite } from './browser.mjs';
import { WRITES_DONE, readCard, setField } from './card.mjs';
import { until } from '../support/until.mjs';

const { withPage } = pageSuite();
const KEYS = ['ostrelle-rates', 'ostrelle-entries', 'ostrelle-bills'];
const stored = (page) =>
  page.evaluate((ks) => Object.fromEntries(ks.map((k) => [k, localStorage.getItem(k)])), KEYS);
// The backup's line once it says something: a chosen file is read in a task of its own.
const status = (page) =>
  until('the backup line to say something', () => page.textContent('#backupStatus'));

// What a download click offers: its suggested name, its address and its bytes as text, and
// the type of the blob behind it.
async function download(page, selector) {
  const [offered] = await Promise.all([page.waitForEvent('download'), page.click(selector)]);
  const text = await readFile(await offered.path(), 'utf8');
  return { name: offered.suggestedFilename(), url: offered.url(), text };
}

const todayText = (page) =>
  page.evaluate(() => {
    const d = new Date();
    const two = (n) => String(n).padStart(2, '0');
    return `${d.getFullYear()}-${two(d.getMonth() + 1)}-${two(d.getDate())}`;
  });

// A household's state: an edited rate, edited entries, two kept bills.
async function household(page) {
  await page.click('details > summary');
  await page.fill('#rates input[data-k="elec"]', '0.2');
  await page.fill('#billed', '120');
  await page.click('#keepBill');
  await setField(page, 'startE', '2026-10-28');
  await setField(page, 'endE', '2027-01-28');
  await setField(page, 'elec', '700');
  await page.fill('#billed', '');
  await page.click('#keepBill');
  await page.waitForFunction(WRITES_DONE);
}

describe('saving', () => {
  test('with no bill kept, the rates section offers the backup; it holds only data', async () => {
    await withPage(async ({ page }) => {
      await page.click('details > summary');
      assert.equal(await page.isVisible('#ratesCard #saveBackup'), true);
      assert.equal(await page.isVisible('#billsCsv'), false, 'no CSV of no bills');
      const file = await download(page, '#saveBackup');
      assert.equal(file.name, `Tallimore backup ${await todayText(page)}.json`);
      assert.match(file.url, /^blob:/);
      assert.equal(
        await page.evaluate(
          (url) =>
            fetch(url).then(
              (r) => r.headers.get('content-type'),
              () => 'revoked',
            ),
          file.url,
        ),
        'application/json',
      );
      const doc = JSON.parse(file.text);
      assert.deepEqual(doc, {
        format: 'tallimore-backup',
        version: 1,
        saved: await todayText(page),
        rates: {
          elec: 0.165,
          elecSvc: 0.89,
          water: 0.00507,
          heat: 0.0122,
          heatCap: 125,
          heatBal: 0.01006,
          gasSvc: 0.25,
          cooktop: 0,
          svcFee: 0.38,
          gstRate: 0.1,
        },
        entries: null,
        bills: [],
      });
    });
  });

  test('with bills kept, Past bills offers the backup and the CSV, each what it says', async () => {
    await withPage(async ({ page }) => {
      await household(page);
      await page.click('#book > summary');
      assert.equal(await page.isVisible('#book #saveBackup'), true);
      const backup = JSON.parse((await download(page, '#saveBackup')).text);
      assert.equal(backup.rates.elec, 0.2);
      assert.equal(backup.entries.fields.elec, '700');
      assert.deepEqual(
        backup.bills.map((b) => [b.entries.fields.startE, b.billed]),
        [
          ['2026-10-28', ''],
          ['2026-09-25', '120'],
        ],
      );
      const csv = await download(page, '#billsCsv');
      assert.equal(csv.name, `Tallimore past bills ${await todayText(page)}.csv`);
      const lines = csv.text.replace(/^\ufeff/, '').split('\r\n');
      assert.equal(lines.length, 4, 'header, two bills, and the last line end');
      assert.match(lines[0], /^Electricity period start,Electricity period end,Electricity days,/);
      assert.match(
        lines[1],
        /^2026-09-25,2026-10-28,33,2026-09-24,2026-10-26,32,203,3650,0,40\.60,/,
      );
      assert.match(lines[1], /,120\.00$/);
      assert.equal(lines[3], '');
    });
  });
});

describe('opening', () => {
  async function savedBackup(browser) {
    let text;
    await browser.withPage(async ({ page }) => {
      await household(page);
      await page.click('#book > summary');
      text = (await download(page, '#saveBackup')).text;
    });
    return text;
  }
  // Chooses a file through Open a backup… and the engine's file chooser; with no bill kept
  // the button is with the rates.
  async function choose(page, name, text) {
    if (!(await page.isVisible('#openBackup'))) {
      const home = await page.$eval('#backupActions', (n) => n.closest('details').id);
      await page.click(`#${home} > summary`);
    }
    const [chooser] = await Promise.all([
      page.waitForEvent('filechooser'),
      page.click('#openBackup'),
    ]);
    assert.equal(await page.getAttribute('#backupFile', 'accept'), '.json,application/json');
    await chooser.setFiles({ name, mimeType: 'application/json', buffer: Buffer.from(text) });
  }

  test('in a fresh profile: what it holds is said, confirmed, replaces what is here; undone', async () => {
    const text = await savedBackup({ withPage });
    await withPage(async ({ page }) => {
      await page.click('details > summary');
      const before = await stored(page);
      const total = (await readCard(page)).total;
      await choose(page, 'Tallimore backup.json', text);
      assert.equal(
        await status(page),
        '2 past bills, edited rates, last entries: replace what is here? ReplaceCancel',
      );
      assert.deepEqual(await stored(page), before, 'nothing changes before the answer');
      await page.getByRole('button', { name: 'Replace', exact: true }).click();
      assert.match(
        await status(page),
        /^Backup opened: 2 past bills, edited rates, last entries\./,
      );
      assert.equal(await page.isVisible('#book'), true);
      assert.equal(await page.isVisible('#entryActions'), true, 'Restore last entries offered');
      assert.equal(await page.inputValue('#rates input[data-k="elec"]'), '0.2');
      assert.notEqual((await readCard(page)).total, total, 'priced at the opened rates');
      assert.equal(JSON.parse((await stored(page))['ostrelle-bills']).length, 2);
      await page.click('#restoreEntries');
      assert.equal(await page.inputValue('#elec'), '700');
      await page.click('#restoreEntries'); // undo the restore

      await page.reload();
      await page.waitForSelector('#book', { state: 'visible' }); // kept across a reload

      // Undo: one more click, straight after opening.
      await choose(page, 'b.json', text);
      await page.getByRole('button', { name: 'Replace', exact: true }).click();
      await page.getByRole('button', { name: 'Undo open backup' }).click();
      assert.equal(await status(page), 'The backup is undone: what was here is back.');
    });
  });

  test('Ctrl+Z undoes the whole import; Cancel changes nothing', async () => {
    const text = await savedBackup({ withPage });
    await withPage(async ({ page }) => {
      const before = await stored(page);
      await choose(page, 'a.json', text);
      await page.getByRole('button', { name: 'Cancel' }).click();
      assert.equal(await page.textContent('#backupStatus'), '');
      assert.deepEqual(await stored(page), before);
      await choose(page, 'a.json', text);
      await page.getByRole('button', { name: 'Replace', exact: true }).click();
      assert.notDeepEqual(await stored(page), before);
      await page.keyboard.press('Control+z');
      assert.deepEqual(await stored(page), before);
      assert.equal(await page.isVisible('#book'), false);
      assert.equal(await page.inputValue('#rates input[data-k="elec"]'), '0.165');
    });
  });

  const refused = [
    ['a picture', 'GIF89a', 'This file is not a Tallimore backup: nothing was changed.'],
    [
      'a later version',
      '{"format":"tallimore-backup","version":3,"bills":[]}',
      'This backup is of a later version of Tallimore (format 3); this one reads format 1. Nothing was changed.',
    ],
  ];
  for (const [what, text, line] of refused) {
    test(`${what}: a clear line, and nothing changes`, async () => {
      await withPage(async ({ page }) => {
        await page.click('#keepBill');
        const before = await stored(page);
        await choose(page, 'x.json', text);
        assert.equal(await status(page), line);
        assert.deepEqual(await stored(page), before);
      });
    });
  }

  test('markup in every text of a backup stays text', async () => {
    const markup = '<img src=x onerror="window.ran=1">';
    const fields = {
      startE: '2026-01-01',
      endE: '2026-02-01',
      startG: markup,
      endG: markup,
      elec: markup,
    };
    const text = JSON.stringify({
      format: 'tallimore-backup',
      version: 1,
      rates: { elec: markup },
      entries: { fields, people: [{ name: markup }] },
      bills: [{ entries: { fields, people: [{ name: markup }] }, billed: markup }],
    });
    await withPage(async ({ page }) => {
      await choose(page, 'x.json', text);
      await page.getByRole('button', { name: 'Replace', exact: true }).click();
      await page.click('#book > summary');
      await page.waitForFunction(() => document.querySelector('#bills > li') !== null);
      await page.click('#bills .kshow');
      await page.click('#restoreEntries');
      assert.equal(await page.locator('img').count(), 0);
      assert.equal(await page.evaluate(() => window.ran), undefined);
    });
  });
});
