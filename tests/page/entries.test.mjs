// The latest entries: kept under their own key as the user edits, offered back by
// "Restore last entries" and "Start next period" (never at start), undone by one more
// click or Ctrl+Z until the next edit; hostile stored entries and failing storage.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { pageSuite } from './browser.mjs';
import {
  DATE_FIELDS,
  STORAGE_FAILURES,
  USAGE_FIELDS,
  readCard,
  reloadWhenStored,
  setField,
  storedAtStart,
  storedItem,
  visibleText,
} from './card.mjs';

const KEY = 'ostrelle-entries';
const RATES_KEY = 'ostrelle-rates';
const FIELDS = [...DATE_FIELDS, ...USAGE_FIELDS];
const SAMPLE = {
  startE: '2026-09-25',
  endE: '2026-10-28',
  startG: '2026-09-24',
  endG: '2026-10-26',
  elec: '203',
  cw: '3650',
  hw: '0',
  'elec-prev': '86844',
  'elec-cur': '87047',
  'cw-prev': '1414145',
  'cw-cur': '1417795',
  'hw-prev': '43720',
  'hw-cur': '43720',
};
const SAMPLE_TOTAL = '$110.26';

// Last quarter as a household left it: electricity by readings, water typed, one flatmate.
const LAST = {
  fields: {
    ...SAMPLE,
    startE: '2026-10-28',
    endE: '2027-01-27',
    startG: '2026-10-26',
    endG: '2027-01-25',
    elec: '640',
    cw: '9100',
    hw: '3800',
    'elec-prev': '87047',
    'elec-cur': '87687',
  },
  reading: { elec: true, cw: false, hw: false },
  people: [{ name: 'Alex', allE: true, daysE: '', allG: false, daysG: '40' }],
};

const { withPage } = pageSuite();

const stored = (page, key = KEY) => storedItem(page, key);
const fields = (page) =>
  page.evaluate(
    (ids) => Object.fromEntries(ids.map((id) => [id, document.getElementById(id).value])),
    FIELDS,
  );
const readingModes = (page) =>
  page.$$eval('.meter', (ms) => ms.map((m) => m.classList.contains('reading-mode')));
const people = (page) =>
  page.$$eval('.person', (rows) =>
    rows.map((r) => [
      r.querySelector('input[type="text"]').value,
      ...[...r.querySelectorAll('input[type="number"]')].map((f) => f.value),
      ...[...r.querySelectorAll('input[type="checkbox"]')].map((b) => b.checked),
    ]),
  );
const actions = (page) =>
  page.evaluate(() => ({
    shown: !document.getElementById('entryActions').hidden,
    restore: document.getElementById('restoreEntries').textContent,
    next: document.getElementById('nextPeriod').textContent,
  }));

describe('keeping the entries', () => {
  test('nothing stored: no actions; edits are stored under their own key, the rates key untouched', async () => {
    await withPage(async ({ page }) => {
      assert.equal((await actions(page)).shown, false);
      assert.equal(await page.locator('#restoreEntries').isVisible(), false);
      // The sample as it starts, with only a rate edited, is not worth keeping.
      await page.click('details > summary');
      await page.fill('#rates input[data-k="elec"]', '0.2');
      assert.equal(await stored(page), null);
      await setField(page, 'hw-cur', '43800');
      await page.click('.toggle[data-m="hw"]');
      await page.click('details.split > summary');
      await page.click('#addPerson');
      const kept = JSON.parse(await stored(page));
      assert.deepEqual(kept, {
        fields: { ...SAMPLE, hw: '80', 'hw-cur': '43800' },
        reading: { elec: false, cw: false, hw: true },
        people: [
          {
            name: '',
            moveIn: '',
            moveOut: '',
            weight: '1',
            allE: true,
            daysE: '33',
            allG: true,
            daysG: '32',
          },
        ],
        billed: '',
      });
      assert.equal(
        await stored(page, RATES_KEY),
        '{"elec":0.2,"elecSvc":0.89,"water":0.00507,"heat":0.0122,"heatCap":125,"heatBal":0.01006,"gasSvc":0.25,"cooktop":0,"svcFee":0.38,"gstRate":0.1}',
      );
      assert.equal((await actions(page)).shown, false, 'offered from the next start on');
      await reloadWhenStored(page);
      assert.equal((await actions(page)).shown, true);
      assert.deepEqual(await fields(page), SAMPLE, 'not applied at start');
    });
  });
});

