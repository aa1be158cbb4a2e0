// The rate table: editor, stored rates (exact text, loading rules), Reset, failing storage.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { until } from '../support/until.mjs';
import { pageSuite } from './browser.mjs';
import {
  RATE_KEYS,
  STORAGE_FAILURES,
  WRITES_DONE,
  assertBreakdownMatchesCard,
  readCard,
  reloadWhenStored,
  setField,
  storedAtStart,
  storedItem,
  typeInto,
  visibleText,
} from './card.mjs';

const KEY = 'ostrelle-rates';
const INVOICE = [
  '0.165',
  '0.89',
  '0.00507',
  '0.0122',
  '125',
  '0.01006',
  '0.25',
  '0',
  '0.38',
  '0.1',
];
const INVOICE_TEXT =
  '{"elec":0.165,"elecSvc":0.89,"water":0.00507,"heat":0.0122,"heatCap":125,"heatBal":0.01006,' +
  '"gasSvc":0.25,"cooktop":0,"svcFee":0.38,"gstRate":0.1}';

const { withPage } = pageSuite();

const editorValues = (page) => page.$$eval('#rates input', (fields) => fields.map((f) => f.value));
const stored = (page) => storedItem(page, KEY);

async function openRates(page) {
  if (!(await page.$eval('details', (d) => d.open))) await page.click('details > summary');
}

async function editRate(page, key, text) {
  await openRates(page);
  await typeInto(page, `#rates input[data-k="${key}"]`, text);
}

// withPage options for a page that finds `text` stored under the rates key when it first starts.
const ratesAtStart = (text) => storedAtStart({ [KEY]: text });

describe('rate editor', () => {
  test('first start: invoice values in table order, captions, nothing stored', async () => {
    await withPage(async ({ page }) => {
      assert.deepEqual(await editorValues(page), INVOICE);
      assert.deepEqual(
        await page.$$eval('#rates input', (fields) =>
          fields.map((f) => [f.dataset.k, f.type, f.step]),
        ),
        RATE_KEYS.map((k) => [k, 'number', 'any']),
      );
      const captions = await page.$$eval('#rates label', (labels) =>
        labels.map((l) => l.textContent),
      );
      assert.equal(captions.length, 10);
      assert.equal(captions[0], 'Electricity ($/kWh)');
      assert.equal(captions[1], 'Service to property — electricity (DMO) ($/day)');
      assert.equal(captions[2], 'Water (cold & hot meter) ($/litre)');
      assert.equal(captions[4], 'Water heating first-tier limit (litres/day)');
      assert.equal(captions[9], 'GST rate (fraction)');
      // Each caption names its field.
      assert.equal(await page.getByLabel('Gas cooktop ($/day)').getAttribute('data-k'), 'cooktop');
      assert.equal(await stored(page), null);
    });
  });

  test('an edit stores all ten values in their exact text and survives a reload', async () => {
    await withPage(async ({ page }) => {
      await editRate(page, 'elec', '0.2');
      const text = INVOICE_TEXT.replace('"elec":0.165', '"elec":0.2');
      assert.equal(await stored(page), text);
      assert.equal((await readCard(page)).amounts[0], '$40.60');
      await reloadWhenStored(page);
      assert.deepEqual(await editorValues(page), ['0.2', ...INVOICE.slice(1)]);
      assert.equal((await readCard(page)).details[0], '203 kWh × $0.2');
      assert.equal(await stored(page), text, 'loading writes nothing');
      await editRate(page, 'heat', '0.0000001');
      assert.equal(await stored(page), text.replace('"heat":0.0122', '"heat":1e-7'));
      assert.equal(
        (await readCard(page)).details[4],
        '0 L × $1e-7  (limit 125 × 32 days = 4000 L)',
      );
    });
  });

  test('an emptied, a lone minus or an unparsable rate counts 0, the field keeping its text; only the emptied one is stored', async () => {
    await withPage(async ({ page }) => {
      // An unreadable field keeps the value it had when its edit began (0.38, at focus):
      // not the 0 of the emptied field before the minus, nor the 1e40 typed on the way to 1e400.
      const storedAs = { '': '0', '-': '0.38', '1e400': '0.38' };
      for (const typed of ['', '-', '1e400']) {
        await editRate(page, 'svcFee', typed);
        // A number field that cannot read its text holds it as bad input, still shown as typed;
        // the page never writes the field back.
        const field = page.locator('#rates input[data-k="svcFee"]');
        assert.deepEqual(
          await field.evaluate((f) => [f.value, f.validity.badInput]),
          ['', typed !== ''],
          JSON.stringify(typed),
        );
        assert.equal(
          await stored(page),
          INVOICE_TEXT.replace('"svcFee":0.38', `"svcFee":${storedAs[typed]}`),
          JSON.stringify(typed),
        );
        const card = await readCard(page);
        assert.equal(card.amounts[8], '$0.00');
        assert.equal(card.details[8], '33 days × $0');
      }
    });
  });

  test('heatCap and gstRate edits: the "125 L" of the note and the "GST 10%" caption follow the rates', async () => {
    await withPage(async ({ page }) => {
      const note = await page.textContent('.note');
      await page.fill('#hw', '4100');
      await editRate(page, 'heatCap', '100');
      let card = await readCard(page);
      assert.equal(card.rows[4].name, 'Water heating — first 100 L/day');
      assert.equal(card.details[4], '3200 L × $0.0122  (limit 100 × 32 days = 3200 L)');
      assert.equal(card.details[5], '900 L × $0.01006');
      await editRate(page, 'gstRate', '0.15');
      card = await readCard(page);
      assert.equal(
        await page.textContent('.note'),
        note.replace('the first 125 L per day', 'the first 100 L per day'),
      );
      assert.match(note, /the first 125 L per day/);
      assert.equal(
        await page.locator('.totals tr').nth(1).locator('td').first().textContent(),
        'GST 15% (water is GST-free)',
      );
      assert.equal(card.gst, '$19.72'); // 131.50 taxable × 0.15 lands just below 19.725
      assertBreakdownMatchesCard(card);
    });
  });
});

