// The chart of Past bills: cost per day and each meter's usage per day of every kept bill
// and of the bill on screen, drawn as SVG bars, with a table of the same figures for
// screen readers.

const SVG_NS = 'http://www.w3.org/2000/svg';
const CHART_HEIGHT = 60;

const CHART_MEASURES = [
  { key: 'cost', title: 'Cost per day', unit: '$', text: (v) => money(v) },
  { key: 'elec', title: 'Electricity per day', unit: 'kWh', text: (v) => `${v.toFixed(1)} kWh` },
  { key: 'cw', title: 'Cold water per day', unit: 'L', text: (v) => `${Math.round(v)} L` },
  { key: 'hw', title: 'Hot water per day', unit: 'L', text: (v) => `${Math.round(v)} L` },
];

const svgNode = (tag, attributes) => {
  const node = document.createElementNS(SVG_NS, tag);
  for (const [name, value] of Object.entries(attributes)) node.setAttribute(name, String(value));
  return node;
};

// The chart's points, oldest first: each kept bill, the one on screen marked `now` (in the
// place of a kept bill of the same periods).
function chartPoints(bills, shown) {
  const points = bills.map((b) => ({
    label: b.entries.fields.startE + ' to ' + b.entries.fields.endE,
    start: b.start,
    now: b.key === shown.key,
    figures: b.key === shown.key ? chartFigures(shown) : chartFigures(b),
  }));
  if (!points.some((p) => p.now))
    points.push({
      label: `${shown.dates.startE || '—'} to ${shown.dates.endE || '—'}`,
      start: Number.isNaN(shown.start) ? Infinity : shown.start,
      now: true,
      figures: chartFigures(shown),
    });
  return points.sort((a, b) => a.start - b.start);
}

// One measure's bars: a bar a point, from the zero line up (or down, for a credit), the
// bill on screen drawn in the ink colour.
function measurePanel(measure, points) {
  const values = points.map((p) => p.figures[measure.key] ?? 0);
  const top = Math.max(0, ...values);
  const bottom = Math.min(0, ...values);
  const span = top - bottom || 1;
  const zero = (top / span) * CHART_HEIGHT;
  const svg = svgNode('svg', {
    viewBox: `0 0 ${points.length} ${CHART_HEIGHT}`,
    preserveAspectRatio: 'none',
    'aria-hidden': 'true',
    focusable: 'false',
  });
  values.forEach((v, i) => {
    const h = (Math.abs(v) / span) * CHART_HEIGHT;
    svg.append(
      svgNode('rect', {
        x: i + 0.15,
        y: v >= 0 ? zero - h : zero,
        width: 0.7,
        height: Math.max(h, 0.5),
        class: points[i].now ? 'bar now' : 'bar ' + measure.key,
      }),
    );
  });
  svg.append(svgNode('line', { x1: 0, x2: points.length, y1: zero, y2: zero, class: 'zero' }));
  const panel = el('figure', 'panel');
  const caption = el('figcaption', '', measure.title);
  caption.append(el('span', 'scale', `up to ${measure.text(top)}`));
  panel.append(caption, svg);
  return panel;
}

// A table is never narrower than its content: it is hidden inside a block.
function chartTable(points) {
  const table = el('table');
  const caption = el('caption', '', 'Past bills at a glance, oldest first');
  const head = el('tr');
  for (const name of ['Electricity period', ...CHART_MEASURES.map((m) => m.title)])
    head.append(el('th', '', name));
  const body = el('tbody');
  for (const p of points) {
    const tr = el('tr');
    tr.append(el('th', '', p.now ? `${p.label} (on screen)` : p.label));
    for (const m of CHART_MEASURES) {
      const v = p.figures[m.key];
      tr.append(el('td', '', v === null ? '—' : m.text(v)));
    }
    body.append(tr);
  }
  const thead = el('thead');
  thead.append(head);
  table.append(caption, thead, body);
  const box = el('div', 'sr');
  box.append(table);
  return box;
}

// A meter that no bill used has no bars to show; the table still gives its zeros.
const used = (measure, points) => points.some((p) => (p.figures[measure.key] ?? 0) !== 0);

function drawChart(bills, shown) {
  const points = chartPoints(bills, shown);
  const key = el('p', 'chart-key');
  key.append(el('span', 'swatch'), 'The bill on screen; the others are kept bills, oldest first.');
  $('chart').replaceChildren(
    key,
    ...CHART_MEASURES.filter((m) => m.key === 'cost' || used(m, points)).map((m) =>
      measurePanel(m, points),
    ),
    chartTable(points),
  );
}
