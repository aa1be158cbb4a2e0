// The split as a share house lives it, against an oracle of this file's own: stays by the
// dates people moved in and out, what each counts as, bills in credit, ties, one person and
// the most people; then the marks of a person's fields, the people limit and the stored people.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { loadModel } from './load.mjs';

const M = loadModel();

// ---- Oracle ----------------------------------------------------------------

// The shipped periods: electricity 33 days, gas 32 days.
const DATES = {
  startE: '2026-09-25',
  endE: '2026-10-28',
  startG: '2026-09-24',
  endG: '2026-10-26',
};

// The dates of a period one by one, each a day of the period: from its start up to the day
// before its end date.
function periodDates(start, end) {
  const dates = [];
  for (let d = new Date(start + 'T00:00:00Z'); d.toISOString().slice(0, 10) < end;) {
    dates.push(d.toISOString().slice(0, 10));
    d.setUTCDate(d.getUTCDate() + 1);
  }
  return dates;
}

// A day of the period counts for a person present on it: on or after the move-in date and
// before the move-out date (the move-out day is the next person's).
const stayIn = (person, start, end) =>
  periodDates(start, end).filter(
    (day) => (!person.moveIn || day >= person.moveIn) && (!person.moveOut || day < person.moveOut),
  ).length;

// Exact fractions [numerator, denominator > 0] of BigInts.
const frac = (n, d = 1n) => (BigInt(d) < 0n ? [-BigInt(n), -BigInt(d)] : [BigInt(n), BigInt(d)]);
const add = ([a, b], [c, d]) => [a * d + c * b, b * d];
const mul = ([a, b], [c, d]) => [a * c, b * d];
const floorOf = ([a, b]) => (a >= 0n ? a / b : -((-a + b - 1n) / b));
const less = ([a, b], [c, d]) => a * d < c * b;

// Each line, with its share of the GST (the GST in proportion to the taxed lines' amounts),
// divided over its period's days × counts as. The shares' magnitudes (their values times the
// total's sign) are rounded down; the cents left go one each to the largest remainders, the
// earlier person first on a tie.
function oracle(result, people) {
  const c = (dollars) => BigInt(Math.round(dollars * 100));
  const taxable = result.lines.filter((l) => l.g).reduce((s, l) => s + c(l.a), 0n);
  const gst = c(result.gst);
  const total = c(result.total);
  // Typed days count as typed, up to the period's length.
  const present = (p, period, start, end) =>
    p[period] === undefined
      ? stayIn(p, start, end)
      : Math.min(p[period], periodDates(start, end).length);
  const days = people.map((p) => ({
    E: present(p, 'E', DATES.startE, DATES.endE),
    G: present(p, 'G', DATES.startG, DATES.endG),
  }));
  const weight = (i) => BigInt(people[i].weight ?? 1);
  const sum = (period) => days.reduce((s, d, i) => s + BigInt(d[period]) * weight(i), 0n);
  const exact = people.map((_, i) =>
    result.lines.reduce((share, l) => {
      const withGst =
        l.g && taxable !== 0n ? add(frac(c(l.a)), frac(gst * c(l.a), taxable)) : frac(c(l.a));
      return add(share, mul(withGst, frac(BigInt(days[i][l.p]) * weight(i), sum(l.p))));
    }, frac(0)),
  );
  const sign = total < 0n ? -1n : 1n;
  const magnitude = exact.map(([n, d]) => [sign * n, d]);
  const shares = magnitude.map(floorOf);
  const rest = magnitude.map((x, i) => add(x, frac(-shares[i])));
  const order = people.map((_, i) => i);
  order.sort((i, j) => (less(rest[j], rest[i]) ? -1 : less(rest[i], rest[j]) ? 1 : i - j));
  let left = sign * total - shares.reduce((s, x) => s + x, 0n);
  for (const i of order) if (left-- > 0n) shares[i] += 1n;
  return { days, shares: shares.map((x) => Number(sign * x)), total: Number(total) };
}

// ---- The model ---------------------------------------------------------------

const RATES = Object.fromEntries(Object.entries(M.DEFAULT_RATES).map(([k, r]) => [k, r.v]));
const SHIPPED = { kwh: 203, cw: 3650, hw: 0 };

const billOf = (usage, rates = {}) =>
  M.bill(usage, { dE: 33, dG: 32 }, (k) => rates[k] ?? RATES[k]);