describe('stored rates at start', () => {
  const svcFeeOnly = { svcFee: '0.5' };
  // The loading rules are tested on plain values in tests/model.
  // Two real starts on a stored text: one the page takes a rate from, one it ignores.
  const STARTS = [
    ['markup in a member', '{"elec":"<img src=x onerror=window.hit=1>","svcFee":0.5}', svcFeeOnly],
    ['text that is not JSON', '{"elec":0.2', {}],
  ];
  for (const [name, text, changed] of STARTS) {
    test(`start-up with ${name}`, async () => {
      await withPage(ratesAtStart(text), async ({ page }) => {
        const want = RATE_KEYS.map((k, i) => changed[k] ?? INVOICE[i]);
        assert.deepEqual(await editorValues(page), want);
        assert.equal(await stored(page), text, 'loading leaves the stored text alone');
        const shown = await visibleText(page);
        assert.doesNotMatch(shown, /NaN|Infinity|undefined|\[object/);
        const probe = await page.evaluate(() => ({
          images: document.images.length,
          hit: window.hit ?? null,
        }));
        assert.deepEqual(probe, { images: 0, hit: null });
        assert.equal(await page.evaluate('typeof rateEditor.rates.elec.v'), 'number');
        const card = await readCard(page);
        if (changed === svcFeeOnly) {
          assert.equal(card.details[8], '33 days × $0.5');
          assert.equal(card.amounts[8], '$16.50');
        } else {
          assert.equal(card.total, '$110.26');
        }
      });
    });
  }
});

describe('rates beyond what a bill can use, and rates typed key by key', () => {
  const svcFee = '#rates input[data-k="svcFee"]';
  const mark = (page) => page.textContent('#rate-svcFee-mark');

  test('a stored svcFee of -1e308: the invoice rate is used and the rate is marked', async () => {
    await withPage(ratesAtStart('{"svcFee":-1e308}'), async ({ page }) => {
      await openRates(page);
      assert.equal(await page.inputValue(svcFee), '0.38');
      assert.equal((await readCard(page)).total, '$110.26');
      assert.equal(
        await mark(page),
        "The saved rate -1e+308 is beyond what a bill can use: the invoice's 0.38 is used.",
      );
      assert.doesNotMatch(await visibleText(page), /NaN|Infinity/);
    });
  });

  // From 0.45, each text typed key by key: no prefix on the way (the 0 of "0,27", the 1 of
  // "1e", the 1e30 of "1e309") may take the place of the stored rate.
  test('a text the engine cannot read leaves the rate it had stored, also after a restart', async () => {
    await withPage(ratesAtStart('{"svcFee":0.45}'), async ({ page }) => {
      await openRates(page);
      for (const text of ['0,27', '0x10', '1e', '1e309', '1e30']) {
        await typeInto(page, svcFee, text);
        // A key the field refuses whole is only noted in a task after it.
        await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 0)));
        assert.equal(JSON.parse(await stored(page)).svcFee, 0.45, text);
      }
      // Read whole, 1e30 is still no price: the invoice's is used, 0.45 stays stored.
      assert.equal(
        await mark(page),
        "1e+30 is beyond what a bill can use: the invoice's 0.38 is used. 0.45 stays saved.",
      );
      assert.equal((await readCard(page)).details[8], '33 days × $0.38');
      await reloadWhenStored(page);
      assert.equal(await page.inputValue(svcFee), '0.45');
      assert.equal((await readCard(page)).details[8], '33 days × $0.45');
    });
  });
});

