// Split the bill by days present, in Chromium: the shares on the card and in the breakdown,
// the reasons for no split shown, and the people's fields.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { pageSuite } from './browser.mjs';
import {
  addPerson,
  assertBreakdownMatchesCard,
  openSplit,
  readCard,
  setField,
  visibleText,
} from './card.mjs';

const { withPage } = pageSuite();

const DAYS = { E: 33, G: 32 }; // the shipped periods

// ---- Page ------------------------------------------------------------------

const SHIPPED_USAGE = { kwh: 203, cw: 3650, hw: 0 };

/**
 * The same as addPerson for several people at once, through the page's own handlers
 * (clicks and "input" events) in one round trip.
 */
function addPeople(page, people) {
  return page.evaluate((list) => {
    const edit = (field, value) => {
      if (field.type === 'checkbox') field.checked = value;
      else field.value = value;
      field.dispatchEvent(new Event('input', { bubbles: true }));
    };
    for (const { name, E, G } of list) {
      document.getElementById('addPerson').click();
      const row = document.querySelector('#people > .person:last-child');
      edit(row.querySelector('input[type="text"]'), name);
      [E, G].forEach((days, i) => {
        if (days === undefined) return;
        const cell = row.querySelectorAll('.present')[i];
        edit(cell.querySelector('input[type="checkbox"]'), false);
        edit(cell.querySelector('input[type="number"]'), String(days));
      });
    }
  }, people);
}

const readShares = (page) =>
  page.$$eval('#shareLines tr', (rows) =>
    rows.map((tr) => ({
      name: tr.cells[0].firstChild.nodeValue,
      detail: tr.cells[0].querySelector('.sub').textContent,
      amount: tr.cells[1].textContent,
    })),
  );

const dollarsToCents = (text) => Math.round(Number(text.replace('$', '')) * 100);

describe('shares on the card', () => {
  // The shares drawn on the card and added to the breakdown; the arithmetic against an
  // oracle is tested on plain values in tests/model. Usages, people with their days
  // present, and the shares worked out by hand, in cents.
  const CASES = [
    ['equal days', SHIPPED_USAGE, [{}, {}], [5513, 5513]],
    [
      'rounding ties: three equal people, the cent left to the first',
      SHIPPED_USAGE,
      [{}, {}, {}],
      [3676, 3675, 3675],
    ],
    ['one person gone half the period', SHIPPED_USAGE, [{}, { E: 16, G: 16 }], [7420, 3606]],
  ];
  for (const [name, usage, people, byHand] of CASES) {
    test(name, async () => {
      await withPage(async ({ page }) => {
        await setField(page, 'elec', String(usage.kwh));
        await setField(page, 'cw', String(usage.cw));
        await setField(page, 'hw', String(usage.hw));
        const present = people.map((p) => ({ E: p.E ?? DAYS.E, G: p.G ?? DAYS.G }));
        await addPeople(
          page,
          people.map((p, i) => ({ name: `P${i + 1}`, ...p })),
        );
        const card = await readCard(page);
        const shares = await readShares(page);
        assert.deepEqual(
          shares.map((s) => dollarsToCents(s.amount)),
          byHand,
        );
        assert.equal(
          shares.reduce((sum, s) => sum + dollarsToCents(s.amount), 0),
          dollarsToCents(card.total),
          'the shares add up to the total, to the cent',
        );
        assert.deepEqual(
          shares.map((s) => [s.name, s.detail]),
          present.map((p, i) => [`P${i + 1}`, `electricity ${p.E} days, gas ${p.G} days`]),
        );
        // The breakdown: the bill as before, then the shares as the card lists them.
        const lines = card.breakdown.split('\n');
        assertBreakdownMatchesCard({ ...card, breakdown: lines.slice(0, 15).join('\n') });
        assert.deepEqual(lines.slice(15), [
          'Split by days present:',
          ...shares.map((s) => `${s.name}: ${s.amount}  (${s.detail})`),
        ]);
      });
    });
  }
});

describe('no split', () => {
  const REASONS = [
    ['no person', [], 'No split yet: add the people who share the bill.'],
    [
      'no one present in the electricity period',
      [{ E: 0 }, { E: 0, G: 3 }],
      'No split: no one was present in the electricity, cold water & service period.',
    ],
    [
      'no one present in the gas period',
      [{ G: 0 }],
      'No split: no one was present in the gas & hot water period.',
    ],
  ];
  for (const [name, people, why] of REASONS) {
    test(`${name}: nothing on the card or in the breakdown, and a line says why`, async () => {
      await withPage(async ({ page }) => {
        const before = await readCard(page);
        for (const p of people) await addPerson(page, 'X', p);
        await openSplit(page);
        assert.equal(await page.textContent('#splitWhy'), why);
        assert.equal(await page.locator('#splitWhy').isVisible(), true);
        assert.equal(await page.locator('#splitOut').isVisible(), false);
        assert.equal((await readCard(page)).breakdown, before.breakdown);
      });
    });
  }

  test('a period of no days leaves everyone with 0 days there, so no split', async () => {
    await withPage(async ({ page }) => {
      await addPerson(page, 'A');
      await setField(page, 'startG', '');
      assert.equal(
        await page.textContent('#splitWhy'),
        'No split: no one was present in the gas & hot water period.',
      );
      assert.equal(await page.getByLabel('Gas days').inputValue(), '0');
    });
  });
});

