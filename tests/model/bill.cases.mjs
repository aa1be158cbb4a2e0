// The bill from numbers alone: the table of cases, each line's period and the breakdown text.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { SHIPPED_AMOUNTS, SHIPPED_TEXT } from '../support/shipped.mjs';
import { loadModel } from './load.mjs';

const { DEFAULT_RATES, bill, breakdownText, dayCount, money } = loadModel();

// bill() on numbers alone. Each case changes the shipped usages { kwh, cw, hw }, period
// lengths { dE, dG } or invoice rates, and names the parts of the result it fixes (line
// amounts and sums as money texts, by line index).
const SHIPPED = { usages: { kwh: 203, cw: 3650, hw: 0 }, days: { dE: 33, dG: 32 } };
const BILL_CASES = [
  {
    name: 'shipped fields',
    expect: {
      amounts: SHIPPED_AMOUNTS,
      details: { 4: '0 L × $0.0122  (limit 125 × 32 days = 4000 L)' },
      sub: '$101.92',
      gst: '$8.34',
      total: '$110.26',
    },
  },
  {
    name: 'hot water 4100 L',
    usages: { hw: 4100 },
    expect: {
      amounts: { 3: '$20.79', 4: '$48.80', 5: '$1.01' },
      details: { 4: '4000 L × $0.0122  (limit 125 × 32 days = 4000 L)', 5: '100 L × $0.01006' },
      sub: '$172.52',
      gst: '$13.32',
      total: '$185.84',
    },
  },
  {
    name: 'a gas period of 0 days puts all hot water on the balance',
    usages: { hw: 50 },
    days: { dG: 0 },
    expect: {
      amounts: { 4: '$0.00', 5: '$0.50', 6: '$0.00', 7: '$0.00' },
      details: {
        4: '0 L × $0.0122  (limit 125 × 0 days = 0 L)',
        5: '50 L × $0.01006',
        6: '0 days × $0.25',
        7: '0 days × $0',
      },
    },
  },
  {
    name: 'an electricity period of 0 days',
    days: { dE: 0 },
    expect: {
      amounts: { 1: '$0.00', 8: '$0.00' },
      details: { 1: '0 days × $0.89', 8: '0 days × $0.38' },
    },
  },
  {
    name: 'a one-day period still says "days"',
    days: { dG: 1 },
    expect: {
      amounts: { 6: '$0.25' },
      details: { 6: '1 days × $0.25', 4: '0 L × $0.0122  (limit 125 × 1 days = 125 L)' },
    },
  },
  {
    name: 'both periods at 0 days',
    days: { dE: 0, dG: 0 },
    expect: { sub: '$52.01', gst: '$3.35', total: '$55.36' },
  },
  {
    name: 'usage of 1000',
    usages: { kwh: 1000 },
    expect: { amounts: { 0: '$165.00' }, details: { 0: '1000 kWh × $0.165' } },
  },
  {
    name: 'negative usage',
    usages: { kwh: -10 },
    expect: {
      amounts: { 0: '-$1.65' },
      details: { 0: '-10 kWh × $0.165' },
      sub: '$66.77',
      gst: '$4.83',
      total: '$71.60',
    },
  },
  {
    name: 'fractional usage keeps its shortest form',
    usages: { cw: 0.1 },
    expect: { amounts: { 2: '$0.00' }, details: { 2: '0.1 L × $0.00507' } },
  },
  {
    name: 'edited first-tier limit and GST rate',
    usages: { hw: 4100 },
    rates: { heatCap: 100, gstRate: 0.15 },
    expect: {
      names: { 4: 'Water heating — first 100 L/day' },
      details: { 4: '3200 L × $0.0122  (limit 100 × 32 days = 3200 L)', 5: '900 L × $0.01006' },
      gst: '$19.72', // 131.50 taxable × 0.15 lands just below 19.725
    },
  },
  {
    name: 'a tiny rate shows in exponent form',
    rates: { heat: 0.0000001 },
    expect: { details: { 4: '0 L × $1e-7  (limit 125 × 32 days = 4000 L)' } },
  },
  { name: 'GST at 0', rates: { gstRate: 0 }, expect: { gst: '$0.00', total: '$101.92' } },
];

