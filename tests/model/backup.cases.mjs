// The backup document and the CSV in plain Node: the round trip, files that are not a
// backup or of a later version, every hostile member, and the CSV's quoting and cells that
// a spreadsheet would otherwise run as formulas.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { loadModel } from './load.mjs';

const M = loadModel();
const INVOICE = Object.fromEntries(Object.entries(M.DEFAULT_RATES).map(([k, r]) => [k, r.v]));

function entries(startE, endE, fields = {}) {
  const all = Object.fromEntries(M.ENTRY_FIELDS.map((id) => [id, '']));
  Object.assign(all, {
    startE,
    endE,
    startG: startE,
    endG: endE,
    elec: '200',
    cw: '3000',
    hw: '0',
  });
  return {
    fields: { ...all, ...fields },
    reading: { elec: false, cw: false, hw: false },
    people: [],
    peopleLeftOut: 0,
    replaced: {},
  };
}

const held = () => {
  const last = entries('2026-10-01', '2027-01-01');
  last.reading.elec = true;
  Object.assign(last.fields, { 'elec-prev': '100', 'elec-cur': '30' });
  last.replaced = { elec: { last: '250', first: '0' } };
  last.billed = '312.50';
  last.people = [
    {
      name: 'Ana',
      moveIn: '',
      moveOut: '2026-11-20',
      weight: '2',
      allE: true,
      daysE: '',
      allG: false,
      daysG: '20',
    },
  ];
  return {
    rateValues: { ...INVOICE, elec: 0.21 },
    entries: last,
    bills: [
      M.bookBill(entries('2026-07-01', '2026-10-01'), { ...INVOICE, elec: 0.2 }, '251.40'),
      M.bookBill(entries('2026-04-01', '2026-07-01', { cw: '9000' }), INVOICE, ''),
    ],
  };
};

describe('the backup document', () => {
  test('saved and opened, it holds what was saved', () => {
    const h = held();
    const doc = M.backupDocument(h, '2026-12-17');
    assert.equal(doc.format, 'tallimore-backup');
    assert.equal(doc.version, 1);
    assert.equal(doc.saved, '2026-12-17');
    assert.deepEqual(Object.keys(doc), ['format', 'version', 'saved', 'rates', 'entries', 'bills']);
    assert.deepEqual(M.readBackup(JSON.stringify(doc)), { backup: h });
    assert.equal(M.backupSummary(h), '2 past bills, edited rates, last entries');
    assert.equal(
      M.backupSummary({ rateValues: INVOICE, entries: null, bills: h.bills.slice(1) }),
      '1 past bill, the invoice rates',
    );
  });

  const notBackups = [
    ['not JSON', 'hello'],
    ['a JSON number', '12'],
    ['JSON null', 'null'],
    ['an array', '[]'],
    ['another format', '{"format":"other","version":1}'],
    ['no version', '{"format":"tallimore-backup"}'],
    ['a version in text', '{"format":"tallimore-backup","version":"1"}'],
    ['version 0', '{"format":"tallimore-backup","version":0}'],
    ['a fractional version', '{"format":"tallimore-backup","version":1.5}'],
    ['the format only on the prototype', '{"__proto__":{"format":"tallimore-backup","version":1}}'],
  ];
  for (const [name, text] of notBackups) {
    test(`${name}: not a backup`, () => {
      assert.deepEqual(M.readBackup(text), {
        why: 'This file is not a Tallimore backup: nothing was changed.',
      });
    });
  }

  test('a later version is refused with a line that says so', () => {
    assert.deepEqual(M.readBackup('{"format":"tallimore-backup","version":2,"bills":[]}'), {
      why: 'This backup is of a later version of Tallimore (format 2); this one reads format 1. Nothing was changed.',
    });
  });

  test('a text too large is refused before it is read', () => {
    const huge =
      '{"format":"tallimore-backup","version":1,"x":"' + 'a'.repeat(M.MAX_BACKUP_BYTES) + '"}';
    assert.match(M.readBackup(huge).why, /too large/);
  });

  test('hostile members: wrong types, unknown members, prototype keys, huge arrays, markup', () => {
    const markup = '<script>alert(1)</script>';
    const good = M.storedBill(held().bills[0]);
    const raw = {
      format: 'tallimore-backup',
      version: 1,
      unknown: { deep: [1, 2, 3] },
      rates: { elec: '0.3', water: null, gstRate: 0.15, extra: 5 },
      entries: { fields: { startE: markup, elec: 7 }, reading: [], people: 'Ana' },
      bills: [good, ...Array.from({ length: 200000 }, () => 0), { entries: markup }],
    };
    const text = JSON.stringify(raw).replace('"unknown"', '"__proto__":{"polluted":1},"unknown"');
    const { backup } = M.readBackup(text);
    assert.deepEqual(backup.rateValues, { ...INVOICE, gstRate: 0.15 });
    assert.equal(backup.entries.fields.startE, markup, 'kept as text: drawn as text, never run');
    assert.equal(backup.entries.fields.elec, '');
    assert.deepEqual(backup.entries.people, []);
    assert.deepEqual(backup.entries.replaced, {});
    assert.equal(backup.bills.length, 1);
    assert.deepEqual(M.storedBill(backup.bills[0]), good);
    assert.equal({}.polluted, undefined);
    const bare = M.readBackup('{"format":"tallimore-backup","version":1}').backup;
    assert.deepEqual(bare, { rateValues: INVOICE, entries: null, bills: [] });
  });
});

