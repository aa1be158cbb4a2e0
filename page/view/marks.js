// Drawing the marks under doubtful entries and the notes of edited rates: each note is made
// the first time it has a text and touched again only when its text changes.

function setDescribed(field, id, on) {
  const ids = (field.getAttribute('aria-describedby') ?? '')
    .split(' ')
    .filter((x) => x !== '' && x !== id);
  if (on) ids.push(id);
  if (ids.length === 0) field.removeAttribute('aria-describedby');
  else field.setAttribute('aria-describedby', ids.join(' '));
}

// Draws the note `id` with `text` ('' hides it), and after the text a button for each of
// `mends` ({ label, apply }). `make` runs only for a new note: it gives `place`, which puts
// the note into the page, the `fields` it describes and whether it marks them `invalid`.
function drawNote(id, className, text, make, mends = []) {
  let shown = drawn.notes.get(id);
  if (shown !== undefined && !shown.node.isConnected) shown = undefined; // the editor was rebuilt
  const key = [text, ...mends.map((m) => m.label)].join('\n');
  if ((shown?.key ?? '') === key) return;
  if (shown === undefined) {
    shown = { node: el('p', className), key: '', fields: [], invalid: false, ...make() };
    shown.node.id = id;
    shown.place(shown.node);
    drawn.notes.set(id, shown);
  }
  if (mends.length === 0) {
    showText(shown.node, text);
  } else {
    // Written with its buttons, not by showText: showText compares with the page next time.
    shown.node.replaceChildren(text, ...mends.map(mendButton));
    drawn.texts.delete(shown.node);
  }
  shown.node.hidden = text === '';
  shown.key = key;
  for (const field of shown.fields) {
    setDescribed(field, id, text !== '');
    if (!shown.invalid) continue;
    if (text === '') field.removeAttribute('aria-invalid');
    else field.setAttribute('aria-invalid', 'true');
  }
}

function mendButton({ label, apply }) {
  const button = el('button', 'b mend', label);
  button.type = 'button';
  button.addEventListener('click', apply);
  return button;
}

// The mends a field's doubtful entry offers: each number it could have meant, put in the
// field as if typed.
const mendsOf = (field, meanings) =>
  meanings.map((text) => ({ label: `Use ${text}`, apply: () => typeOver(field, text) }));

// What a typed text the engine could not take whole could have meant.
const entryMeanings = (entry, kind) =>
  entry.typed !== null && !isReadable(entry) ? typedMeanings(entry.typed, kind) : [];

function noteDoubt(id, doubt) {
  if (doubt === null) drawn.doubts.delete(id);
  else drawn.doubts.set(id, doubt);
}

const after = (node) => (note) => node.after(note);

// A mark put after `below`, describing `fields` and marking them invalid.
const markUnder = (below, fields) => () => ({ place: after(below), fields, invalid: true });

// Each meter's box and its usage, previous and current reading fields with their marks,
// found once: every edit checks them.
const meterParts = (key, water, name, unit) => ({
  box: $('m-' + key),
  water,
  fields: [
    [key, name, 'usage'],
    [key + '-prev', name + ' previous reading', 'reading'],
    [key + '-cur', name + ' current reading', 'reading'],
  ].map(([id, label, kind]) => ({
    field: $(id),
    mark: id + '-mark',
    make: markUnder($(id), [$(id)]),
    label,
    unit: kind === 'usage' ? ' ' + unit : '',
    kind,
  })),
});

const METER_PARTS = {
  elec: meterParts('elec', false, 'Electricity', 'kWh'),
  cw: meterParts('cw', true, 'Cold water', 'L'),
  hw: meterParts('hw', true, 'Hot water', 'L'),
};

function drawMeterMarks(key, days) {
  const { box, water, fields } = METER_PARTS[key];
  const readingMode = box.classList.contains('reading-mode');
  const [usage, prev, cur] = fields;
  const entries = readingMode
    ? [null, entryOf(prev.field), entryOf(cur.field)]
    : [entryOf(usage.field)];
  const marks = meterMarks(
    entries,
    readingMode,
    water ? waterMark(toNumber(usage.field.value), days) : '',
  );
  marks[2] = drawSwapMarks(key, readingMode, entries, marks[2]);
  fields.forEach((part, i) => {
    const entry = entries[i];
    const meanings = entry ? entryMeanings(entry, part.kind) : [];
    const mends = mendsOf(part.field, meanings);
    drawNote(part.mark, 'mark', marks[i], part.make, mends);
    // What the bill uses, or where the engine could read nothing, what was typed.
    const shown = entry?.bad ? (entry.typed ?? entry.text) : toNumber(entry?.text ?? '');
    const label = `${part.label} ${shown}${part.unit}`;
    noteDoubt(part.field.id, mends.length > 0 ? { field: part.field, label, mends: [] } : null);
  });
}

const periodParts = (id, startId, endId) => ({
  id,
  startId,
  endId,
  make: markUnder($(startId).closest('.days'), [$(startId), $(endId)]),
});