describe('restore, next period and undo', () => {
  test('the start is the sample; Restore puts the last entries back; one more click undoes it', async () => {
    await withPage(storedAtStart({ [KEY]: JSON.stringify(LAST) }), async ({ page }) => {
      assert.deepEqual(await fields(page), SAMPLE);
      assert.deepEqual(await readingModes(page), [false, false, false]);
      assert.equal((await readCard(page)).total, SAMPLE_TOTAL);
      assert.deepEqual(await actions(page), {
        shown: true,
        restore: 'Restore last entries',
        next: 'Start next period',
      });
      const sampleText = (await readCard(page)).breakdown;

      await page.click('#restoreEntries');
      assert.deepEqual(await fields(page), LAST.fields);
      assert.deepEqual(await readingModes(page), [true, false, false]);
      assert.equal(await page.getAttribute('#elec', 'readonly'), '');
      assert.deepEqual(await people(page), [['Alex', '91', '40', true, false]]);
      assert.equal((await actions(page)).restore, 'Undo restore');
      assert.match((await readCard(page)).breakdown, /^Alex: \$/m);

      await page.click('#restoreEntries');
      assert.deepEqual(await fields(page), SAMPLE);
      assert.deepEqual(await readingModes(page), [false, false, false]);
      assert.deepEqual(await people(page), []);
      assert.equal((await actions(page)).restore, 'Restore last entries');
      assert.equal((await readCard(page)).breakdown, sampleText);
    });
  });

  test('next period: each period starts where the last ended, readings carry over, usages empty; Ctrl+Z undoes until the next edit', async () => {
    await withPage(storedAtStart({ [KEY]: JSON.stringify(LAST) }), async ({ page }) => {
      await page.click('#nextPeriod');
      assert.deepEqual(await fields(page), {
        ...LAST.fields,
        startE: '2027-01-27',
        endE: '2027-04-28', // as long as the last period, 91 days
        startG: '2027-01-25',
        endG: '2027-04-26',
        elec: '0', // reading mode: current empty, so no usage yet
        cw: '',
        hw: '',
        'elec-prev': '87687',
        'elec-cur': '',
      });
      assert.deepEqual(await people(page), [['Alex', '91', '91', true, true]]);
      assert.deepEqual(
        [await page.textContent('#daysEOut'), await page.textContent('#daysGOut')],
        ['91 days', '91 days'],
      );
      // Back to back, the counts add up: no day counted twice or dropped.
      const days = (from, to) => (Date.parse(to) - Date.parse(from)) / 86400000;
      assert.equal(
        days(LAST.fields.startE, '2027-04-28'),
        days(LAST.fields.startE, LAST.fields.endE) + 91,
      );
      assert.equal((await actions(page)).next, 'Undo next period');

      await page.focus('#elec-cur');
      await page.keyboard.press('Control+z');
      assert.deepEqual(await fields(page), SAMPLE);
      assert.equal((await actions(page)).next, 'Start next period');

      // After an edit the chance to undo is gone: Ctrl+Z is left to the field.
      await page.click('#nextPeriod');
      await page.fill('#elec-cur', '88000');
      assert.equal((await actions(page)).next, 'Start next period');
      await page.keyboard.press('Control+z');
      assert.equal(await page.inputValue('#startE'), '2027-01-27');
      // What is stored is what the page shows now; the rates are never written.
      assert.deepEqual(JSON.parse(await stored(page)).fields, await fields(page));
      assert.equal(await stored(page, RATES_KEY), null);
    });
  });

  test("Restore then Start next period: the second action ends the first one's undo and undoes back to the restored entries", async () => {
    await withPage(storedAtStart({ [KEY]: JSON.stringify(LAST) }), async ({ page }) => {
      await page.click('#restoreEntries');
      await page.click('#nextPeriod');
      assert.deepEqual(await actions(page), {
        shown: true,
        restore: 'Restore last entries',
        next: 'Undo next period',
      });
      await page.click('#nextPeriod');
      assert.deepEqual(await fields(page), LAST.fields);
    });
  });

  test('an undone restore or next period leaves the last entries stored, billed total and all, never the sample', async () => {
    const last = JSON.stringify({ ...LAST, billed: '312.50' });
    const UNDOS = [
      ['#restoreEntries', (page) => page.click('#restoreEntries')],
      ['#nextPeriod', (page) => page.keyboard.press('Control+z')],
    ];
    for (const [action, undo] of UNDOS) {
      await withPage(storedAtStart({ [KEY]: last }), async ({ page }) => {
        await page.click(action);
        await undo(page);
        assert.deepEqual(await fields(page), SAMPLE, action);
        assert.equal(await stored(page), last, action);
        await reloadWhenStored(page);
        await page.click('#restoreEntries');
        assert.deepEqual(await fields(page), LAST.fields, action);
        assert.equal(await page.inputValue('#billed'), '312.50', action);
        assert.deepEqual(await people(page), [['Alex', '91', '40', true, false]], action);
      });
    }
  });

  // Each case: the last entries' dates of one period and what the next period gets.
});