describe('reset', () => {
  test('restores the invoice values, rebuilds the editor and removes the stored item', async () => {
    await withPage(ratesAtStart('{"elec":0.2,"svcFee":0.5}'), async ({ page }) => {
      await editRate(page, 'gstRate', '0.2');
      assert.notEqual(await stored(page), null);
      const before = await page.$('#rates input[data-k="gstRate"]');
      await page.click('#resetRates');
      assert.deepEqual(await editorValues(page), INVOICE);
      assert.equal(await before.evaluate((f) => f.isConnected), false, 'editor rebuilt');
      assert.equal(await stored(page), null);
      assert.equal((await readCard(page)).total, '$110.26');
      // The rebuilt fields answer to edits, and the table is a copy: editing never reaches the invoice table.
      await editRate(page, 'elec', '1');
      assert.equal(await page.evaluate('DEFAULT_RATES.elec.v'), 0.165);
      await page.click('#resetRates');
      await reloadWhenStored(page);
      assert.deepEqual(await editorValues(page), INVOICE);
      assert.equal((await readCard(page)).total, '$110.26');
    });
  });
});

describe('storage that fails', () => {
  for (const [name, initScript] of STORAGE_FAILURES) {
    test(`${name}: the page works on the invoice rates`, async () => {
      await withPage({ initScript }, async ({ page }) => {
        assert.deepEqual(await editorValues(page), INVOICE);
        assert.equal((await readCard(page)).total, '$110.26');
        await editRate(page, 'elec', '0.2');
        assert.equal((await readCard(page)).amounts[0], '$40.60', 'the edit holds for the visit');
        await page.click('#resetRates');
        assert.deepEqual(await editorValues(page), INVOICE);
        assert.equal((await readCard(page)).total, '$110.26');
      });
    });
  }
});