// A person's entry as the page gives it: dates and counts as; days typed where given.
const entry = (p, i) => ({
  ...M.NEW_PERSON,
  name: `P${i + 1}`,
  moveIn: p.moveIn ?? '',
  moveOut: p.moveOut ?? '',
  weight: String(p.weight ?? 1),
  ...(p.E === undefined ? {} : { allE: false, daysE: String(p.E) }),
  ...(p.G === undefined ? {} : { allG: false, daysG: String(p.G) }),
});

const splitOf = (result, people) =>
  M.splitBill(result, people.map(entry), M.billPeriods(result, DATES));

const toCents = (share) => Math.round(share.a * 100);

function assertSplit(result, people, byHand) {
  const want = oracle(result, people);
  if (byHand) assert.deepEqual(want.shares, byHand, 'the oracle itself');
  const outcome = splitOf(result, people);
  assert.ok(outcome.shares, `no split: ${outcome.why}`);
  const got = outcome.shares.map(toCents);
  assert.ok(
    outcome.shares.every((s) => toCents(s) / 100 === s.a),
    'whole cents',
  );
  assert.deepEqual(got, want.shares);
  assert.equal(
    got.reduce((a, b) => a + b, 0),
    want.total,
    'the shares add up to the total',
  );
  assert.deepEqual(
    outcome.shares.map((s) => ({ E: s.E, G: s.G })),
    want.days,
    'days present',
  );
  return outcome;
}

describe('stays by date across both periods', () => {
  // Each case: the people, and the days the oracle counts for them (E then G) by hand.
  const CASES = [
    [
      "moved in on a period's first day",
      [{ moveIn: '2026-09-25' }, {}],
      [
        [33, 31],
        [33, 32],
      ],
    ],
    [
      "moved out on a period's end date: the whole period; the day before: one day less",
      [{ moveOut: '2026-10-28' }, { moveOut: '2026-10-27' }, { moveOut: '2026-10-26' }],
      [
        [33, 32],
        [32, 32],
        [31, 32],
      ],
    ],
    [
      'a stay that starts before and ends after',
      [{ moveIn: '2026-08-01', moveOut: '2026-12-01' }],
      [[33, 32]],
    ],
    [
      'a stay wholly outside both periods, beside one present all along',
      [{ moveIn: '2026-11-01', moveOut: '2026-12-01' }, {}],
      [
        [0, 0],
        [33, 32],
      ],
    ],
    [
      'one moves out on the day another moves in: every day counted once',
      [{ moveOut: '2026-10-10' }, { moveIn: '2026-10-10' }],
      [
        [15, 16],
        [18, 16],
      ],
    ],
    [
      "moved in on the gas period's end date",
      [{ moveIn: '2026-10-26' }, {}],
      [
        [2, 0],
        [33, 32],
      ],
    ],
    [
      'moved out before moving in: no days',
      [{ moveIn: '2026-10-10', moveOut: '2026-10-01' }, {}],
      [
        [0, 0],
        [33, 32],
      ],
    ],
  ];
  for (const [name, people, byHand] of CASES) {
    test(name, () => {
      assert.deepEqual(
        oracle(billOf(SHIPPED), people).days.map((d) => [d.E, d.G]),
        byHand,
        'the oracle itself',
      );
      assertSplit(billOf(SHIPPED), people);
    });
  }

  test('typed days win over the dates, within the period', () => {
    const outcome = assertSplit(billOf(SHIPPED), [
      { moveIn: '2026-10-20', E: 20 },
      { E: 200, G: 7 },
    ]);
    assert.deepEqual(
      outcome.shares.map((s) => [s.E, s.G]),
      [
        [20, 6],
        [33, 7],
      ],
    );
  });

  test('a period of no days counts no one present in it', () => {
    const result = M.bill(SHIPPED, { dE: 33, dG: 0 }, (k) => RATES[k]);
    const periods = M.billPeriods(result, { ...DATES, startG: '' });
    assert.equal(M.stayDays(entry({}, 0), periods.G), 0);
    assert.deepEqual(M.splitBill(result, [entry({}, 0)], periods), {
      why: 'No split: no one was present in the gas & hot water period.',
    });
  });
});

