// The bill book's rules in plain Node: the per-day comparisons against an oracle in whole
// cents, the last-year match at its edges, a meter replaced within the period, keeping
// the same periods again, and stored books of any shape.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { loadModel } from './load.mjs';

const M = loadModel();
const INVOICE = Object.fromEntries(Object.entries(M.DEFAULT_RATES).map(([k, r]) => [k, r.v]));

// Entries of a bill over one period for both meters' sides, usage typed.
function entries(startE, endE, { kwh = '200', cw = '3000', hw = '0', startG, endG } = {}) {
  const fields = Object.fromEntries(M.ENTRY_FIELDS.map((id) => [id, '']));
  Object.assign(fields, { startE, endE, startG: startG ?? startE, endG: endG ?? endE });
  Object.assign(fields, { elec: kwh, cw, hw });
  return {
    fields,
    reading: { elec: false, cw: false, hw: false },
    people: [],
    peopleLeftOut: 0,
    replaced: {},
  };
}

const kept = (startE, endE, options, rates = INVOICE) =>
  M.bookBill(entries(startE, endE, options), rates, '');

// A bill on screen as the card hands it to the book.
const shown = (b) => ({ key: b.key, start: b.start, perDayCents: b.perDayCents });

// The oracle: whole cents a day over the longer period, their difference and its share of
// the earlier one, written out by hand.
function expectedLine(now, then, what) {
  const a = Math.round((now.result.total * 100) / Math.max(now.result.dE, now.result.dG));
  const b = Math.round((then.result.total * 100) / Math.max(then.result.dE, then.result.dG));
  if (a === b) return `Per day: the same as ${what}`;
  const dollars = (Math.abs(a - b) / 100).toFixed(2);
  const pct = b > 0 ? ` (${a > b ? '+' : '-'}${Math.round((Math.abs(a - b) * 100) / b)} %)` : '';
  return `Per day: $${dollars} ${a > b ? 'more' : 'less'} than ${what}${pct}`;
}

describe('per-day comparison with the last bill', () => {
  const last = kept('2026-07-01', '2026-10-01', { kwh: '600' });
  const cases = [
    ['more per day', { kwh: '900' }],
    ['less per day', { kwh: '300' }],
    ['the same usage and days', { kwh: '600' }],
  ];
  for (const [name, options] of cases) {
    test(name, () => {
      const now = kept('2026-10-01', '2027-01-01', options);
      assert.deepEqual(M.comparisonLines([last], shown(now)), [
        expectedLine(now, last, 'the last bill'),
      ]);
    });
  }

  test('the figures of the example: cents a day, rounded per cent', () => {
    const rates = { ...INVOICE, elecSvc: 0, svcFee: 0, gasSvc: 0, gstRate: 0 };
    const then = kept(
      '2026-01-01',
      '2026-01-11',
      { kwh: '20', cw: '0' },
      { ...rates, elec: 0.175 },
    );
    const now = kept('2026-01-11', '2026-01-21', { kwh: '20', cw: '0' }, { ...rates, elec: 0.196 });
    // $0.35 a day, then $0.392 → $0.39: 4 cents more, 11 % of 35.
    assert.deepEqual(M.comparisonLines([then], shown(now)), [
      'Per day: $0.04 more than the last bill (+11 %)',
    ]);
  });

  test('no per cent against $0 or a credit; a credit compared as money', () => {
    const zero = kept(
      '2026-01-01',
      '2026-02-01',
      {},
      Object.fromEntries(Object.keys(INVOICE).map((k) => [k, 0])),
    );
    const credit = kept('2026-02-01', '2026-03-01', {}, { ...INVOICE, elec: -1 });
    const now = kept('2026-03-01', '2026-04-01');
    assert.equal(zero.perDayCents, 0);
    assert.ok(credit.perDayCents < 0);
    assert.deepEqual(M.comparisonLines([zero], shown(now)), [
      expectedLine(now, zero, 'the last bill'),
    ]);
    assert.doesNotMatch(M.comparisonLines([zero], shown(now))[0], /%/);
    assert.deepEqual(M.comparisonLines([credit, zero], shown(now)), [
      expectedLine(now, credit, 'the last bill'),
    ]);
    assert.doesNotMatch(M.comparisonLines([credit], shown(now))[0], /%/);
    // The credit on screen against a positive bill: less, with its share.
    assert.deepEqual(
      M.comparisonLines(
        [now],
        shown(kept('2026-05-01', '2026-06-01', {}, { ...INVOICE, elec: -1 })),
      ),
      [
        expectedLine(
          kept('2026-05-01', '2026-06-01', {}, { ...INVOICE, elec: -1 }),
          now,
          'the last bill',
        ),
      ],
    );
  });

  test('nothing to compare: no kept bill before, no days on screen, only the same periods kept', () => {
    const now = kept('2026-10-01', '2027-01-01');
    assert.deepEqual(M.comparisonLines([], shown(now)), []);
    assert.deepEqual(
      M.comparisonLines([kept('2027-01-01', '2027-04-01')], shown(now)),
      [],
      'a later bill',
    );
    assert.deepEqual(M.comparisonLines([now], shown(now)), [], 'itself');
    const undated = kept('', '');
    assert.equal(undated.perDayCents, null);
    assert.deepEqual(M.comparisonLines([last], shown(undated)), []);
  });

  test('the last bill is the latest that starts before the one on screen', () => {
    const now = kept('2026-10-01', '2027-01-01', { kwh: '700' });
    const older = kept('2026-04-01', '2026-07-01', { kwh: '100' });
    const later = kept('2027-01-01', '2027-04-01', { kwh: '100' });
    assert.deepEqual(M.comparisonLines([later, last, older], shown(now)), [
      expectedLine(now, last, 'the last bill'),
    ]);
  });
});

