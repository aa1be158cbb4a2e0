// Drawing the marks under doubtful entries and the notes of edited rates: each note is made
// the first time it has a text and touched again only when its text changes.

// Shown notes by id: { node, text }.
const shownNotes = new Map();

function setDescribed(field, id, on) {
  const ids = (field.getAttribute('aria-describedby') ?? '')
    .split(' ')
    .filter((x) => x !== '' && x !== id);
  if (on) ids.push(id);
  if (ids.length === 0) field.removeAttribute('aria-describedby');
  else field.setAttribute('aria-describedby', ids.join(' '));
}

// Draws the note `id` with `text` ('' hides it). `make` runs only for a new note: it gives
// `place`, which puts the note into the page, the `fields` it describes and whether it
// marks them `invalid`.
function drawNote(id, className, text, make) {
  let shown = shownNotes.get(id);
  if (shown !== undefined && !shown.node.isConnected) shown = undefined; // the editor was rebuilt
  if ((shown?.text ?? '') === text) return;
  if (shown === undefined) {
    shown = { node: el('p', className), text: '', fields: [], invalid: false, ...make() };
    shown.node.id = id;
    shown.place(shown.node);
    shownNotes.set(id, shown);
  }
  setText(shown.node, text);
  shown.node.hidden = text === '';
  shown.text = text;
  for (const field of shown.fields) {
    setDescribed(field, id, text !== '');
    if (!shown.invalid) continue;
    if (text === '') field.removeAttribute('aria-invalid');
    else field.setAttribute('aria-invalid', 'true');
  }
}

const after = (node) => (note) => node.after(note);

// A mark put after `below`, describing `fields` and marking them invalid.
const markUnder = (below, fields) => () => ({ place: after(below), fields, invalid: true });

// Each meter's box and its usage, previous and current reading fields with their marks,
// found once: every edit checks them.
const meterParts = (key, water) => ({
  box: $('m-' + key),
  water,
  fields: [key, key + '-prev', key + '-cur'].map((id) => ({
    field: $(id),
    mark: id + '-mark',
    make: markUnder($(id), [$(id)]),
  })),
});

const METER_PARTS = {
  elec: meterParts('elec', false),
  cw: meterParts('cw', true),
  hw: meterParts('hw', true),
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
  for (let i = 0; i < fields.length; i++)
    drawNote(fields[i].mark, 'mark', marks[i], fields[i].make);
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
  for (const k of keys) {
    const field = rateFields[k];
    const invoice = DEFAULT_RATES[k].v;
    const value = rates[k].v;
    const rate = {
      entry: entryOf(field),
      value,
      invoice,
      unit: rates[k].unit,
      saved: readableRates[k],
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
  }
  const edited = Object.keys(rates).filter((k) => isEditedRate(rates, k)).length;
  drawNote('ratesEdited', 'edited', editedRatesNote(edited), () => ({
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
  if (GST_CAPTION.data !== gst) GST_CAPTION.data = gst;
  const note = TIER_NOTE_TEXT.replace(TIER_AT_INVOICE, `first ${rateValue('heatCap')} L`);
  if (TIER_NOTE.data !== note) TIER_NOTE.data = note;
}

function drawChecks(result, dates) {
  drawPeriodMark(PERIOD_PARTS[0], dates, result.dE);
  drawPeriodMark(PERIOD_PARTS[1], dates, result.dG);
  drawMeterMarks('elec', result.dE);
  drawMeterMarks('cw', result.dE);
  drawMeterMarks('hw', result.dG);
  if (staleRateNotes.size === 0) return;
  drawRateNotes(staleRateNotes);
  staleRateNotes.clear();
  drawRateTexts();
}
