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

// The live rates from what storage held (any value, or null): only the stored object's own
// members named like a rate, holding a finite number, count.
function ratesFrom(stored) {
  const live = copyDefaults();
  if (stored !== null && typeof stored === 'object') {
    for (const k of Object.keys(live)) {
      if (!Object.prototype.hasOwnProperty.call(stored, k)) continue;
      const v = stored[k];
      if (typeof v === 'number' && Number.isFinite(v)) live[k].v = v;
    }
  }
  return live;
}

const isEditedRate = (live, k) => !Object.is(live[k].v, DEFAULT_RATES[k].v);