describe('the same period last year', () => {
  const now = kept('2027-01-15', '2027-04-15', { kwh: '800' });
  const lastYearLine = (then) => expectedLine(now, then, 'the same period last year');
  // Starts around 2026-01-15, the date a year before: [start, matched].
  const edges = [
    ['2026-01-15', true],
    ['2025-12-15', true], // 31 days before
    ['2025-12-14', false], // 32 days before
    ['2026-02-15', true], // 31 days after
    ['2026-02-16', false], // 32 days after
  ];
  for (const [start, matched] of edges) {
    test(`a kept bill starting ${start} ${matched ? 'is' : 'is not'} the same period last year`, () => {
      const then = kept(start, '2026-04-15', { kwh: '500' });
      const lines = M.comparisonLines([then], shown(now));
      assert.deepEqual(lines, [
        expectedLine(now, then, 'the last bill'),
        ...(matched ? [lastYearLine(then)] : []),
      ]);
    });
  }

  test('the nearest start counts, the later one on a tie; a year before 29 February is 1 March', () => {
    const early = kept('2025-12-26', '2026-03-26', { kwh: '100' }); // 20 days before
    const late = kept('2026-02-04', '2026-05-04', { kwh: '300' }); // 20 days after
    const near = kept('2026-01-20', '2026-04-20', { kwh: '200' }); // 5 days after
    assert.equal(M.comparisonLines([early, late], shown(now))[1], lastYearLine(late));
    assert.equal(M.comparisonLines([early, near, late], shown(now))[1], lastYearLine(near));
    assert.equal(M.yearBefore(Date.UTC(2028, 1, 29)), Date.UTC(2027, 2, 1));
  });
});

describe('a meter replaced within the period', () => {
  const fields = (prev, cur) => ({ 'elec-prev': prev, 'elec-cur': cur });
  const usage = (prev, last, first, cur) =>
    M.meterUsage(fields(prev, cur), { elec: true }, { elec: { last, first } }, 'elec');
  // [previous, old meter's last, new meter's first, current, usage]
  const cases = [
    ['86844', '87000', '0', '47', 156 + 47],
    ['86844', '87000', '12', '12', 156],
    ['100.5', '101', '0.25', '1', 0.5 + 0.75],
    ['1399.59', '1400.1', '0.2', '0.3', 0.61], // to the readings' own decimals, not 0.6100000000000001
    ['87000', '86844', '0', '47', 47], // the old part below its start counts 0
    ['86844', '87000', '50', '47', 156], // the new part below its first reading counts 0
    ['', '', '', '', 0],
  ];
  for (const [prev, last, first, cur, expected] of cases) {
    test(`(${last} − ${prev}) + (${cur} − ${first})`, () => {
      assert.equal(usage(prev, last, first, cur), expected);
    });
  }

  test('without a replacement the usage is that of plain readings; typed usage is taken as it is', () => {
    assert.equal(M.meterUsage(fields('100', '150'), { elec: true }, {}, 'elec'), 50);
    assert.equal(
      M.meterUsage({ elec: '42' }, { elec: false }, { elec: { last: '1', first: '0' } }, 'elec'),
      42,
    );
  });

  test('marks: each part is checked as plain readings are', () => {
    const entry = (text) => ({ text, bad: false, leftOut: '' });
    const below = M.readingsMark(entry('2'), entry('1'));
    assert.notEqual(below, '');
    const marks = (prev, last, first, cur) =>
      M.swapMarks(entry(prev), entry(last), entry(first), entry(cur));
    assert.deepEqual(marks('86844', '87000', '0', '47'), ['', '', '']);
    assert.deepEqual(marks('87000', '86844', '0', '47'), [below, '', '']);
    assert.deepEqual(marks('86844', '87000', '50', '47'), ['', '', below]);
    assert.deepEqual(
      M.swapMarks(entry('1'), { text: '', bad: true, leftOut: '' }, entry('0'), entry('3')),
      [M.NOT_A_NUMBER, '', ''],
    );
  });

  test('the bill of entries with a replacement prices the usage of both meters', () => {
    const e = entries('2026-09-25', '2026-10-28', { kwh: '0' });
    e.reading.elec = true;
    Object.assign(e.fields, { 'elec-prev': '86844', 'elec-cur': '47' });
    e.replaced = { elec: { last: '87000', first: '0' } };
    const b = M.bookBill(e, INVOICE, '');
    assert.equal(b.usages.kwh, 203);
    assert.equal(b.result.lines[0].a, 33.5);
  });
});

