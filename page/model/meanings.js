// What a doubtful number could have meant, the likelier first, as the texts a mark offers
// to put in the field with one click.

// Commas as a paper bill prints thousands (each group after the first of three digits),
// and one decimal comma.
const THOUSANDS = /^[+-]?[1-9]\d{0,2}(?:,\d{3})+(?:\.\d+)?$/;
const DECIMAL_COMMA = /^[+-]?\d*,\d+$/;

const asNumberText = (text) => String(Number(text));

// A text with commas read both ways: the commas left out, and a decimal comma. In a reading
// or a usage a comma followed by exactly three digits (87,047, 1,465) separates thousands,
// as a paper bill prints them, so that reading comes first; otherwise (203,5) the decimal
// comma does. Rates are never written with thousands.
function commaMeanings(text, kind) {
  const decimal = DECIMAL_COMMA.test(text) ? [text.replace(',', '.')] : [];
  if (kind === 'rate') return decimal.map(asNumberText);
  const without = text.replaceAll(',', '');
  const others = /^[+-]?\d+(?:\.\d+)?$/.test(without) ? [without] : [];
  const likelier = THOUSANDS.test(text) ? [...others, ...decimal] : [...decimal, ...others];
  return likelier.map(asNumberText);
}

// Blanks, units and currency signs around a number are noise: what is left is the number.
const withoutNoise = (text) => text.replace(/[\s$]|kwh|kl|l$|litres?/gi, '');

// The numbers a typed text could have meant, likelier first; none when it plainly means one
// number, or is no number at all. `kind` is 'usage', 'reading' or 'rate'.
function typedMeanings(typed, kind) {
  const bare = withoutNoise(typed.normalize('NFKC'));
  if (bare.includes(',')) return commaMeanings(bare, kind);
  if (bare !== typed.trim() && bare !== '' && Number.isFinite(Number(bare)))
    return [asNumberText(bare)];
  return [];
}

// A rate typed in cents (18.7 for 0.187): the same in dollars, when that is within reach of
// the invoice's rate. Rounded so that the hundredth of a short decimal stays short.
function centsMeaning(value, invoice, unit) {
  if (!unit.startsWith('$/') || scaleMark(value, invoice, unit) === '') return [];
  const dollars = Number((value / 100).toPrecision(12));
  return scaleMark(dollars, invoice, unit) === '' ? [String(dollars)] : [];
}

// The card's line while doubtful entries stand unanswered: each is its name and what the
// bill counts for it ("Electricity 2035 kWh").
function doubtLead(count) {
  return count === 1 ? 'Includes a doubtful entry: ' : `Includes ${count} doubtful entries: `;
}
