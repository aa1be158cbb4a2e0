// The backup document (rates, last entries and past bills as data only), reading one back
// from a file of any content, and the past bills as CSV.

const BACKUP_FORMAT = 'tallimore-backup';
const BACKUP_VERSION = 1;
// Far above what a thousand bills take (about 1 MB), far below what would stall the page.
const MAX_BACKUP_BYTES = 8 * 1024 * 1024;

const NOT_A_BACKUP = 'This file is not a Tallimore backup: nothing was changed.';
const TOO_LARGE = 'This file is too large to be a Tallimore backup: nothing was changed.';

// Rate values as stored: each rate's own finite value.
const rateValuesOf = (live) => Object.fromEntries(Object.keys(live).map((k) => [k, live[k].v]));

// The document saved: its members are documented with the format.
function backupDocument({ rateValues, entries, bills }, savedOn) {
  return {
    format: BACKUP_FORMAT,
    version: BACKUP_VERSION,
    saved: savedOn,
    rates: rateValues,
    entries,
    bills: bills.map(storedBill),
  };
}

// A backup file's text as { backup: { rateValues, entries, bills } } or { why } it is not
// one. Each member is rebuilt as stored data is; members it does not know are left out.
function readBackup(text) {
  if (text.length > MAX_BACKUP_BYTES) return { why: TOO_LARGE };
  let raw;
  try {
    raw = JSON.parse(text);
  } catch (e) {
    return { why: NOT_A_BACKUP };
  }
  const version = ownValue(raw, 'version');
  if (ownValue(raw, 'format') !== BACKUP_FORMAT || !Number.isInteger(version) || version < 1)
    return { why: NOT_A_BACKUP };
  if (version > BACKUP_VERSION)
    return {
      why: `This backup is of a later version of Tallimore (format ${version}); this one reads format ${BACKUP_VERSION}. Nothing was changed.`,
    };
  return {
    backup: {
      rateValues: cleanRates(ownValue(raw, 'rates')),
      entries: cleanLastEntries(ownValue(raw, 'entries')),
      bills: cleanBook(ownValue(raw, 'bills')),
    },
  };
}

const editedRateCount = (rateValues) =>
  Object.keys(DEFAULT_RATES).filter((k) => !Object.is(rateValues[k], DEFAULT_RATES[k].v)).length;

// What a backup holds, as the question before it replaces what is here says it.
function backupSummary({ rateValues, entries, bills }) {
  const parts = [bills.length === 1 ? '1 past bill' : `${bills.length} past bills`];
  parts.push(editedRateCount(rateValues) === 0 ? 'the invoice rates' : 'edited rates');
  if (entries !== null) parts.push('last entries');
  return parts.join(', ');
}

const backupFileName = (day) => `Tallimore backup ${day}.json`;
const csvFileName = (day) => `Tallimore past bills ${day}.csv`;

// A text cell as RFC 4180 writes it, and one that a spreadsheet would run as a formula (its
// first character =, +, -, @, a tab or a carriage return) made text with a leading
// apostrophe, quoted.
function csvText(text) {
  const safe = /^[=+\-@\t\r]/.test(text) ? "'" + text : text;
  return /^'|[",\r\n]/.test(safe) ? `"${safe.replace(/"/g, '""')}"` : safe;
}

// Numbers are written with a point and no grouping; amounts with two decimals.
const csvAmount = (x) => (Number.isFinite(x) ? x.toFixed(2) : '');
const csvNumber = (x) => (Number.isFinite(x) ? String(x) : '');

// The nine charge lines' names as the invoice names them (a bill's own first-tier name
// follows its rates).
const CSV_LINE_NAMES = bill(
  { kwh: 0, cw: 0, hw: 0 },
  { dE: 0, dG: 0 },
  (k) => DEFAULT_RATES[k].v,
).lines.map((line) => line.n);

const CSV_HEADER = [
  'Electricity period start',
  'Electricity period end',
  'Electricity days',
  'Gas period start',
  'Gas period end',
  'Gas days',
  'Electricity (kWh)',
  'Cold water (L)',
  'Hot water (L)',
  ...CSV_LINE_NAMES,
  'Subtotal (ex GST)',
  'GST',
  'Total',
  'Billed total',
];

function csvRow(b) {
  const { fields } = b.entries;
  const { result, usages } = b;
  const billed = b.check === null ? '' : csvAmount(r2(toNumber(b.billed)));
  return [
    csvText(fields.startE),
    csvText(fields.endE),
    csvNumber(result.dE),
    csvText(fields.startG),
    csvText(fields.endG),
    csvNumber(result.dG),
    csvNumber(usages.kwh),
    csvNumber(usages.cw),
    csvNumber(usages.hw),
    ...result.lines.map((line) => csvAmount(line.a)),
    csvAmount(result.subtotal),
    csvAmount(result.gst),
    csvAmount(result.total),
    billed,
  ].join(',');
}

// One row per kept bill, oldest first, after a header row; lines end in CR LF.
const billsCsv = (bills) =>
  [CSV_HEADER.map(csvText).join(','), ...[...bills].reverse().map(csvRow)].join('\r\n') + '\r\n';
