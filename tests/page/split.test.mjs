// Split the bill by days present: shares against an oracle of this file's own, in cents,
// the reasons for no split, and days that are out of range or unreadable.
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

// ---- Oracle ----------------------------------------------------------------

const RATES = {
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
};
const DAYS = { E: 33, G: 32 }; // the shipped periods
const cents = (dollars) => Math.round(dollars * 100);

// The nine charges in cents with the period each belongs to and whether GST is charged.
function charges({ kwh, cw, hw }) {
  const cap = RATES.heatCap * DAYS.G;
  return [
    ['E', true, kwh * RATES.elec],
    ['E', true, DAYS.E * RATES.elecSvc],
    ['E', false, cw * RATES.water],
    ['G', false, hw * RATES.water],
    ['G', true, Math.min(hw, cap) * RATES.heat],
    ['G', true, Math.max(0, hw - cap) * RATES.heatBal],
    ['G', true, DAYS.G * RATES.gasSvc],
    ['G', true, DAYS.G * RATES.cooktop],
    ['E', true, DAYS.E * RATES.svcFee],
  ].map(([period, taxed, dollars]) => ({ period, taxed, c: BigInt(cents(dollars)) }));
}

// Exact fractions [numerator, denominator] of BigInts.
const add = ([a, b], [c, d]) => [a * d + c * b, b * d];
const mul = ([a, b], [c, d]) => [a * c, b * d];
const floorOf = ([a, b]) => a / b; // non-negative here
const less = ([a, b], [c, d]) => a * d < c * b;

// Each charge, with its share of the GST, divided over the person-days of its period; the
// whole cents of each share, then the cents left one each to the largest remainders, the
// earlier person first on a tie.
function oracle(usage, people) {
  const lines = charges(usage);
  const taxable = lines.filter((l) => l.taxed).reduce((s, l) => s + l.c, 0n);
  const gst = BigInt(Math.round(Number(taxable) * RATES.gstRate));
  const total = lines.reduce((s, l) => s + l.c, 0n) + gst;
  const personDays = (period) => people.reduce((s, p) => s + BigInt(p[period]), 0n);
  const exact = people.map((p) =>
    lines.reduce(
      (sum, l) => {
        const withGst = l.taxed ? add([l.c, 1n], [gst * l.c, taxable]) : [l.c, 1n];
        return add(sum, mul(withGst, [BigInt(p[l.period]), personDays(l.period)]));
      },
      [0n, 1n],
    ),
  );
  const shares = exact.map(floorOf);
  const rest = exact.map((x, i) => add(x, [-shares[i], 1n]));
  const order = people.map((_, i) => i);
  order.sort((i, j) => (less(rest[j], rest[i]) ? -1 : less(rest[i], rest[j]) ? 1 : i - j));
  let left = total - shares.reduce((s, x) => s + x, 0n);
  for (const i of order) if (left-- > 0n) shares[i] += 1n;
  return { total: Number(total), shares: shares.map(Number) };
}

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

describe('shares against the oracle', () => {
  // Each case: usages, people with their days present, and for the plain cases the
  // shares worked out by hand.
  const CASES = [
    ['equal days', SHIPPED_USAGE, [{}, {}], [5513, 5513]],
    ['one person', SHIPPED_USAGE, [{ E: 10, G: 5 }], [11026]],
    [
      'rounding ties: three equal people, the cent left to the first',
      SHIPPED_USAGE,
      [{}, {}, {}],
      [3676, 3675, 3675],
    ],
    [
      'one person gone half the period, with hot water over the first tier',
      { kwh: 203, cw: 3650, hw: 4100 },
      [{}, { E: 16, G: 16 }],
    ],
    [
      'a person present in only one period',
      { kwh: 411, cw: 5120, hw: 2300 },
      [{}, { E: 33, G: 0 }, { E: 0, G: 20 }],
    ],
    [
      'ties in list order between unequal people',
      { kwh: 250, cw: 1000, hw: 1000 },
      [{ E: 10, G: 10 }, { E: 10, G: 10 }, {}, { E: 3, G: 31 }],
    ],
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
        const want = oracle(usage, present);
        if (byHand) assert.deepEqual(want.shares, byHand, 'the oracle itself');
        const card = await readCard(page);
        assert.equal(dollarsToCents(card.total), want.total, 'the oracle prices the same bill');
        const shares = await readShares(page);
        assert.deepEqual(
          shares.map((s) => dollarsToCents(s.amount)),
          want.shares,
        );
        assert.equal(
          shares.reduce((sum, s) => sum + dollarsToCents(s.amount), 0),
          want.total,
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
});