describe('days present', () => {
  test('"all" follows the period; typed days are whole days within it; unreadable days count 0', async () => {
    await withPage(async ({ page }) => {
      await addPerson(page, 'A');
      await addPerson(page, 'B', { E: 10 });
      const days = page.locator('.person').nth(1).getByLabel('Electricity days');
      assert.equal(await page.locator('.person').first().getByLabel('Gas days').inputValue(), '32');
      assert.equal(
        await page.locator('.person').first().getByLabel('Gas days').getAttribute('readonly'),
        '',
      );
      await setField(page, 'endG', '2026-10-04');
      assert.equal(await page.locator('.person').first().getByLabel('Gas days').inputValue(), '10');
      const CASES = [
        ['40', 33],
        ['2.6', 3],
        ['-5', 0],
        ['', 0],
        ['-', 0],
        ['abc', 0],
        ['1e400', 0],
      ];
      for (const [typed, counted] of CASES) {
        await days.fill('');
        if (typed) await days.pressSequentially(typed);
        const shares = await readShares(page);
        assert.equal(shares[1].detail, `electricity ${counted} days, gas 10 days`, typed);
      }
      // Ticking "all" again puts the whole period back.
      await page.locator('.person').nth(1).getByRole('checkbox').first().check();
      assert.equal(await days.inputValue(), '33');
      assert.equal((await readShares(page))[1].detail, 'electricity 33 days, gas 10 days');
      assert.doesNotMatch(await visibleText(page), /NaN|Infinity|undefined/);
    });
  });

  test('names are shown as typed text, an empty name by its place; Remove takes the person out', async () => {
    await withPage(async ({ page }) => {
      await addPerson(page, '<img src=x onerror=window.hit=1>');
      await addPerson(page, '');
      await addPerson(page, 'C');
      assert.deepEqual(
        (await readShares(page)).map((s) => s.name),
        ['<img src=x onerror=window.hit=1>', 'Person 2', 'C'],
      );
      assert.equal(await page.evaluate(() => document.images.length + (window.hit ?? 0)), 0);
      await page.locator('.person').nth(1).getByRole('button', { name: 'Remove' }).click();
      const shares = await readShares(page);
      assert.deepEqual(
        shares.map((s) => [s.name, s.amount]),
        [
          ['<img src=x onerror=window.hit=1>', '$55.13'],
          ['C', '$55.13'],
        ],
      );
      // Focus stays in the list, on the next person's Remove.
      assert.equal(
        await page.evaluate(() => document.activeElement.closest('.person') !== null),
        true,
      );
    });
  });

  test('a renamed person keeps the new name through later edits, on the card and in the breakdown', async () => {
    await withPage(async ({ page }) => {
      await openSplit(page);
      await addPeople(page, [{ name: 'A' }, { name: 'B', E: 10 }, { name: 'C' }]);
      const person = (i) => page.locator('.person').nth(i);
      // The card's shares, and the same in the breakdown's lines after the bill.
      const named = async () => {
        const shares = await readShares(page);
        const lines = (await readCard(page)).breakdown.split('\n').slice(16);
        assert.deepEqual(
          lines,
          shares.map((s) => `${s.name}: ${s.amount}  (${s.detail})`),
        );
        return shares.map((s) => s.name);
      };
      await person(1).getByLabel('Name').fill('Bea');
      assert.deepEqual(await named(), ['A', 'Bea', 'C']);
      // Edits that share the bill out again keep the name.
      await person(2).getByRole('checkbox', { name: 'all' }).first().uncheck();
      await person(2).getByLabel('Electricity days').fill('5');
      await setField(page, 'elec', '300');
      assert.deepEqual(await named(), ['A', 'Bea', 'C']);
      // An emptied name goes by its place, which follows the list.
      await person(1).getByLabel('Name').fill(' ');
      assert.deepEqual(await named(), ['A', 'Person 2', 'C']);
      await person(0).getByRole('button', { name: 'Remove' }).click();
      assert.deepEqual(await named(), ['Person 1', 'C']);
    });
  });
});