describe('stored entries that are wrong or hostile', () => {
  // Two real starts on hostile entries, with the stored rates beside them; the cleaning rules
  // are tested on plain values in tests/model.
  const CASES = [
    ['text that is not JSON', '{"fields":', false],
    [
      'prototype keys and markup',
      '{"__proto__":{"fields":{"elec":"9"},"polluted":1},"constructor":{"prototype":{"polluted":1}},' +
        '"fields":{"__proto__":{"elec":"9"},"toString":"1","elec":"12"},"reading":{"__proto__":{"elec":true}},' +
        '"people":[{"__proto__":{"name":"evil"},"name":"<img src=x onerror=window.hit=1>"}]}',
      true,
    ],
  ];
  for (const [name, text, offered] of CASES) {
    test(name, async () => {
      const rates = '{"elec":0.2}';
      await withPage(storedAtStart({ [KEY]: text, [RATES_KEY]: rates }), async ({ page }) => {
        assert.deepEqual(await fields(page), SAMPLE);
        assert.equal((await actions(page)).shown, offered);
        if (offered) {
          await page.click('#restoreEntries');
          await page.click('#nextPeriod');
          await page.keyboard.press('Control+z');
        }
        const shown = await visibleText(page);
        assert.doesNotMatch(shown, /NaN|Infinity|undefined|\[object/);
        assert.ok((await people(page)).length <= 12, 'at most twelve people');
        const probe = await page.evaluate(() => ({
          polluted: {}.polluted !== undefined || {}.fields !== undefined || {}.elec !== undefined,
          images: document.images.length,
          hit: window.hit ?? null,
        }));
        assert.deepEqual(probe, { polluted: false, images: 0, hit: null });
        assert.equal(await stored(page, RATES_KEY), rates, 'the stored rates are left alone');
        assert.equal(await page.inputValue('#rates input[data-k="elec"]'), '0.2');
      });
    });
  }
});

describe('storage that fails', () => {
  for (const [name, initScript] of STORAGE_FAILURES) {
    test(`${name}: no actions, and edits work for the visit`, async () => {
      await withPage({ initScript }, async ({ page }) => {
        assert.equal((await actions(page)).shown, false);
        await setField(page, 'elec', '250');
        await page.click('details.split > summary');
        await page.click('#addPerson');
        assert.equal((await readCard(page)).total, '$118.79');
        assert.equal(await page.locator('#shareLines tr').count(), 1);
      });
    });
  }
});
