// The nine charge amounts of the page as shipped (its own dates and usages, invoice rates),
// shared by the model tests and the page tests without loading a browser.
export const SHIPPED_AMOUNTS = [
  '$33.50',
  '$29.37',
  '$18.51',
  '$0.00',
  '$0.00',
  '$0.00',
  '$8.00',
  '$0.00',
  '$12.54',
];

// The breakdown text of the page as shipped.
export const SHIPPED_TEXT = [
  'Electricity/service period: 2026-09-25 to 2026-10-28 (33 days)',
  'Gas/hot water period: 2026-09-24 to 2026-10-26 (32 days)',
  '',
  'Electricity: $33.50  (203 kWh × $0.165)',
  'Service to property — electricity: $29.37  (33 days × $0.89)',
  'Cold water: $18.51  (3650 L × $0.00507)',
  'Hot water (water): $0.00  (0 L × $0.00507)',
  'Water heating — first 125 L/day: $0.00  (0 L × $0.0122  (limit 125 × 32 days = 4000 L))',
  'Water heating — balance: $0.00  (0 L × $0.01006)',
  'Service to property — gas: $8.00  (32 days × $0.25)',
  'Gas cooktop: $0.00  (32 days × $0)',
  'Service fee: $12.54  (33 days × $0.38)',
  'Subtotal (ex GST): $101.92',
  'GST: $8.34',
  'TOTAL: $110.26',
].join('\n');
