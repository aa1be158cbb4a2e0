// What a doubtful number could have meant, the likelier first; usage from readings to their
// own decimals; the per cent of the check; the printed date.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { loadModel } from './load.mjs';

const M = loadModel();

describe('what a typed text could mean', () => {
  test('commas, blanks and units, the likelier first', () => {
    const table = [
      // text, kind, meanings
      ['203,5', 'usage', ['203.5', '2035']],
      ['87,047', 'reading', ['87047', '87.047']],
      ['1,465', 'usage', ['1465', '1.465']],
      ['1,465 kWh', 'usage', ['1465', '1.465']],
      ['1,417,795', 'reading', ['1417795']],
      ['1,234.5', 'reading', ['1234.5']],
      ['0,15', 'rate', ['0.15']],
      ['0,165', 'rate', ['0.165']], // a rate has no thousands
      ['12,3456', 'usage', ['12.3456', '123456']],
      [',5', 'usage', ['0.5', '5']],
      ['1 234', 'usage', ['1234']],
      ['$12', 'rate', ['12']],
      ['12kWh', 'usage', ['12']],
      ['12 L', 'usage', ['12']],
      ['１２,５', 'usage', ['12.5', '125']], // fullwidth digits are digits
      ['1.5.2', 'usage', []],
      ['abc', 'usage', []],
      [',', 'usage', []],
      ['203', 'usage', []], // plainly one number
      ['', 'usage', []],
    ];
    for (const [text, kind, want] of table)
      assert.deepEqual(M.typedMeanings(text, kind), want, `${text} (${kind})`);
  });

  test('a rate typed in cents means the same in dollars, when that is near the invoice', () => {
    const table = [
      [18.7, 0.187, '$/kWh', ['0.187']],
      [16.5, 0.165, '$/kWh', ['0.165']],
      [89, 0.89, '$/day', ['0.89']],
      [0.2, 0.165, '$/kWh', []], // no slip
      [1650, 0.165, '$/kWh', []], // a hundredth is still ten times too much
      [1250, 125, 'litres/day', []], // only a price is typed in cents
      [5, 0, '$/day', []],
    ];
    for (const [value, invoice, unit, want] of table)
      assert.deepEqual(M.centsMeaning(value, invoice, unit), want, `${value} ${unit}`);
  });

  test('the mark says how a comma was read', () => {
    const entry = (text, typed) => ({ text, bad: false, leftOut: ',', typed });
    assert.equal(
      M.entryMark(entry('87047', '87,047')),
      '87047 is used; the comma is read as a thousands separator.',
    );
    assert.equal(
      M.entryMark(entry('2035', '203,5')),
      '2035 is used; a comma is not a decimal point here.',
    );
    assert.equal(
      M.entryMark(entry('2035', null)),
      '2035 is used; a comma is not a decimal point here.',
    );
    // An engine that keeps the text and reads nothing (WebKitGTK): the text says why.
    const unread = (typed) => ({ text: '', bad: true, leftOut: '', typed });
    const NAN = 'Not a number: this counts as 0.';
    const table = [
      ['203,5', 'Not a number: this counts as 0; a comma is not a decimal point here.'],
      [
        '87,047',
        'Not a number: this counts as 0; commas are not read as thousands separators here.',
      ],
      ['12 kWh', 'Not a number: this counts as 0; only digits and a point make a number here.'],
      ['1e400', NAN],
      ['-', NAN],
      [null, NAN],
    ];
    for (const [typed, want] of table) assert.equal(M.entryMark(unread(typed)), want, typed);
    assert.equal(M.doubtLead(1), 'Includes a doubtful entry: ');
    assert.equal(M.doubtLead(2), 'Includes 2 doubtful entries: ');
  });
});

describe('usage from readings', () => {
  test('the difference to the readings’ own decimals, never below 0', () => {
    const table = [
      ['1399.59', '1417.795', 18.205], // 18.204999999999927 as doubles
      ['100.1', '100.3', 0.2], // 0.20000000000000284
      ['86844', '87047', 203],
      ['0.1', '0.3', 0.2],
      ['1e3', '1500', 500],
      ['1.5e2', '151.25', 1.25],
      ['123456789012.345', '123456789024.59', 12.245],
      ['9007199254740000', '9007199254740993', 992], // beyond exact doubles: as the doubles say
      ['200', '120', 0],
      ['', '', 0],
      ['', '5.5', 5.5],
      ['abc', '7', 7],
      ['-1e308', '1e308', Infinity],
    ];
    for (const [prev, cur, want] of table)
      assert.ok(
        Object.is(M.readingsUsage(prev, cur), want),
        `${prev} → ${cur}: ${M.readingsUsage(prev, cur)}`,
      );
  });

  test('decimal places of a text', () => {
    const table = [
      ['1399.59', 2],
      ['87047', 0],
      ['1.', 0],
      ['.5', 1],
      ['1.5e2', 0],
      ['1.25e-3', 5],
      ['1e-30', 20],
      ['abc', 0],
    ];
    for (const [text, want] of table) assert.equal(M.decimalsOf(text), want, text);
  });
});

describe('the billed total against the estimate', () => {
  test('a difference that would read 0.0 % reads under 0.1 %', () => {
    const table = [
      ['110.29', 'Your bill is $0.03 (under 0.1 %) more than the estimate'],
      ['110.31', 'Your bill is $0.05 (under 0.1 %) more than the estimate'],
      ['110.32', 'Your bill is $0.06 (0.1 %) more than the estimate'],
      ['120.50', 'Your bill is $10.24 (9.3 %) more than the estimate'],
      ['110.26', 'Your bill matches the estimate'],
    ];
    for (const [billed, want] of table)
      assert.equal(M.billCheck(billed, 110.26).card, want, billed);
  });

  test('the printed date reads as the invoice writes dates', () => {
    assert.equal(M.dayText(new Date(2026, 9, 28)), '28 Oct 2026');
    assert.equal(M.dayText(new Date(2027, 0, 1)), '1 Jan 2027');
  });
});
