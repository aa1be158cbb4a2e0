// The stored rates on plain values: what of a stored object counts as a rate.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { loadModel } from './load.mjs';

const M = loadModel();

const INVOICE = Object.keys(M.DEFAULT_RATES).map((k) => String(M.DEFAULT_RATES[k].v));

describe('stored rates at start', () => {
  const svcFeeOnly = { svcFee: '0.5' };
  const CASES = [
    ['only svcFee', '{"svcFee":0.5}', svcFeeOnly],
    ['an extra member that is no rate key', '{"svcFee":0.5,"discount":3}', svcFeeOnly],
    ['text that is not JSON', '{"elec":0.2', {}],
    ['an empty text', '', {}],
    ['JSON null', 'null', {}],
    ['a JSON number', '5', {}],
    ['a JSON string', '"elec"', {}],
    ['an array', '[0.2,0.3]', {}],
    ['a string member', '{"elec":"abc","svcFee":0.5}', svcFeeOnly],
    ['a numeric string member', '{"elec":"0.2"}', {}],
    [
      'null, boolean, object and array members',
      '{"elec":null,"water":true,"heat":{},"heatCap":[1],"svcFee":0.5}',
      svcFeeOnly,
    ],
    [
      'a member beyond the double range',
      '{"elec":1e400,"heatCap":-1e999,"svcFee":0.5}',
      svcFeeOnly,
    ],
    ['markup in a member', '{"elec":"<img src=x onerror=window.hit=1>","svcFee":0.5}', svcFeeOnly],
    [
      'prototype-named members',
      '{"__proto__":{"elec":9,"v":9},"constructor":{"prototype":{"v":1}},"toString":1,"hasOwnProperty":2,"svcFee":0.5}',
      svcFeeOnly,
    ],
    ['a negative and a zero rate', '{"elec":-0.1,"gstRate":0}', { elec: '-0.1', gstRate: '0' }],
    [
      'finite rates beyond what a bill can use',
      '{"svcFee":-1e308,"elec":1e30,"water":1e9,"heat":-1e9}',
      { water: '1000000000', heat: '-1000000000' },
    ],
  ];
  test('the table of stored texts', () => {
    for (const [name, text, changed] of CASES) {
      let parsed = null;
      try {
        parsed = JSON.parse(text);
      } catch {
        // Storage gives the page nothing it can read: the invoice rates.
      }
      const live = M.ratesFrom(parsed);
      assert.deepEqual(
        Object.keys(live).map((k) => String(live[k].v)),
        Object.keys(M.DEFAULT_RATES).map((k, i) => changed[k] ?? INVOICE[i]),
        name,
      );
      assert.ok(
        Object.values(live).every((r) => typeof r.v === 'number'),
        name,
      );
      assert.equal({}.elec, undefined, name);
      assert.equal({}.v, undefined, name);
      assert.equal(typeof {}.toString, 'function', name);
    }
  });

  test('each start gets a fresh copy: editing it leaves the invoice rates alone', () => {
    const live = M.ratesFrom(null);
    live.elec.v = 9;
    assert.equal(M.DEFAULT_RATES.elec.v, 0.165);
    assert.equal(M.ratesFrom(null).elec.v, 0.165);
    assert.equal(M.isEditedRate(live, 'elec'), true);
    assert.equal(M.isEditedRate(live, 'water'), false);
  });
});

describe('a rate beyond what a bill can use', () => {
  test('stored, it is marked and the bill at the invoice rate stays finite', () => {
    const live = M.ratesFrom({ svcFee: -1e308, elec: 1e30 });
    assert.deepEqual([live.svcFee.beyond, live.elec.beyond], [-1e308, 1e30]);
    const priced = (r) => M.bill({ kwh: 200, cw: 3000, hw: 0 }, { dE: 33, dG: 33 }, (k) => r[k].v);
    assert.equal(M.money(priced(live).total), M.money(priced(M.DEFAULT_RATES).total));
    const mark = M.rateMark({
      entry: { text: '0.38', bad: false, leftOut: '', typed: null },
      value: 0.38,
      invoice: 0.38,
      unit: '$/day',
      saved: 0.38,
      beyond: -1e308,
      beyondStored: true,
    });
    assert.equal(
      mark,
      "The saved rate -1e+308 is beyond what a bill can use: the invoice's 0.38 is used.",
    );
  });

  test('at the limit, the longest period the dates count still gives a finite total', () => {
    const limit = Object.fromEntries(Object.keys(M.DEFAULT_RATES).map((k) => [k, 1e9]));
    const days = M.dayCount('0001-01-01', '9999-12-31').days;
    const usages = { kwh: 1e12, cw: 1e12, hw: 1e12 };
    const { total } = M.bill(usages, { dE: days, dG: days }, (k) => limit[k]);
    assert.ok(Number.isFinite(total) && M.isUsableRate(1e9) && !M.isUsableRate(1.0000001e9));
  });
});

describe('what a rate field gives storage', () => {
  // The field's value, its entry and the value at focus (0.45) for texts typed key by key:
  // each prefix on the way to a text the engine cannot read leaves 0.45 stored.
  const entry = (text, bad = false, leftOut = '') => ({ text, bad, leftOut, typed: null });
  const CASES = [
    ['0.27, read whole', entry('0.27'), 0.27, 0.27],
    ['"0,27": the engine reads nothing', entry('', true), 0, 0.45],
    ['"0x10": the x left out', entry('010', false, 'x'), 10, 0.45],
    ['"1e": not a number yet', entry('', true), 0, 0.45],
    ['"1e30": read, but beyond what a bill can use', entry('1e30'), 1e30, 0.45],
    ['"1e309": beyond the doubles', entry('', true), 0, 0.45],
    ['"-1e308": read, beyond any bill', entry('-1e308'), -1e308, 0.45],
    ['an emptied field', entry(''), 0, 0],
  ];
  test('the table of texts', () => {
    for (const [name, e, value, stored] of CASES)
      assert.equal(M.storedRateValue(e, value, 0.45), stored, name);
  });
});
