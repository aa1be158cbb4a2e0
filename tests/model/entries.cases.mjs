// The kept entries on plain values: stored data of any shape cleaned field by field, and
// the entries of the next period.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { loadModel } from './load.mjs';

const M = loadModel();

const parse = (text) => {
  try {
    return JSON.parse(text);
  } catch {
    return undefined;
  }
};

describe('stored entries that are wrong or hostile', () => {
  const CASES = [
    ['text that is not JSON', '{"fields":', false],
    ['JSON null', 'null', false],
    ['an array', '[1,2]', false],
    ['no fields member', '{"reading":{"elec":true}}', false],
    ['every member of the wrong type', '{"fields":[],"reading":"elec","people":{}}', false],
    [
      'fields of the wrong types, odd texts',
      JSON.stringify({
        fields: {
          startE: 5,
          endE: null,
          startG: { v: 1 },
          endG: 'yesterday',
          elec: 'abc',
          cw: '1e400',
          hw: 'x'.repeat(100000),
          'elec-prev': true,
          'elec-cur': ['1'],
        },
        reading: { elec: 'yes', cw: 1, hw: true },
        people: [5, null, 'Sam', [], { name: 7, allE: 'no', daysE: -3, allG: false, daysG: 'abc' }],
      }),
      true,
    ],
    [
      'huge arrays',
      JSON.stringify({
        fields: {},
        reading: {},
        people: Array.from({ length: 50000 }, (_, i) => ({ name: `P${i}` })),
      }),
      true,
    ],
    [
      'prototype keys',
      '{"__proto__":{"fields":{"elec":"9"},"polluted":1},"constructor":{"prototype":{"polluted":1}},' +
        '"fields":{"__proto__":{"elec":"9"},"toString":"1","elec":"12"},"reading":{"__proto__":{"elec":true}},' +
        '"people":[{"__proto__":{"name":"evil"},"name":"<img src=x onerror=window.hit=1>"}]}',
      true,
    ],
  ];
  for (const [name, text, offered] of CASES) {
    test(name, () => {
      const entries = M.cleanEntries(parse(text));
      assert.equal(entries !== null, offered, 'offered');
      if (entries === null) return;
      assert.deepEqual(Object.keys(entries.fields), M.ENTRY_FIELDS);
      for (const value of Object.values(entries.fields)) {
        assert.equal(typeof value, 'string');
        assert.ok(value.length <= M.MAX_TEXT);
      }
      for (const value of Object.values(entries.reading)) assert.equal(typeof value, 'boolean');
      assert.ok(entries.people.length <= M.MAX_PEOPLE);
      for (const person of entries.people)
        assert.deepEqual(Object.keys(person), Object.keys(M.NEW_PERSON));
      assert.equal({}.polluted, undefined);
      assert.equal({}.elec, undefined);
    });
  }

  test('what is kept of each member', () => {
    const entries = M.cleanEntries(
      parse(
        '{"fields":{"__proto__":{"elec":"9"},"toString":"1","elec":"12","cw":5,"hw":"' +
          'x'.repeat(65) +
          '"},"reading":{"__proto__":{"elec":true},"cw":true,"hw":"yes"},' +
          '"people":[5,null,{"__proto__":{"name":"evil"},"name":"<b>Ana</b>","allE":false,"daysE":-3}]}',
      ),
    );
    assert.equal(entries.fields.elec, '12');
    assert.equal(entries.fields.cw, '');
    assert.equal(entries.fields.hw, '');
    assert.deepEqual(entries.reading, { elec: false, cw: true, hw: false });
    assert.deepEqual(entries.people, [{ ...M.NEW_PERSON, name: '<b>Ana</b>', allE: false }]);
  });
});

describe('next period', () => {
  const DATES = [
    ['no end date', ['2026-09-25', ''], ['', '']],
    ['no start date', ['', '2026-10-28'], ['2026-10-28', '']],
    ['an end before the start', ['2026-10-28', '2026-09-25'], ['2026-09-25', '']],
    ['a one-day period', ['2026-02-28', '2026-03-01'], ['2026-03-01', '2026-03-02']],
    [
      'a span over a new year and a leap day',
      ['2027-12-01', '2028-02-29'],
      ['2028-02-29', '2028-05-29'],
    ],
    ['a period that would end after year 9999', ['5000-01-01', '9000-01-01'], ['9000-01-01', '']],
  ];
  test('after odd last dates', () => {
    for (const [name, [start, end], next] of DATES)
      assert.deepEqual(M.nextDates(start, end), next, name);
  });

  test('readings carry over, usages empty, people keep who they are but not their days', () => {
    const last = M.cleanEntries({
      fields: {
        startE: '2026-09-25',
        endE: '2026-10-28',
        elec: '5',
        'elec-prev': '1',
        'elec-cur': '9',
        cw: '7',
        'cw-cur': '3',
      },
      reading: { elec: true },
      people: [{ name: 'Ana', allE: false, daysE: '3' }],
    });
    const next = M.nextPeriodEntries(last);
    assert.deepEqual(
      [
        next.fields.startE,
        next.fields.endE,
        next.fields.elec,
        next.fields['elec-prev'],
        next.fields['elec-cur'],
      ],
      ['2026-10-28', '2026-11-30', '', '9', ''],
    );
    assert.equal(next.fields.cw, '');
    assert.equal(next.fields['cw-cur'], '3', 'a meter not read keeps its readings');
    assert.deepEqual(next.people, [{ ...M.NEW_PERSON, name: 'Ana' }]);
  });

  test('twice in a row, each meter read keeps its last known reading', () => {
    const last = M.cleanBookEntries({
      fields: {
        startE: '2026-09-25',
        endE: '2026-10-28',
        'elec-prev': '1',
        'elec-cur': '9',
        'cw-prev': '40',
        'cw-cur': '',
        'hw-prev': '7',
        'hw-cur': '',
      },
      reading: { elec: true, cw: true, hw: true },
      replaced: { hw: { last: '60', first: '2' } },
    });
    const readings = (e) => M.METER_KEYS.map((k) => [e.fields[k + '-prev'], e.fields[k + '-cur']]);
    const once = M.nextPeriodEntries(last);
    // The empty current reading of cw leaves its previous one; hw's new meter started at 2.
    assert.deepEqual(readings(once), [
      ['9', ''],
      ['40', ''],
      ['2', ''],
    ]);
    const twice = M.nextPeriodEntries(once);
    assert.deepEqual(readings(twice), readings(once));
    assert.deepEqual([twice.fields.startE, twice.fields.endE], ['2026-11-30', '2027-01-02']);
  });

  test('the billed total is stored with the last entries and not carried to the next period', () => {
    const raw = { fields: { startE: '2026-09-25' }, billed: '312.50' };
    const last = M.cleanLastEntries(raw);
    assert.equal(last.billed, '312.50');
    assert.equal(M.nextPeriodEntries(last).billed, '');
    assert.equal(M.cleanLastEntries({ ...raw, billed: 312.5 }).billed, '', 'a number is no text');
  });
});
