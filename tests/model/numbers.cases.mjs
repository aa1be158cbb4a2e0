// Cent rounding (r2), money text (money) and reading a field's text (toNumber).
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { loadModel } from './load.mjs';

const { money, r2, toNumber } = loadModel();

// The exact value of a finite double as a fraction num/den of BigInts (den a power of two).
function exactFraction(x) {
  const view = new DataView(new ArrayBuffer(8));
  view.setFloat64(0, Math.abs(x));
  const bits = view.getBigUint64(0);
  const biased = Number((bits >> 52n) & 0x7ffn);
  let mant = bits & ((1n << 52n) - 1n);
  let exp = -1074;
  if (biased !== 0) {
    mant |= 1n << 52n;
    exp = biased - 1075;
  }
  return exp >= 0 ? { num: mant << BigInt(exp), den: 1n } : { num: mant, den: 1n << BigInt(-exp) };
}

// Reference money text: exact decimal value of the double, half-up to two decimals.
function referenceMoney(x) {
  const sign = x < 0 ? '-' : '';
  if (!Number.isFinite(x) || Math.abs(x) >= 1e21) return `${sign}$${Math.abs(x)}`;
  const { num, den } = exactFraction(x);
  let cents = (num * 100n) / den;
  if (2n * ((num * 100n) % den) >= den) cents += 1n;
  return `${sign}$${cents / 100n}.${String(cents % 100n).padStart(2, '0')}`;
}

describe('r2', () => {
  test('boundaries: absolute epsilon, ties toward +infinity, signs', () => {
    const table = [
      [1.005, 1.01], // the epsilon moves it one step up the grid
      [-1.005, -1],
      [4.015, 4.01], // 401.49999999999994: the epsilon is lost from 4 upward
      [4.125, 4.13], // exact tie at 412.5 goes up
      [-4.125, -4.12], // exact tie at -412.5 goes toward +infinity
      [0.125, 0.13],
      [-0.125, -0.12],
      [33.495000000000005, 33.5],
      [-1.6500000000000001, -1.65],
      [0.005, 0.01],
      [-0.005, -0],
      [0, 0],
      [-0, 0],
      [-0.001, -0],
      [2.675, 2.68],
      [1e21, 999999999999999900000], // 1e21 × 100 is not exact; the quotient lands just below
      [1.7976931348623157e308, Infinity],
      [Infinity, Infinity],
      [-Infinity, -Infinity],
      [NaN, NaN],
    ];
    for (const [x, want] of table)
      assert.ok(Object.is(r2(x), want), `r2(${x}) = ${r2(x)}, want ${want}`);
  });
});

describe('money', () => {
  test('boundaries: exact-value half-up, signs, huge and non-finite values', () => {
    const table = [
      [1.005, '$1.00'], // stored just below 1.005
      [-1.005, '-$1.00'],
      [4.015, '$4.01'],
      [0.125, '$0.13'], // exact tie goes up
      [-0.125, '-$0.13'],
      [1.01, '$1.01'],
      [33.495000000000005, '$33.50'],
      [0, '$0.00'],
      [-0, '$0.00'],
      [-0.004, '-$0.00'],
      [-1e-300, '-$0.00'],
      [5e-324, '$0.00'],
      [3.34, '$3.34'],
      [110.26 / 33, '$3.34'],
      [64.16 / 32, '$2.00'], // 2.005 in decimal, below it as a double
      [123456789.995, '$123456790.00'],
      [999999999999999900000, '$999999999999999868928.00'],
      [1e21, '$1e+21'],
      [-1e21, '-$1e+21'],
      [1.5e300, '$1.5e+300'],
      [Infinity, '$Infinity'],
      [-Infinity, '-$Infinity'],
      [NaN, '$NaN'],
    ];
    for (const [x, want] of table) {
      assert.equal(money(x), want, `money(${x})`);
      assert.equal(referenceMoney(x), want, `reference for ${x}`);
    }
  });

  test('agrees with the exact decimal expansion on many doubles', () => {
    // Deterministic pseudo-random doubles: cent-ish amounts, near-ties, and random magnitudes.
    let seed = 0x2545f491;
    const rand = () => {
      seed ^= seed << 13;
      seed ^= seed >>> 17;
      seed ^= seed << 5;
      return (seed >>> 0) / 2 ** 32;
    };
    const xs = [];
    for (let i = 0; i < 4000; i++) {
      const cents = Math.floor(rand() * 1e7);
      xs.push(
        (cents + 0.5) / 100,
        -(cents + 0.5) / 100,
        cents / 1000,
        rand() * 10 ** Math.floor(rand() * 24 - 3),
      );
    }
    for (const x of xs) assert.equal(money(x), referenceMoney(x), `money(${x})`);
  });
});

describe('toNumber', () => {
  test('reads a text as a finite number, 0 otherwise', () => {
    const table = [
      ['203', 203],
      ['1e3', 1000],
      ['-10', -10],
      ['0.20000000000000284', 0.20000000000000284],
      ['', 0],
      ['1e400', 0],
      ['-1e400', 0],
    ];
    for (const [text, want] of table) assert.equal(toNumber(text), want, JSON.stringify(text));
    // What a text field holds is not sanitised by the engine: the parse takes what it can.
    assert.deepEqual(['abc', '-', 'Infinity', 'NaN', '12abc'].map(toNumber), [0, 0, 0, 0, 12]);
  });
});
