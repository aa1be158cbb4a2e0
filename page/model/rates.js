// The invoice's rates, a fresh live copy of them, and what of a stored object counts as a rate.

const DEFAULT_RATES = {
  elec: { label: 'Electricity', unit: '$/kWh', v: 0.165 },
  elecSvc: { label: 'Service to property — electricity (DMO)', unit: '$/day', v: 0.89 },
  water: { label: 'Water (cold & hot meter)', unit: '$/litre', v: 0.00507 },
  heat: { label: 'Water heating — first tier', unit: '$/litre', v: 0.0122 },
  heatCap: { label: 'Water heating first-tier limit', unit: 'litres/day', v: 125 },
  heatBal: { label: 'Water Heating Balance', unit: '$/litre', v: 0.01006 },
  gasSvc: { label: 'Service to property — gas', unit: '$/day', v: 0.25 },
  cooktop: { label: 'Gas cooktop', unit: '$/day', v: 0.0 },
  svcFee: { label: 'Service fee', unit: '$/day', v: 0.38 },
  gstRate: { label: 'GST rate', unit: 'fraction', v: 0.1 },
};

const copyDefaults = () => {
  const out = {};
  for (const k of Object.keys(DEFAULT_RATES)) out[k] = { ...DEFAULT_RATES[k] };
  return out;
};

// The largest rate, in size, that a bill can use. Dates count at most about 3.7 million days
// (years 1 to 9999), so a rate of 1e9 gives lines below 1e16 dollars and, at a GST rate as
// large, a total below 1e26: far from where a sum overflows to Infinity (about 1.8e308). A
// rate beyond it is no price anyone is charged.
const RATE_LIMIT = 1e9;

const isUsableRate = (v) => typeof v === 'number' && Math.abs(v) <= RATE_LIMIT;

// The live rates from what storage held (any value, or null): only the stored object's own
// members named like a rate, holding a number a bill can use, count. A stored number beyond
// that is kept as `beyond` (with `beyondStored`), for the rate's mark, and the invoice's
// rate is used.
function ratesFrom(stored) {
  const live = copyDefaults();
  if (stored !== null && typeof stored === 'object') {
    for (const k of Object.keys(live)) {
      if (!Object.prototype.hasOwnProperty.call(stored, k)) continue;
      const v = stored[k];
      if (isUsableRate(v)) live[k].v = v;
      else if (typeof v === 'number') Object.assign(live[k], { beyond: v, beyondStored: true });
    }
  }
  return live;
}

// The value a rate's field gives storage: its own while its whole text is read and usable,
// else the value it held when the edit began, so that no prefix of a text being typed
// (the 0 of "0,27", the 1e30 of "1e309") ever replaces the rate.
const storedRateValue = (entry, value, atFocus) =>
  isReadable(entry) && isUsableRate(value) ? value : atFocus;

const isEditedRate = (live, k) => !Object.is(live[k].v, DEFAULT_RATES[k].v);