const PERIOD_PARTS = [
  periodParts('periodE-mark', 'startE', 'endE'),
  periodParts('periodG-mark', 'startG', 'endG'),
];

function drawPeriodMark({ id, startId, endId, make }, dates, days) {
  drawNote(id, 'mark', periodMark(dates[startId], dates[endId], days), make);
}

// The notes of a rate sit in one box under its field, the invoice value first. They are
// left out of the field's name (its caption block names it) and reach it as its description.
function rateNotes(field) {
  const next = field.nextElementSibling;
  if (next !== null) return next;
  const box = el('div', 'notes');
  box.setAttribute('aria-hidden', 'true');
  field.after(box);
  return box;
}

function drawRateNotes(keys) {
  const { rates } = rateEditor;
  for (const k of keys) {
    const field = rateEditor.fields[k];
    const invoice = DEFAULT_RATES[k].v;
    const value = rates[k].v;
    const rate = {
      entry: entryOf(field),
      value,
      invoice,
      unit: rates[k].unit,
      saved: rateEditor.atFocus[k],
      beyond: rates[k].beyond,
      beyondStored: rates[k].beyondStored,
    };
    drawNote(`rate-${k}-was`, 'was', wasNote(value, invoice), () => ({
      place: (note) => rateNotes(field).prepend(note),
      fields: [field],
    }));
    drawNote(`rate-${k}-mark`, 'mark', rateMark(rate), () => ({
      place: (note) => rateNotes(field).append(note),
      fields: [field],
      invalid: true,
    }));
    // The rate's mark sits inside its field's label, where no button belongs: its mends
    // are offered on the card's line.
    const meanings = isReadable(rate.entry)
      ? centsMeaning(value, invoice, rate.unit)
      : entryMeanings(rate.entry, 'rate');
    const label = `${rates[k].label} ${value} ${rate.unit}`;
    const mends = mendsOf(field, meanings);
    noteDoubt(`rate-${k}`, mends.length > 0 ? { field, label, mends } : null);
  }
  const edited = Object.keys(rates).filter((k) => isEditedRate(rates, k));
  showText($('printRates'), editedRatesList(edited.map((k) => rates[k])));
  drawNote('ratesEdited', 'edited', editedRatesNote(edited.length), () => ({
    place: after(document.querySelector('.summary .big')),
  }));
}

// The GST caption and the tier note state a rate's value: they show the live one.
const GST_CAPTION = document.querySelector('.totals tr:nth-child(2) td').firstChild;
const TIER_NOTE = document.querySelector('.note').firstChild;
const TIER_NOTE_TEXT = TIER_NOTE.data;
const TIER_AT_INVOICE = `first ${DEFAULT_RATES.heatCap.v} L`;

function drawRateTexts() {
  const gst = `GST ${percent(rateValue('gstRate'))}% `;
  showText(GST_CAPTION, gst);
  const note = TIER_NOTE_TEXT.replace(TIER_AT_INVOICE, `first ${rateValue('heatCap')} L`);
  showText(TIER_NOTE, note);
}

function goTo(field) {
  const rates = field.closest('details');
  if (rates !== null) rates.open = true;
  field.focus();
}

// The card's line of doubtful entries: each names its field (a click or Enter moves there)
// and, for a rate, offers its mends. Redrawn only when what it lists changes.
function drawDoubts() {
  // In the page's order, as a reader meets the fields.
  const list = [...drawn.doubts.values()].sort((a, b) =>
    a.field.compareDocumentPosition(b.field) & Node.DOCUMENT_POSITION_FOLLOWING ? -1 : 1,
  );
  const key = list.map((d) => [d.label, ...d.mends.map((m) => m.label)].join('\t')).join('\n');
  if (key === drawn.doubtLine) return;
  drawn.doubtLine = key;
  let line = $('doubtOut');
  if (line === null) {
    line = el('p', 'doubt');
    line.id = 'doubtOut';
    document.querySelector('.summary .big').after(line);
  }
  line.hidden = list.length === 0;
  const parts = list.flatMap((doubt, i) => {
    const go = el('button', 'go', doubt.label);
    go.type = 'button';
    go.addEventListener('click', () => goTo(doubt.field));
    return [i === 0 ? '' : ', ', go, ...doubt.mends.map(mendButton)];
  });
  line.replaceChildren(list.length === 0 ? '' : doubtLead(list.length), ...parts);
}

function drawChecks(result, dates, marks) {
  if (marks === 'all') {
    drawPeriodMark(PERIOD_PARTS[0], dates, result.dE);
    drawPeriodMark(PERIOD_PARTS[1], dates, result.dG);
  }
  for (const [key, days] of [
    ['elec', result.dE],
    ['cw', result.dE],
    ['hw', result.dG],
  ])
    if (marks === 'all' || marks === key) drawMeterMarks(key, days);
  if (rateEditor.staleNotes.size !== 0) {
    drawRateNotes(rateEditor.staleNotes);
    rateEditor.staleNotes.clear();
    drawRateTexts();
  }
  drawDoubts();
}
