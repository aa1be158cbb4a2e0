// The bill from numbers alone: the nine charge lines, each with the period it is charged
// over, the subtotal, GST and total, and the plain-text breakdown.

// Usages { kwh, cw, hw }, period lengths { dE, dG } and a rate lookup (key to value). Each
// line is rounded to cents before the sums. A line's period `p` is 'E' (electricity, cold
// water and service) or 'G' (gas and hot water).
function bill(usages, days, rate) {
  const { kwh, cw, hw } = usages;
  const { dE, dG } = days;
  const cap = rate('heatCap') * dG;
  const heat1 = Math.min(hw, cap);
  const heat2 = Math.max(0, hw - cap);
  const lines = [
    {
      n: 'Electricity',
      d: `${kwh} kWh × $${rate('elec')}`,
      a: kwh * rate('elec'),
      g: true,
      p: 'E',
    },
    {
      n: 'Service to property — electricity',
      d: `${dE} days × $${rate('elecSvc')}`,
      a: dE * rate('elecSvc'),
      g: true,
      p: 'E',
    },
    { n: 'Cold water', d: `${cw} L × $${rate('water')}`, a: cw * rate('water'), g: false, p: 'E' },
    {
      n: 'Hot water (water)',
      d: `${hw} L × $${rate('water')}`,
      a: hw * rate('water'),
      g: false,
      p: 'G',
    },
    {
      n: `Water heating — first ${rate('heatCap')} L/day`,
      d: `${heat1} L × $${rate('heat')}  (limit ${rate('heatCap')} × ${dG} days = ${cap} L)`,
      a: heat1 * rate('heat'),
      g: true,
      p: 'G',
    },
    {
      n: 'Water heating — balance',
      d: `${heat2} L × $${rate('heatBal')}`,
      a: heat2 * rate('heatBal'),
      g: true,
      p: 'G',
    },
    {
      n: 'Service to property — gas',
      d: `${dG} days × $${rate('gasSvc')}`,
      a: dG * rate('gasSvc'),
      g: true,
      p: 'G',
    },
    {
      n: 'Gas cooktop',
      d: `${dG} days × $${rate('cooktop')}`,
      a: dG * rate('cooktop'),
      g: true,
      p: 'G',
    },
    {
      n: 'Service fee',
      d: `${dE} days × $${rate('svcFee')}`,
      a: dE * rate('svcFee'),
      g: true,
      p: 'E',
    },
  ];
  let sum = 0;
  let taxable = 0;
  for (const line of lines) {
    line.a = r2(line.a);
    sum += line.a;
    if (line.g) taxable += line.a;
  }
  const subtotal = r2(sum);
  const gst = r2(taxable * rate('gstRate'));
  return { lines, subtotal, gst, total: r2(subtotal + gst), dE, dG };
}

// The plain-text summary that Copy breakdown puts on the clipboard; dates are the raw
// texts of the four date fields.
function breakdownText(result, dates) {
  return [
    `Electricity/service period: ${dates.startE} to ${dates.endE} (${result.dE} days)`,
    `Gas/hot water period: ${dates.startG} to ${dates.endG} (${result.dG} days)`,
    '',
    ...result.lines.map((line) => `${line.n}: ${money(line.a)}  (${line.d})`),
    `Subtotal (ex GST): ${money(result.subtotal)}`,
    `GST: ${money(result.gst)}`,
    `TOTAL: ${money(result.total)}`,
  ].join('\n');
}
