// The bill book: kept bills rebuilt from stored data of any shape, each priced again at its
// own rates, the per-day comparisons with the last bill and the same period last year, and
// the usage of a meter replaced within the period.

const MAX_BILLS = 1000;
// A kept bill counts as the same period last year when its electricity period starts
// within this many days of a year before the one on screen.
const LAST_YEAR_WINDOW_DAYS = 31;

// The usage of one meter from entry fields: typed, read off one meter, or off two. A meter
// replaced within the period has four readings: the previous one, the old meter's last,
// the new meter's first and the current one; each meter's part counts from its own first
// reading, and a part below it counts as 0, as plain readings do.
function meterUsage(fields, reading, replaced, key) {
  if (!reading[key]) return toNumber(fields[key]);
  const swap = replaced[key];
  const [prev, cur] = [fields[key + '-prev'], fields[key + '-cur']];
  if (swap === undefined) return readingsUsage(prev, cur);
  const both = readingsUsage(prev, swap.last) + readingsUsage(swap.first, cur);
  return Number(both.toFixed(Math.max(...[prev, swap.last, swap.first, cur].map(decimalsOf))));
}

// The marks of a replaced meter's old meter's last, new meter's first and current readings
// from the entries of its four readings: each part is checked as plain readings are.
function swapMarks(prev, last, first, cur) {
  return [
    entryMark(last) || readingsMark(prev, last),
    entryMark(first),
    entryMark(cur) || readingsMark(first, cur),
  ];
}

// The replacements of stored entries: for each meter in reading mode whose record holds
// two short texts, the old meter's last reading and the new meter's first.
function cleanReplaced(raw, reading) {
  const replaced = {};
  for (const key of METER_KEYS) {
    const swap = ownValue(ownValue(raw, 'replaced'), key);
    if (!reading[key] || !isRecord(swap)) continue;
    replaced[key] = {
      last: shortText(ownValue(swap, 'last')),
      first: shortText(ownValue(swap, 'first')),
    };
  }
  return replaced;
}

// Entries with their replacements, from stored data of any shape (null as cleanEntries).
function cleanBookEntries(raw) {
  const entries = cleanEntries(raw);
  if (entries === null) return null;
  return { ...entries, replaced: cleanReplaced(raw, entries.reading) };
}

// The last entries, as stored and as a backup holds them: entries with their replacements
// and the billed total's text (null as cleanEntries).
function cleanLastEntries(raw) {
  const entries = cleanBookEntries(raw);
  if (entries === null) return null;
  return { ...entries, billed: shortText(ownValue(raw, 'billed')) };
}

// A kept bill's rates: each stored number of a rate's name that a bill can use, else the
// invoice's.
function cleanRates(raw) {
  const values = {};
  for (const k of Object.keys(DEFAULT_RATES)) {
    const v = ownValue(raw, k);
    values[k] = isUsableRate(v) ? v : DEFAULT_RATES[k].v;
  }
  return values;
}

// The bill of entries at the given rate values, as the card shows it.
function priceEntries(entries, rateValues) {
  const { fields, reading, replaced } = entries;
  const days = {
    dE: dayCount(fields.startE, fields.endE).days,
    dG: dayCount(fields.startG, fields.endG).days,
  };
  const usages = {
    kwh: meterUsage(fields, reading, replaced, 'elec'),
    cw: meterUsage(fields, reading, replaced, 'cw'),
    hw: meterUsage(fields, reading, replaced, 'hw'),
  };
  return { usages, result: bill(usages, days, (k) => rateValues[k]) };
}

// A bill's cost per day in whole cents over the longer of its periods, or null over none.
function centsPerDay(result) {
  const days = Math.max(result.dE, result.dG);
  return days === 0 ? null : Math.round((result.total * 100) / days);
}

// The periods that name a kept bill: keeping the same periods again replaces it.
const periodsKey = (fields) => [fields.startE, fields.endE, fields.startG, fields.endG].join('|');

// A bill to keep, or to show, from its entries (with replacements), rate values and
// billed-total text: what is stored, and what the book derives from it.
function bookBill(entries, rateValues, billed) {
  const { usages, result } = priceEntries(entries, rateValues);
  const check = billCheck(billed, result.total);
  return {
    entries,
    rates: rateValues,
    billed,
    key: periodsKey(entries.fields),
    start: dayValue(entries.fields.startE),
    usages,
    result,
    check,
    outcome: splitBill(result, entries.people, billPeriods(result, entries.fields)),
    perDayCents: centsPerDay(result),
  };
}

