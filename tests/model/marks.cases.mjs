// The marks' rules on plain values: what an entry's text, its bad input and what the engine
// left out of it say; each threshold at its edges; the notes on edited rates.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { loadModel } from './load.mjs';

const M = loadModel();

const NAN = 'Not a number: this counts as 0.';
const KL = 'Under a litre a day: water is counted in litres (1 kL = 1000 L).';
const ROLLED =
  'Below the previous reading, so the usage counts as 0. Did the meter roll over, or was it replaced?';
const entry = (text, leftOut = '', bad = false) => ({ text, bad, leftOut });

describe('what the engine left out', () => {
  test('charsLeftOut matches the kept text inside the typed one', () => {
    const table = [
      ['203,5', '2035', ','],
      ['1 234', '1234', ' '],
      ['$12', '12', '$'],
      ['12kWh', '12', 'kWh'],
      ['1.5.2', '1.52', '.'],
      ['203', '203', ''],
      ['', '', ''],
      ['12', '21', ''], // not the typed text with characters taken out
      ['12', '123', ''],
    ];
    for (const [typed, kept, want] of table)
      assert.equal(M.charsLeftOut(typed, kept), want, `${typed} → ${kept}`);
  });

  test('entryMark says what counts and why', () => {
    const table = [
      [entry(''), ''],
      [entry('', '', true), NAN],
      [entry('2035', ','), '2035 is used; a comma is not a decimal point here.'],
      [entry('1234', ' '), '1234 is used; blanks were left out.'],
      [entry('12', '$'), '12 is used; "$" was left out.'],
      [entry('12', 'kWh'), '12 is used; "kWh" was left out.'],
      [entry('12', 'kWhh'), '12 is used; "kWh" was left out.'],
      [entry('1.52', '.'), '1.52 is used; a second point was left out.'],
      [
        entry('15', ', $'),
        '15 is used; a comma is not a decimal point here; blanks were left out; "$" was left out.',
      ],
      [entry('', ','), '0 is used; a comma is not a decimal point here.'],
    ];
    for (const [e, want] of table) assert.equal(M.entryMark(e), want, JSON.stringify(e));
    assert.equal(M.isReadable(entry('3')), true);
    assert.equal(M.isReadable(entry('3', ',')), false);
    assert.equal(M.isReadable(entry('', '', true)), false);
  });
});

describe('thresholds at their edges', () => {
  test('water: under a litre a day, not over a period in doubt', () => {
    const table = [
      [32, 33, KL],
      [33, 33, ''], // a litre a day is enough
      [0, 33, ''], // none drawn is no slip
      [-5, 33, ''],
      [0.5, 0, KL], // a period of no days counts as one
      [1, 0, ''],
      [300, 366, KL],
      [300, 367, ''], // the period has its own mark
    ];
    for (const [litres, days, want] of table)
      assert.equal(M.waterMark(litres, days), want, `${litres} L over ${days} days`);
  });

  test('readings: below the previous, when both can be read', () => {
    const table = [
      [entry('200'), entry('120'), ROLLED],
      [entry('200'), entry('200'), ''],
      [entry('200'), entry(''), ''],
      [entry(''), entry('5'), ''],
      [entry('200'), entry('12', '$'), ''], // its own mark says more
    ];
    for (const [prev, cur, want] of table)
      assert.equal(M.readingsMark(prev, cur), want, `${prev.text} → ${cur.text}`);
    // In reading mode the water mark moves to the usage field and the readings mark to the current.
    assert.deepEqual(M.meterMarks([entry('5')], false, KL), [KL, '', '']);
    assert.deepEqual(M.meterMarks([entry('', '', true)], false, KL), [NAN, '', '']);
    assert.deepEqual(M.meterMarks([null, entry('200'), entry('120')], true, ''), ['', '', ROLLED]);
    assert.deepEqual(M.meterMarks([null, entry('', '', true), entry('120')], true, KL), [
      KL,
      NAN,
      '',
    ]);
  });

  test('periods: a year before 2000, longer than a leap year', () => {
    const table = [
      ['0026-09-25', '2026-10-28', 33, 'Check the dates: the year 0026 is before 2000.'],
      ['2026-09-25', '1999-12-31', 0, 'Check the dates: the year 1999 is before 2000.'],
      ['2000-01-01', '2000-02-01', 31, ''],
      ['2026-10-26', '2027-10-26', 365, ''],
      ['2027-10-26', '2028-10-26', 366, ''],
      ['2026-09-24', '2027-10-26', 397, 'Check the dates: 397 days is longer than a year.'],
      ['', '', 0, ''],
    ];
    for (const [start, end, days, want] of table)
      assert.equal(M.periodMark(start, end, days), want, `${start} to ${end}`);
  });

  test('rates: ten times or a tenth of the invoice, not for 0', () => {
    const cents = (invoice) =>
      `Rates are in dollars per unit ($/kWh), not cents: the invoice has ${invoice}.`;
    const table = [
      [18.7, 0.165, '$/kWh', cents(0.165)],
      [1.65, 0.165, '$/kWh', ''], // exactly ten times
      [1.6500001, 0.165, '$/kWh', cents(0.165)],
      [0.0165, 0.165, '$/kWh', ''], // exactly a tenth
      [0.000507, 0.00507, '$/kWh', ''], // a tenth whatever the quotient's last bit
      [0.0005, 0.00507, '$/kWh', cents(0.00507)],
      [-18.7, 0.165, '$/kWh', cents(0.165)],
      [12, 125, 'litres/day', 'Check the unit (litres/day): the invoice has 125.'],
      [5, 0, '$/day', ''], // the invoice charges nothing
      [0, 0.165, '$/kWh', ''], // a rate set to nothing is meant
    ];
    for (const [value, invoice, unit, want] of table)
      assert.equal(M.scaleMark(value, invoice, unit), want, `${value} against ${invoice}`);
  });

  test('an unreadable rate says which value stays saved', () => {
    const rate = (e, value) => ({ entry: e, value, invoice: 0.38, unit: '$/day', saved: 0.45 });
    assert.equal(
      M.rateMark(rate(entry('', '', true), 0)),
      `${NAN} Kept for this visit only: 0.45 stays saved.`,
    );
    assert.equal(
      M.rateMark(rate(entry('15', ','), 15)),
      '15 is used; a comma is not a decimal point here. Kept for this visit only: 0.45 stays saved.',
    );
    assert.equal(M.rateMark(rate(entry('0.4'), 0.4)), '');
  });
});

describe('edited rates', () => {
  test('the invoice value beside an edited rate, and the count on the card', () => {
    assert.equal(M.wasNote(0.165, 0.165), '');
    assert.equal(M.wasNote(0.2, 0.165), 'Invoice: 0.165');
    assert.equal(M.wasNote(-0, 0), 'Invoice: 0'); // -0 was typed, not the invoice's 0
    assert.equal(M.editedRatesNote(0), '');
    assert.equal(M.editedRatesNote(1), "Estimated with 1 edited rate, not the invoice's.");
    assert.equal(M.editedRatesNote(2), "Estimated with 2 edited rates, not the invoice's.");
  });
});
