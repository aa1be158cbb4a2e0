// The marks on doubtful entries: when what is counted is probably not what was meant, and
// the notes on edited rates. The bill is computed exactly as it would be without them.

// Where an entry stops looking like a real bill, each line with its reason:
// - under a litre of water a day: no household draws so little, while a usage read off a
//   register in kilolitres (a few kL a month) comes out well below it;
const LEAST_LITRES_A_DAY = 1;
// - a period longer than a leap year: bills run quarterly at most;
const LONGEST_PERIOD_DAYS = 366;
// - a year before 2000: a year typed as two digits ("26") is read as 0026;
const EARLIEST_YEAR = 2000;
// - a rate more than ten times the invoice's, or under a tenth of it: a rate typed in cents
//   (18.7 for 0.187) or with a zero too many after the point.
const RATE_SCALE = 10;

const NOT_A_NUMBER = 'Not a number: this counts as 0.';

// What the engine left out of a typed or pasted text, when the text it kept is the typed
// one with characters taken out; '' when nothing was, or the two cannot be matched so.
function charsLeftOut(typed, kept) {
  let left = '';
  let at = 0;
  for (const ch of typed) {
    if (at < kept.length && kept[at] === ch) at += 1;
    else left += ch;
  }
  return at === kept.length ? left : '';
}

// The reasons for what was left out; `typed` is the whole typed text, where known.
function leftOutReasons(chars, typed) {
  const reasons = [];
  if (chars.includes(',')) {
    const thousands = typed !== null && THOUSANDS.test(withoutNoise(typed));
    reasons.push(
      thousands
        ? 'the comma is read as a thousands separator'
        : 'a comma is not a decimal point here',
    );
  }
  if (chars.includes('.')) reasons.push('a second point was left out');
  if (/\s/.test(chars)) reasons.push('blanks were left out');
  const others = [...new Set(chars.replace(/[,.\s]/g, ''))].join('');
  if (others !== '') reasons.push(`"${others}" was left out`);
  return reasons.join('; ');
}

// Why a text the engine could not read at all, which could mean a number, is none.
function badReason(typed) {
  if (!typed.includes(',')) return 'only digits and a point make a number here';
  return THOUSANDS.test(withoutNoise(typed))
    ? 'commas are not read as thousands separators here'
    : 'a comma is not a decimal point here';
}

// An entry: the field's text as the engine gives it (`text`), whether the engine reports
// it as bad input (`bad`), and what the engine left out of the typing that made it
// (`leftOut`), and the whole typed text where the engine did not take it as it was and it is
// known (`typed`, else null).
function entryMark(entry) {
  const typed = entry.typed ?? null;
  if (entry.bad) {
    const meant = typed !== null && typedMeanings(typed, 'usage').length > 0;
    return meant ? `Not a number: this counts as 0; ${badReason(typed)}.` : NOT_A_NUMBER;
  }
  if (entry.leftOut !== '')
    return `${toNumber(entry.text)} is used; ${leftOutReasons(entry.leftOut, typed)}.`;
  return '';
}

const isReadable = (entry) => !entry.bad && entry.leftOut === '';

function readingsMark(prev, cur) {
  const both = prev.text !== '' && cur.text !== '' && isReadable(prev) && isReadable(cur);
  if (!both || toNumber(cur.text) >= toNumber(prev.text)) return '';
  return 'Below the previous reading, so the usage counts as 0. Did the meter roll over, or was it replaced?';
}

// Over a period that is itself in doubt a daily figure says nothing.
function waterMark(litres, days) {
  if (days > LONGEST_PERIOD_DAYS) return '';
  if (!(litres > 0 && litres < LEAST_LITRES_A_DAY * Math.max(days, 1))) return '';
  return 'Under a litre a day: water is counted in litres (1 kL = 1000 L).';
}

// The marks of one meter's usage, previous and current reading fields, from their entries
// (the readings count only in reading mode) and the mark its water usage has, if any.
function meterMarks(entries, readingMode, water) {
  if (!readingMode) return [entryMark(entries[0]) || water, '', ''];
  const [, prev, cur] = entries;
  return [water, entryMark(prev), entryMark(cur) || readingsMark(prev, cur)];
}

const FIRST_DAY = Date.UTC(EARLIEST_YEAR, 0, 1);

function periodMark(start, end, days) {
  const early = dayValue(start) < FIRST_DAY ? start : dayValue(end) < FIRST_DAY ? end : '';
  if (early !== '')
    return `Check the dates: the year ${/^\d+/.exec(early)[0]} is before ${EARLIEST_YEAR}.`;
  if (days > LONGEST_PERIOD_DAYS) return `Check the dates: ${days} days is longer than a year.`;
  return '';
}

function scaleMark(value, invoice, unit) {
  if (invoice === 0 || value === 0) return '';
  // Rounded so that a tenth is a tenth whatever the quotient's last bit (0.000507 / 0.00507).
  const ratio = Number(Math.abs(value / invoice).toPrecision(12));
  if (ratio <= RATE_SCALE && ratio >= 1 / RATE_SCALE) return '';
  if (unit.startsWith('$/'))
    return `Rates are in dollars per unit (${unit}), not cents: the invoice has ${invoice}.`;
  return `Check the unit (${unit}): the invoice has ${invoice}.`;
}

// A rate: its entry, the value the bill uses, the invoice value, its unit, the value that
// stays stored while the entry cannot be read and, where a number beyond what a bill can use
// was typed or stored, that number (`beyond`, else undefined) and whether it was the stored one.
function rateMark(rate) {
  if (rate.beyond !== undefined) {
    const what = rate.beyondStored ? `The saved rate ${rate.beyond}` : String(rate.beyond);
    const saved = rate.beyondStored ? '' : ` ${rate.saved} stays saved.`;
    return `${what} is beyond what a bill can use: the invoice's ${rate.invoice} is used.${saved}`;
  }
  if (!isReadable(rate.entry)) {
    return `${entryMark(rate.entry)} Kept for this visit only: ${rate.saved} stays saved.`;
  }
  return scaleMark(rate.value, rate.invoice, rate.unit);
}

const wasNote = (value, invoice) => (Object.is(value, invoice) ? '' : `Invoice: ${invoice}`);

function editedRatesNote(count) {
  if (count === 0) return '';
  return `Estimated with ${count} edited rate${count === 1 ? '' : 's'}, not the invoice's.`;
}

// The edited rates as the printout lists them beside the bill.
function editedRatesList(edited) {
  if (edited.length === 0) return '';
  const each = edited.map((r) => `${r.label} ${r.v} ${r.unit}`);
  return `Edited rates: ${each.join('; ')}.`;
}