// Bills in credit (export beyond the bill) and bills whose taxed lines come to nothing.
const CREDIT = {
  below: billOf({ kwh: -2000, cw: 3650, hw: 0 }),
  belowThirds: billOf({ kwh: -2000, cw: 3648, hw: 0 }),
  negativeTaxable: billOf({ kwh: -350, cw: 3650, hw: 200 }),
  noTaxedCharge: billOf(SHIPPED, {
    elec: 0,
    elecSvc: 0,
    svcFee: 0,
    gasSvc: 0,
    heat: 0,
    heatBal: 0,
  }),
  taxedCancelling: billOf({ kwh: -302.5, cw: 3650, hw: 0 }),
};

describe('shares against the oracle', () => {
  test('the bills in credit are what they are named', () => {
    const taxable = (r) =>
      r.lines.filter((l) => l.g).reduce((s, l) => s + Math.round(l.a * 100), 0);
    assert.ok(CREDIT.below.total < 0 && CREDIT.belowThirds.total === -289.6);
    assert.ok(taxable(CREDIT.negativeTaxable) < 0 && CREDIT.negativeTaxable.total > 0);
    assert.equal(taxable(CREDIT.noTaxedCharge), 0);
    assert.equal(taxable(CREDIT.taxedCancelling), 0);
    assert.ok(CREDIT.taxedCancelling.lines[0].a < 0);
  });

  const THREE = [{}, {}, {}];
  const HOUSE = [{ moveOut: '2026-10-12' }, { moveIn: '2026-10-05' }, { weight: 2 }, {}];
  // Each case: the bill, the people, and for the plain ones the shares in cents by hand.
  const CASES = [
    ['one person', billOf(SHIPPED), [{}], [11026]],
    ['a couple counts as two', billOf(SHIPPED), [{ weight: 2 }, {}], [7351, 3675]],
    ['ties go to the earlier person', billOf(SHIPPED), THREE, [3676, 3675, 3675]],
    [
      'a house of four: a move-out, a move-in and a couple',
      billOf({ kwh: 640, cw: 9100, hw: 3800 }),
      HOUSE,
    ],
    [
      'the most people, stays and weights all different',
      billOf({ kwh: 911, cw: 12345, hw: 4321 }),
      Array.from({ length: M.MAX_PEOPLE }, (_, i) => ({
        moveIn: i % 3 === 0 ? `2026-10-${String(10 + i).padStart(2, '0')}` : '',
        moveOut: i % 4 === 1 ? `2026-10-${String(5 + i).padStart(2, '0')}` : '',
        weight: (i % 9) + 1,
      })),
    ],
    ['a credit bill (total below zero)', CREDIT.below, HOUSE],
    [
      'a credit bill shared by three alike: the cent of magnitude to the first',
      CREDIT.belowThirds,
      THREE,
      [-9654, -9653, -9653],
    ],
    ['a negative taxable sum with a positive total', CREDIT.negativeTaxable, HOUSE],
    ['zero taxable: every taxed charge $0', CREDIT.noTaxedCharge, HOUSE],
    ['zero taxable: taxed lines that cancel', CREDIT.taxedCancelling, HOUSE],
  ];
  for (const [name, result, people, byHand] of CASES)
    test(name, () => assertSplit(result, people, byHand));

  test('a bill in credit splits as the same bill owed, each share with its sign turned', () => {
    for (const [, result, people] of CASES) {
      const owed = {
        ...result,
        lines: result.lines.map((l) => ({ ...l, a: -l.a })),
        gst: -result.gst,
        total: -result.total,
      };
      assert.deepEqual(
        splitOf(owed, people).shares.map(toCents),
        splitOf(result, people).shares.map((s) => -toCents(s) || 0),
      );
    }
  });

  test('amounts beyond exact cents: no split, and the reason says so', () => {
    assert.deepEqual(splitOf(billOf({ kwh: 1e17, cw: 0, hw: 0 }), [{}]), {
      why: 'No split: the amounts are too large to share to the cent.',
    });
  });
});