describe('past bills as CSV', () => {
  // Splits a CSV text into rows of cells as RFC 4180 reads it.
  function parseCsv(text) {
    const rows = [];
    let row = [];
    let cell = '';
    let quoted = false;
    for (let i = 0; i < text.length; i++) {
      const c = text[i];
      if (quoted) {
        if (c === '"' && text[i + 1] === '"') {
          cell += '"';
          i++;
        } else if (c === '"') quoted = false;
        else cell += c;
      } else if (c === '"') quoted = true;
      else if (c === ',') {
        row.push(cell);
        cell = '';
      } else if (c === '\r' && text[i + 1] === '\n') {
        row.push(cell);
        rows.push(row);
        row = [];
        cell = '';
        i++;
      } else cell += c;
    }
    return rows;
  }

  test('a header row, then one row per kept bill, oldest first, numbers with a point', () => {
    const { bills } = held();
    const text = M.billsCsv(bills);
    assert.ok(text.endsWith('\r\n'));
    const rows = parseCsv(text);
    assert.equal(rows.length, 3);
    assert.equal(rows[0].length, 9 + 9 + 4);
    assert.equal(rows[0][9], 'Electricity');
    assert.equal(rows[0][13], 'Water heating — first 125 L/day');
    assert.ok(rows.every((r) => r.length === rows[0].length));
    const [older, newer] = [rows[1], rows[2]];
    assert.deepEqual(older.slice(0, 9), [
      '2026-04-01',
      '2026-07-01',
      '91',
      '2026-04-01',
      '2026-07-01',
      '91',
      '200',
      '9000',
      '0',
    ]);
    assert.equal(newer[9], '40.00', '200 kWh at its own $0.20');
    const b = bills[0];
    assert.deepEqual(
      newer.slice(9, 18),
      b.result.lines.map((l) => l.a.toFixed(2)),
    );
    assert.deepEqual(
      newer.slice(-4),
      [b.result.subtotal, b.result.gst, b.result.total].map((x) => x.toFixed(2)).concat('251.40'),
    );
    assert.equal(older.at(-1), '', 'no billed total typed');
  });

  // [text, cell as written]
  const cells = [
    ['2026-01-01', '2026-01-01'],
    ['a,b', '"a,b"'],
    ['say "hi"', '"say ""hi"""'],
    ['two\nlines', '"two\nlines"'],
    ['=HYPERLINK("http://x")', `"'=HYPERLINK(""http://x"")"`],
    ['+1+1', `"'+1+1"`],
    ['-1+1', `"'-1+1"`],
    ['@SUM(A1)', `"'@SUM(A1)"`],
    ['\tcmd', `"'\tcmd"`],
    ["'quoted", `"'quoted"`],
    ['', ''],
  ];
  for (const [text, written] of cells) {
    test(`the text ${JSON.stringify(text)} is written ${written}`, () => {
      assert.equal(M.csvText(text), written);
    });
  }

  test('a formula in a stored date text of the gas period comes out as text', () => {
    const b = M.bookBill(
      entries('2026-01-01', '2026-02-01', { startG: '=1+1', endG: '-2' }),
      INVOICE,
      '',
    );
    const row = parseCsv(M.billsCsv([b]))[1];
    assert.equal(row[3], "'=1+1");
    assert.equal(row[4], "'-2");
  });

  test('a credit is a number, not a text', () => {
    const credit = M.bookBill(
      entries('2026-01-01', '2026-02-01'),
      { ...INVOICE, elec: -1 },
      '-12.5',
    );
    const row = M.billsCsv([credit]).split('\r\n')[1].split(',');
    assert.equal(row[9], '-200.00');
    assert.equal(row.at(-1), '-12.50');
  });
});
