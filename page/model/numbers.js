// Numbers as the fields give them, money and its cent rounding, date texts and the day count.

// A typed text as a number; anything that is not a finite number (empty, unparsable) counts 0.
const toNumber = (text) => {
  const x = parseFloat(text);
  return Number.isFinite(x) ? x : 0;
};

// toFixed rounds the double's exact value to the nearest hundredth, a tie going up,
// and gives the default number-to-text form from 1e21 upward (and Infinity, NaN).
const money = (x) => (x < 0 ? '-' : '') + '$' + Math.abs(x).toFixed(2);

const r2 = (x) => Math.round((x + Number.EPSILON) * 100) / 100;

// The shortest text of a fraction as a percentage; toPrecision drops the last bits of the
// product (0.15 × 100 is 15.000000000000002).
const percent = (fraction) => String(Number((fraction * 100).toPrecision(12)));

// A date field's text as milliseconds at midnight UTC, or NaN. Years of five or more
// digits are read too; a date beyond the range of the platform's dates gives NaN.
function readDay(text) {
  const m = /^(\d{4,})-(\d{2})-(\d{2})$/.exec(text);
  if (!m) return NaN;
  const d = new Date(0);
  d.setUTCFullYear(Number(m[1]), Number(m[2]) - 1, Number(m[3]));
  return d.getTime();
}

// Every edit counts the days of both periods again, mostly from the same four texts: the
// texts read lately are kept with their values.
const daysByText = new Map();

function dayValue(text) {
  let ms = daysByText.get(text);
  if (ms === undefined) {
    if (daysByText.size >= 64) daysByText.clear();
    ms = readDay(text);
    daysByText.set(text, ms);
  }
  return ms;
}

// The days from one date text to another, and what the period's badge says of them.
function dayCount(startText, endText) {
  const start = dayValue(startText);
  const end = dayValue(endText);
  if (Number.isNaN(start) || Number.isNaN(end)) return { days: 0, badge: '— days', bad: false };
  const count = Math.round((end - start) / 86400000);
  if (count < 0) return { days: 0, badge: 'End before start', bad: true };
  return { days: count, badge: count + (count === 1 ? ' day' : ' days'), bad: false };
}

// A date text (yyyy-mm-dd) from milliseconds at midnight UTC; empty beyond year 9999.
function dateText(ms) {
  const d = new Date(ms);
  return Number.isNaN(d.getTime()) || d.getUTCFullYear() > 9999 ? '' : d.toISOString().slice(0, 10);
}

// The decimal places a number's text is written to: 1399.59 has two, 87047 and 1e3 none.
function decimalsOf(text) {
  const m = /^[+-]?\d*(?:\.(\d*))?(?:e([+-]?\d+))?$/i.exec(text.trim());
  if (m === null) return 0;
  return Math.min(20, Math.max(0, (m[1] ?? '').length - Number(m[2] ?? 0)));
}

// A meter's usage from its readings: current less previous, never below 0, to the readings'
// own decimal places, so that 1417.795 less 1399.59 is 18.205, not the double difference
// 18.204999999999927. Whole readings give their exact difference.
function readingsUsage(prevText, curText) {
  const diff = toNumber(curText) - toNumber(prevText);
  if (!(diff > 0)) return 0;
  return Number(diff.toFixed(Math.max(decimalsOf(prevText), decimalsOf(curText))));
}

const MONTHS = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];

// A local date as the invoice writes one: 28 Oct 2026.
const dayText = (date) => `${date.getDate()} ${MONTHS[date.getMonth()]} ${date.getFullYear()}`;