// What the book stores of a bill: the entries, rates and billed total it is priced from.
const storedBill = (b) => ({ entries: b.entries, rates: b.rates, billed: b.billed });

// Whether a bill can be kept: its electricity period has both dates.
const keepable = (entries) =>
  !Number.isNaN(dayValue(entries.fields.startE)) && !Number.isNaN(dayValue(entries.fields.endE));

// Kept bills, newest electricity period first, from stored data of any shape: members
// that are not a keepable bill are dropped, and of bills for the same periods the later
// one in the list counts.
function cleanBook(raw) {
  if (!Array.isArray(raw)) return [];
  const byKey = new Map();
  for (const item of raw.slice(0, MAX_BILLS)) {
    const entries = cleanBookEntries(ownValue(item, 'entries'));
    if (entries === null || !keepable(entries)) continue;
    const b = bookBill(
      entries,
      cleanRates(ownValue(item, 'rates')),
      shortText(ownValue(item, 'billed')),
    );
    byKey.delete(b.key);
    byKey.set(b.key, b);
  }
  return sortBook([...byKey.values()]);
}

const sortBook = (bills) => bills.sort((a, b) => b.start - a.start);

// The book with a bill kept: { book, replaced } where replaced tells that a bill of the same
// periods was there.
function keepInBook(book, kept) {
  const others = book.filter((b) => b.key !== kept.key);
  return { book: sortBook([kept, ...others]), replaced: others.length !== book.length };
}

// The same date a year before, as milliseconds; 29 February goes to 1 March.
function yearBefore(ms) {
  const d = new Date(ms);
  d.setUTCFullYear(d.getUTCFullYear() - 1);
  return d.getTime();
}

// The kept bill before the one on screen (the latest electricity period starting before
// its start), and the one of the same period last year (starting closest to a year
// before, within the window, the later one on a tie). Bills of the screen's own periods
// are left out. Either may be null.
function comparedBills(book, key, start) {
  if (Number.isNaN(start)) return { last: null, lastYear: null };
  const target = yearBefore(start);
  let last = null;
  let lastYear = null;
  let nearest = Infinity;
  for (const b of book) {
    if (b.key === key || b.perDayCents === null) continue;
    if (b.start < start && (last === null || b.start > last.start)) last = b;
    const off = Math.abs(b.start - target);
    if (
      off <= LAST_YEAR_WINDOW_DAYS * DAY_MS &&
      (off < nearest || (off === nearest && b.start > lastYear.start))
    ) {
      lastYear = b;
      nearest = off;
    }
  }
  return { last, lastYear };
}

// "Per day: $0.42 more than the last bill (+12 %)": the difference of the per-day costs in
// cents, and its share of the earlier one only where that is above $0.00.
function perDayLine(nowCents, thenCents, what) {
  const diff = nowCents - thenCents;
  if (diff === 0) return `Per day: the same as ${what}`;
  const share =
    thenCents > 0
      ? ` (${diff > 0 ? '+' : '-'}${Math.round((Math.abs(diff) / thenCents) * 100)} %)`
      : '';
  return `Per day: ${money(Math.abs(diff) / 100)} ${diff > 0 ? 'more' : 'less'} than ${what}${share}`;
}

// The card's comparison lines for a bill on screen ({ key, start, perDayCents }).
function comparisonLines(book, shown) {
  if (shown.perDayCents === null) return [];
  const { last, lastYear } = comparedBills(book, shown.key, shown.start);
  const lines = [];
  if (last !== null) lines.push(perDayLine(shown.perDayCents, last.perDayCents, 'the last bill'));
  if (lastYear !== null)
    lines.push(perDayLine(shown.perDayCents, lastYear.perDayCents, 'the same period last year'));
  return lines;
}

// A usage per day of a period, or null over no days.
const perDay = (usage, days) => (days === 0 ? null : usage / days);

// The chart's figures for a bill, oldest first in the chart: cost per day in dollars and
// each meter's usage per day of its own period.
const chartFigures = (b) => ({
  cost: b.perDayCents === null ? null : b.perDayCents / 100,
  elec: perDay(b.usages.kwh, b.result.dE),
  cw: perDay(b.usages.cw, b.result.dE),
  hw: perDay(b.usages.hw, b.result.dG),
});
