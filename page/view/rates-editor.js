// The rate editor: the live rates, a field for each, storing them as they are typed, and
// Reset. A rate whose field holds a text that is not read whole, or a number beyond what a
// bill can use, stays stored at the value it had when its field's edit began.

const rateValue = (key) => rateEditor.rates[key].v;

function rememberRatesAtFocus() {
  const { rates } = rateEditor;
  for (const k of Object.keys(rates)) rateEditor.staleNotes.add(k);
  rateEditor.atFocus = {};
  for (const k of Object.keys(rates)) rateEditor.atFocus[k] = rates[k].v;
}

function storableRate(k) {
  const rate = rateEditor.rates[k];
  return storedRateValue(
    entryOf(rateEditor.fields[k]),
    rate.beyond ?? rate.v,
    rateEditor.atFocus[k],
  );
}

function saveRates() {
  const out = {};
  for (const k of Object.keys(rateEditor.rates)) out[k] = storableRate(k);
  sayIfNotSaved('ratesNotSaved', writeStored(RATES_KEY, JSON.stringify(out)));
}

// A number beyond what a bill can use is not priced: the invoice's rate stands in for it.
function onRateInput(event) {
  const field = event.target;
  const rate = rateEditor.rates[field.dataset.k];
  const typed = toNumber(field.value);
  const usable = isUsableRate(typed);
  rate.v = usable ? typed : DEFAULT_RATES[field.dataset.k].v;
  rate.beyond = usable ? undefined : typed;
  rate.beyondStored = false;
  putOff('rates', saveRates);
  calc({ marks: 'none' });
}

function onRateFocus(event) {
  const k = event.target.dataset.k;
  rateEditor.atFocus[k] = storableRate(k);
}

function buildRates() {
  const box = $('rates');
  box.replaceChildren();
  const { rates } = rateEditor;
  rateEditor.fields = {};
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
    rateEditor.fields[k] = field;
  }
  rememberRatesAtFocus();
}

function resetRates() {
  rateEditor.rates = copyDefaults();
  queued.rates = false;
  removeStored(RATES_KEY);
  sayIfNotSaved('ratesNotSaved', true);
  buildRates();
  calc();
}
