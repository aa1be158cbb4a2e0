// The split on plain values: shares against an oracle of this file's own, in cents, that
// add up to the total; the reasons for no split; the lines it adds to the breakdown.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { loadModel } from './load.mjs';

const M = loadModel();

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
const DATES = {
  startE: '2026-09-25',
  endE: '2026-10-28',
  startG: '2026-09-24',
  endG: '2026-10-26',
};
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

const SHIPPED_USAGE = { kwh: 203, cw: 3650, hw: 0 };

// The bill of the shipped periods and invoice rates for these usages, and its split.
const priced = (usage) => M.bill(usage, { dE: DAYS.E, dG: DAYS.G }, (k) => M.DEFAULT_RATES[k].v);
const split = (result, people) =>
  M.splitBill(result, entries(people), M.billPeriods(result, DATES));

// People as the split's rows give them: a day count typed, or the whole period.
const entries = (people) =>
  people.map((p, i) => ({
    ...M.NEW_PERSON,
    name: p.name ?? `P${i + 1}`,
    allE: p.E === undefined,
    daysE: p.E === undefined ? '' : String(p.E),
    allG: p.G === undefined,
    daysG: p.G === undefined ? '' : String(p.G),
  }));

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
    test(name, () => {
      const present = people.map((p) => ({ E: p.E ?? DAYS.E, G: p.G ?? DAYS.G }));
      const want = oracle(usage, present);
      if (byHand) assert.deepEqual(want.shares, byHand, 'the oracle itself');
      const result = priced(usage);
      assert.equal(cents(result.total), want.total, 'the oracle prices the same bill');
      const { shares } = split(result, people);
      assert.deepEqual(
        shares.map((s) => cents(s.a)),
        want.shares,
      );
      assert.deepEqual(
        shares.map((s) => [s.name, s.E, s.G]),
        present.map((p, i) => [`P${i + 1}`, p.E, p.G]),
      );
    });
  }

  test('the breakdown lists the shares after the bill', () => {
    const outcome = split(priced(SHIPPED_USAGE), [{ name: 'Ana' }, { E: 16, G: 16 }]);
    assert.equal(
      M.extraText({ check: null, outcome }),
      [
        '',
        'Split by days present:',
        'Ana: $74.20  (electricity 33 days, gas 32 days)',
        'P2: $36.06  (electricity 16 days, gas 16 days)',
      ].join('\n'),
    );
  });
});

describe('days present', () => {
  test('typed days are whole days within the period; unreadable days count 0; a blank name is its place', () => {
    const table = [
      ['16', 16],
      ['16.4', 16],
      ['16.5', 17],
      ['200', DAYS.E],
      ['-3', 0],
      ['', 0],
      ['abc', 0],
      ['1e400', 0],
    ];
    const days = { dE: DAYS.E, dG: DAYS.G };
    const present = M.presentDays(
      table.map(([typed]) => ({ ...M.NEW_PERSON, name: ' ', allE: false, daysE: typed })),
      days,
      M.billPeriods(days, DATES),
    );
    table.forEach(([typed, want], i) => {
      assert.equal(present[i].E, want, JSON.stringify(typed));
      assert.equal(present[i].G, DAYS.G);
      assert.equal(present[i].name, `Person ${i + 1}`);
    });
  });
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
    test(name, () => {
      assert.deepEqual(split(priced(SHIPPED_USAGE), people), { why });
    });
  }
});
