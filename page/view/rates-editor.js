// The rate editor: the live rates, a field for each, storing them as they are typed, and
// Reset. A rate whose field holds a text that is not read whole, or a number beyond what a
// bill can use, stays stored at the value it had when its field's edit began.

let rates = loadRates();

const rateValue = (key) => rates[key].v;

// The editor's field of each rate, by key.
let rateFields = {};

// The value each rate had in storage when its field took the focus (or the editor was
// built): what stays stored while the field cannot be read, so that a slip, or the prefix
// of a text still being typed, is in force for this visit only.
let ratesAtFocus = {};

// The rates whose notes are drawn again on the next draw. The notes follow only their rate
// and its field: an edit in the editor redraws its own rate's, start and Reset all of them.
const staleRateNotes = new Set();

function rememberRatesAtFocus() {
  for (const k of Object.keys(rates)) staleRateNotes.add(k);
  ratesAtFocus = {};
  for (const k of Object.keys(rates)) ratesAtFocus[k] = rates[k].v;
}

const storableRate = (k) =>
  storedRateValue(entryOf(rateFields[k]), rates[k].beyond ?? rates[k].v, ratesAtFocus[k]);

function saveRates() {
  const out = {};
  for (const k of Object.keys(rates)) out[k] = storableRate(k);
  sayIfNotSaved('ratesNotSaved', writeStored(RATES_KEY, JSON.stringify(out)));
}

// A number beyond what a bill can use is not priced: the invoice's rate stands in for it.
function onRateInput(event) {
  const field = event.target;
  const rate = rates[field.dataset.k];
  const typed = toNumber(field.value);
  const usable = isUsableRate(typed);
  rate.v = usable ? typed : DEFAULT_RATES[field.dataset.k].v;
  rate.beyond = usable ? undefined : typed;
  rate.beyondStored = false;
  saveRates();
  calc();
}

function onRateFocus(event) {
  const k = event.target.dataset.k;
  ratesAtFocus[k] = storableRate(k);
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
    field.addEventListener('focus', onRateFocus);
    const block = el('label');
    block.append(el('span', '', `${r.label} (${r.unit})`), field);
    box.append(block);
    rateFields[k] = field;
  }
  rememberRatesAtFocus();
}

function resetRates() {
  rates = copyDefaults();
  removeStored(RATES_KEY);
  sayIfNotSaved('ratesNotSaved', true);
  buildRates();
  calc();
}
