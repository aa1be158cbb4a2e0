// The rate editor: the live rates, a field for each, storing them as they are typed, and
// Reset. A rate whose field cannot be read stays stored at its last readable value.

let rates = loadRates();

const rateValue = (key) => rates[key].v;

// The editor's field of each rate, by key.
let rateFields = {};

// The last readable value of each rate: what is stored while its field cannot be read, so
// that a slip is in force for this visit only.
let readableRates = {};

// The rates whose notes are drawn again on the next draw. The notes follow only their rate
// and its field: an edit in the editor redraws its own rate's, start and Reset all of them.
const staleRateNotes = new Set();

function rememberReadableRates() {
  for (const k of Object.keys(rates)) staleRateNotes.add(k);
  readableRates = {};
  for (const k of Object.keys(rates)) readableRates[k] = rates[k].v;
}

function storableRate(k) {
  const field = rateFields[k];
  if (field === undefined || isReadable(entryOf(field))) readableRates[k] = rates[k].v;
  return readableRates[k];
}

function saveRates() {
  const out = {};
  for (const k of Object.keys(rates)) out[k] = storableRate(k);
  writeStored(RATES_KEY, JSON.stringify(out));
}

function onRateInput(event) {
  const field = event.target;
  rates[field.dataset.k].v = toNumber(field.value);
  saveRates();
  calc();
}

function buildRates() {
  const box = $('rates');
  box.replaceChildren();
  rateFields = {};
  for (const k of Object.keys(rates)) {
    const r = rates[k];
    const field = el('input');
    field.type = 'number';
    field.step = 'any';
    field.dataset.k = k;
    field.value = String(r.v);
    field.addEventListener('input', onRateInput);
    const block = el('label');
    block.append(el('span', '', `${r.label} (${r.unit})`), field);
    box.append(block);
    rateFields[k] = field;
  }
  rememberReadableRates();
}

function resetRates() {
  rates = copyDefaults();
  removeStored(RATES_KEY);
  buildRates();
  calc();
}