describe('storage that is full', () => {
  // Fills the page's storage from a key of its own, growing it in ever smaller steps until
  // not one more character fits.
  const fillStorage = () => {
    let filler = '';
    for (let size = 1 << 22; size >= 1;) {
      try {
        localStorage.setItem('filler', filler + 'x'.repeat(size));
        filler += 'x'.repeat(size);
      } catch {
        size = Math.floor(size / 2);
      }
    }
  };
  const FULL = "Not saved: the program's storage is full.";

  test('an edit it refuses is shown, and the page says, under the rates and the entries, that it was not saved', async () => {
    await withPage(async ({ page }) => {
      await editRate(page, 'elec', '0.2');
      assert.equal(JSON.parse(await stored(page)).elec, 0.2, 'stored before storage fills');
      await page.evaluate(fillStorage);
      // At once: typed key by key, a shorter text on the way (0) could still fit.
      await page.fill('#rates input[data-k="elec"]', '0.25');
      await page.waitForFunction(WRITES_DONE);
      assert.equal(await page.textContent('#ratesNotSaved'), FULL);
      assert.equal((await readCard(page)).details[0], '203 kWh × $0.25');
      await setField(page, 'elec', '250');
      await until(
        'the entries said not saved',
        async () => (await page.textContent('#entriesNotSaved')) === FULL,
      );
      assert.equal(JSON.parse(await stored(page)).elec, 0.2, 'storage keeps what it had');
      // Once there is room, the next edit is stored and the saying goes.
      await page.evaluate(() => localStorage.removeItem('filler'));
      await editRate(page, 'elec', '0.26');
      await page.waitForFunction(WRITES_DONE);
      assert.equal(await page.textContent('#ratesNotSaved'), '');
      assert.equal(JSON.parse(await stored(page)).elec, 0.26);
    });
  });
});

describe('the printout', () => {
  test('lists the edited rates beside the bill', async () => {
    await withPage(async ({ page }) => {
      // The list as printed: empty where it is not shown.
      const listed = () =>
        page.$eval('#printRates', (p) =>
          getComputedStyle(p).display === 'none' ? '' : p.innerText,
        );
      await editRate(page, 'elec', '0.2');
      await editRate(page, 'svcFee', '0.5');
      assert.equal(await listed(), '', 'not on screen');
      await page.emulateMedia({ media: 'print' });
      assert.equal(await listed(), 'Edited rates: Electricity 0.2 $/kWh; Service fee 0.5 $/day.');
      await page.emulateMedia({ media: 'screen' });
      await page.click('#resetRates');
      await page.emulateMedia({ media: 'print' });
      assert.equal(await listed(), '', 'none at the invoice rates');
    });
  });
});

describe('saving', () => {
  // Counts the writes that reach storage; window.failWrites makes that many fail first.
  const countWrites = () => {
    window.writes = 0;
    window.failWrites = 0;
    const setItem = Storage.prototype.setItem;
    Storage.prototype.setItem = function (key, value) {
      if (window.failWrites > 0) {
        window.failWrites--;
        throw new DOMException('full', 'QuotaExceededError');
      }
      window.writes++;
      return setItem.call(this, key, value);
    };
  };

  test('an edit that leaves every rate as it was writes nothing, yet Reset and a failed write never leave storage behind', async () => {
    await withPage({ initScript: countWrites }, async ({ page }) => {
      const field = '#rates input[data-k="elec"]';
      const writes = () => page.evaluate(() => window.writes);
      const withElec = (v) => INVOICE_TEXT.replace('"elec":0.165', `"elec":${v}`);
      await openRates(page);
      await page.fill(field, '0.2');
      assert.deepEqual([await stored(page), await writes()], [withElec(0.2), 1]);
      await page.fill(field, '0.20');
      await page.waitForFunction(WRITES_DONE);
      assert.equal(await writes(), 1, 'the same text is not written again');

      // After Reset removed the item, the same edit must be stored again.
      await page.click('#resetRates');
      assert.equal(await stored(page), null);
      await page.fill(field, '0.2');
      assert.deepEqual([await stored(page), await writes()], [withElec(0.2), 2]);

      // A failed write leaves the old text in storage: the same edit again is written.
      await page.evaluate(() => (window.failWrites = 1));
      await page.fill(field, '0.3');
      assert.equal(await stored(page), withElec(0.2));
      await page.fill(field, '0.30');
      assert.equal(await stored(page), withElec(0.3));
      await reloadWhenStored(page);
      assert.equal(await page.inputValue(field), '0.3');
    });
  });
});
