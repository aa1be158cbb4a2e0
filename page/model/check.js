// The billed total against the estimate, and the lines that the check and the split add at
// the end of the breakdown.

// A share of the estimate to a tenth of a per cent; one that would read 0.0 % is not none.
const perCent = (fraction) =>
  fraction * 100 < 0.05 ? 'under 0.1 %' : `${(fraction * 100).toFixed(1)} %`;

// The billed total's text against the estimate's total: what the card says and the
// breakdown's line, or null while the text is empty.
function billCheck(text, total) {
  if (text === '') return null;
  const billed = Math.round(toNumber(text) * 100);
  const estimate = Math.round(total * 100);
  if (!Number.isSafeInteger(billed) || !Number.isSafeInteger(estimate))
    return { card: 'The billed total is too large to compare.', line: '' };
  const diff = billed - estimate;
  const head = `Billed total: ${money(billed / 100)}, `;
  if (diff === 0)
    return { card: 'Your bill matches the estimate', line: head + 'the same as the estimate' };
  const share = estimate > 0 ? ` (${perCent(Math.abs(diff) / estimate)})` : '';
  const way = diff > 0 ? 'more' : 'less';
  const said = `${money(Math.abs(diff) / 100)}${share} ${way} than the estimate`;
  return { card: 'Your bill is ' + said, line: head + said };
}

// The check (or null) and the split's outcome as lines after the breakdown.
function extraText({ check, outcome }) {
  const checkLine = check === null || check.line === '' ? '' : '\n' + check.line;
  if (!outcome.shares) return checkLine;
  const lines = outcome.shares.map((s) => `${s.name}: ${money(s.a)}  (${presentText(s)})`);
  return checkLine + '\nSplit by days present:\n' + lines.join('\n');
}