function run(c) {
  const values = Object.fromEntries(Object.keys(DEFAULT_RATES).map((k) => [k, DEFAULT_RATES[k].v]));
  Object.assign(values, c.rates);
  return bill({ ...SHIPPED.usages, ...c.usages }, { ...SHIPPED.days, ...c.days }, (k) => values[k]);
}

describe('bill', () => {
  test('the table of cases', () => {
    for (const c of BILL_CASES) {
      const r = run(c);
      const got = {
        names: r.lines.map((line) => line.n),
        details: r.lines.map((line) => line.d),
        amounts: r.lines.map((line) => money(line.a)),
      };
      assert.equal(r.lines.length, 9, c.name);
      assert.deepEqual(
        r.lines.filter((line) => !line.g).map((line) => line.n),
        ['Cold water', 'Hot water (water)'],
        c.name,
      );
      for (const part of ['names', 'details', 'amounts'])
        for (const [line, want] of Object.entries(c.expect[part] ?? {}))
          assert.equal(got[part][line], want, `${c.name}: ${part} ${line}`);
      const sums = { sub: r.subtotal, gst: r.gst, total: r.total };
      for (const sum of ['sub', 'gst', 'total'])
        if (sum in c.expect) assert.equal(money(sums[sum]), c.expect[sum], `${c.name}: ${sum}`);
    }
  });

  test('each line is charged over the period whose days or usage it counts', () => {
    // A line belongs to the gas period when its amount follows that period's days or the
    // hot water; to the electricity period when it follows the other's days or usages.
    // (Every rate above zero, so that every line moves with what it counts.)
    const rates = { cooktop: 0.1 };
    const base = run({ usages: { kwh: 100, cw: 1000, hw: 5000 }, rates });
    const moved = (c) =>
      run({ ...c, rates, usages: { kwh: 100, cw: 1000, hw: 5000, ...c.usages } });
    const byG = [moved({ days: { dG: 50 } }), moved({ usages: { hw: 6000 } })];
    const byE = [moved({ days: { dE: 50 } }), moved({ usages: { kwh: 200, cw: 2000 } })];
    base.lines.forEach((line, i) => {
      const g = byG.some((r) => r.lines[i].a !== line.a);
      const e = byE.some((r) => r.lines[i].a !== line.a);
      assert.ok(g !== e, `${line.n} follows exactly one period`);
      assert.equal(line.p, g ? 'G' : 'E', line.n);
    });
  });
});

describe('the day count and the breakdown text', () => {
  // A period's date texts: its days, its badge, and its line in the breakdown.
  const PERIODS = [
    ['2026-09-25', '2026-10-28', 33, '33 days', false],
    ['2026-09-24', '2026-09-25', 1, '1 day', false],
    ['2026-09-25', '2026-09-25', 0, '0 days', false],
    ['2026-09-25', '2026-09-24', 0, 'End before start', true],
    ['2026-09-25', '', 0, '— days', false],
    ['', '2026-10-26', 0, '— days', false],
    ['9999-12-31', '10000-01-03', 3, '3 days', false],
    ['275759-09-13', '275760-09-13', 366, '366 days', false],
    ['2024-02-28', '2024-03-01', 2, '2 days', false],
  ];

  test('each period', () => {
    for (const [start, end, days, badge, bad] of PERIODS) {
      assert.deepEqual(dayCount(start, end), { days, badge, bad }, `${start} to ${end}`);
      const result = run({ days: { dE: days } });
      const dates = { startE: start, endE: end, startG: '2026-09-24', endG: '2026-10-26' };
      assert.equal(
        breakdownText(result, dates).split('\n')[0],
        `Electricity/service period: ${start} to ${end} (${days} days)`,
      );
    }
  });

  test('the whole text of the shipped bill', () => {
    const dates = {
      startE: '2026-09-25',
      endE: '2026-10-28',
      startG: '2026-09-24',
      endG: '2026-10-26',
    };
    const text = breakdownText(run({}), dates);
    assert.equal(text, SHIPPED_TEXT);
  });
});