describe('what the card and the breakdown say of a person', () => {
  test('the days in each period, and what they count as when it is not 1', () => {
    const [a, b] = splitOf(billOf(SHIPPED), [{ moveIn: '2026-10-05', weight: 2 }, {}]).shares;
    assert.equal(M.presentText(a), 'electricity 23 days, gas 21 days, counts as 2');
    assert.equal(M.presentText(b), 'electricity 33 days, gas 32 days');
  });

  test('marks: typed days beyond their period or below none, a move-out before the move-in', () => {
    const typed = (text, bad = false, leftOut = '') => ({ text, bad, leftOut });
    const days = { dE: 91, dG: 1 };
    const CASES = [
      [
        {},
        { E: typed('200'), G: typed('1') },
        { moveOut: '', E: "More than the period's 91 days: this counts as 91.", G: '' },
      ],
      [
        {},
        { E: typed('91'), G: typed('2') },
        { moveOut: '', E: '', G: "More than the period's 1 day: this counts as 1." },
      ],
      [
        {},
        { E: typed('-3'), G: typed('', true) },
        {
          moveOut: '',
          E: 'Fewer than 0 days: this counts as 0.',
          G: 'Not a number: this counts as 0.',
        },
      ],
      [
        {},
        { E: typed('25', false, ','), G: null },
        { moveOut: '', E: '25 is used; a comma is not a decimal point here.', G: '' },
      ],
      [
        { moveIn: '2026-10-10', moveOut: '2026-10-09' },
        { E: null, G: null },
        { moveOut: 'Moved out before moving in: no days count.', E: '', G: '' },
      ],
      [
        { moveIn: '2026-10-10', moveOut: '2026-10-10' },
        { E: null, G: null },
        { moveOut: '', E: '', G: '' },
      ],
      [{ moveOut: '2026-10-09' }, { E: null, G: null }, { moveOut: '', E: '', G: '' }],
    ];
    for (const [dates, entries, want] of CASES)
      assert.deepEqual(
        M.personMarks({ ...M.NEW_PERSON, ...dates }, entries, days),
        want,
        JSON.stringify([dates, entries]),
      );
  });
});

describe('the people limit and the stored people', () => {
  test('the limit line: nothing below it, the reason at it, what a restore left out', () => {
    assert.equal(M.peopleLimitText(M.MAX_PEOPLE - 1, 0), '');
    assert.equal(
      M.peopleLimitText(M.MAX_PEOPLE, 0),
      'A bill is shared by 12 people at most: remove one to add another.',
    );
    assert.equal(
      M.peopleLimitText(M.MAX_PEOPLE, 3),
      'Restored the first 12 of the 15 people stored: a bill is shared by 12 people at most.',
    );
  });

  test('a restore keeps the first people up to the limit and counts the rest', () => {
    const CASES = [
      [M.MAX_PEOPLE, M.MAX_PEOPLE, 0],
      [M.MAX_PEOPLE + 1, M.MAX_PEOPLE, 1],
      [50000, M.MAX_PEOPLE, 50000 - M.MAX_PEOPLE],
    ];
    for (const [stored, kept, leftOut] of CASES) {
      const people = [5, null, ...Array.from({ length: stored }, (_, i) => ({ name: `P${i}` }))];
      const entries = M.cleanEntries({ fields: {}, people });
      assert.deepEqual(
        entries.people.map((p) => p.name),
        Array.from({ length: kept }, (_, i) => `P${i}`),
      );
      assert.equal(entries.peopleLeftOut, leftOut, `${stored} stored`);
      assert.equal(
        M.nextPeriodEntries(entries).peopleLeftOut,
        leftOut,
        'the next period says the same',
      );
    }
  });

  test('stored dates and counts as: texts kept, counts as only 1 to 9', () => {
    const NONE = { moveIn: '', moveOut: '', weight: '1' };
    const CASES = [
      [
        { moveIn: '2026-10-05', moveOut: '2026-11-01', weight: '2' },
        { ...NONE, moveIn: '2026-10-05', moveOut: '2026-11-01', weight: '2' },
      ],
      [{}, NONE],
      [{ moveIn: 5, moveOut: 'x'.repeat(100), weight: 2 }, NONE],
      ...['0', '10', '2.5', ' 3', '-1', 'abc', null].map((weight) => [{ weight }, NONE]),
      [{ weight: '9' }, { ...NONE, weight: '9' }],
    ];
    for (const [stored, want] of CASES) {
      const [person] = M.cleanEntries({ fields: {}, people: [stored] }).people;
      const { moveIn, moveOut, weight } = person;
      assert.deepEqual({ moveIn, moveOut, weight }, want, JSON.stringify(stored));
    }
  });

  test('the next period keeps who moved when and what they count as; the days follow the dates again', () => {
    const last = M.cleanEntries({
      fields: DATES,
      people: [{ name: 'Ana', moveIn: '2026-10-05', weight: '2', allE: false, daysE: '9' }],
    });
    assert.deepEqual(M.nextPeriodEntries(last).people, [
      { ...M.NEW_PERSON, name: 'Ana', moveIn: '2026-10-05', weight: '2' },
    ]);
  });
});