describe('keeping and the stored book', () => {
  test('the same periods again replace the bill kept for them; the book stays newest first', () => {
    const a = kept('2026-07-01', '2026-10-01');
    const b = kept('2026-10-01', '2027-01-01');
    let step = M.keepInBook([], a);
    assert.equal(step.replaced, false);
    step = M.keepInBook(step.book, b);
    assert.deepEqual(
      step.book.map((x) => x.key),
      [b.key, a.key],
    );
    const again = kept('2026-07-01', '2026-10-01', { kwh: '999' });
    step = M.keepInBook(step.book, again);
    assert.equal(step.replaced, true);
    assert.deepEqual(step.book, [b, again]);
  });

  test('a kept bill round-trips through its stored form at its own rates', () => {
    const rates = { ...INVOICE, elec: 0.3 };
    const b = M.bookBill(entries('2026-07-01', '2026-10-01'), rates, '120.50');
    const [back] = M.cleanBook(JSON.parse(JSON.stringify([M.storedBill(b)])));
    assert.deepEqual(back, b);
    assert.equal(back.result.lines[0].a, 60);
    assert.equal(back.check.card, M.billCheck('120.50', b.result.total).card);
  });

  test('stored data of any shape: only keepable bills count, at most the book limit', () => {
    const good = M.storedBill(kept('2026-07-01', '2026-10-01'));
    const markup = '<img src=x onerror=alert(1)>';
    const hostile = [
      null,
      7,
      'text',
      [good],
      { entries: null },
      { entries: { fields: [] } },
      { entries: { fields: { startE: '2026-01-01' } } }, // no end date
      JSON.parse('{"__proto__": {"polluted": true}, "entries": {"__proto__": {"x": 1}}}'),
      {
        entries: {
          ...good.entries,
          fields: { ...good.entries.fields, startE: '2025-01-01', elec: markup },
        },
        rates: { elec: '0.5', water: Infinity, __proto__: { gst: 1 } },
        billed: { toString: () => '1' },
      },
      {
        entries: { ...good.entries, fields: { ...good.entries.fields, startE: markup } },
      },
    ];
    const book = M.cleanBook(hostile);
    assert.equal(book.length, 1);
    const [b] = book;
    assert.equal(b.entries.fields.elec, markup, 'markup is kept as text, never run');
    assert.deepEqual(b.rates, INVOICE, 'wrong types fall back to the invoice rates');
    assert.equal(b.billed, '');
    assert.equal({}.polluted, undefined);
    for (const raw of [null, {}, 'x', 3, { length: 5 }]) assert.deepEqual(M.cleanBook(raw), []);
    const many = Array.from({ length: M.MAX_BILLS + 50 }, (_, i) =>
      M.storedBill(kept(M.dateText(Date.UTC(2000, 0, 1 + i)), '2100-01-01')),
    );
    assert.equal(M.cleanBook(many).length, M.MAX_BILLS);
    const repeated = Array.from({ length: 5000 }, () => good);
    assert.equal(M.cleanBook(repeated).length, 1, 'the same periods count once');
  });

  test('replacements are kept only for meters in reading mode, with short texts', () => {
    const raw = {
      fields: { startE: '2026-01-01' },
      reading: { elec: true, cw: false, hw: true },
      replaced: { elec: { last: '5', first: '0' }, cw: { last: '1', first: '0' }, hw: 'x' },
      people: [],
    };
    assert.deepEqual(M.cleanBookEntries(raw).replaced, { elec: { last: '5', first: '0' } });
    assert.deepEqual(M.cleanBookEntries({ ...raw, replaced: [1, 2] }).replaced, {});
    assert.deepEqual(
      M.cleanBookEntries({ ...raw, replaced: { elec: { last: 'x'.repeat(65), first: 3 } } })
        .replaced,
      { elec: { last: '', first: '' } },
    );
  });
});
