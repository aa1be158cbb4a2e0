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
