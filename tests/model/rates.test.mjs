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
