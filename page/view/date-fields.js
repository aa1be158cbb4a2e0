// Dates typed as they are written: a click on a date field's text types into the part
// under the pointer, and digits move on from a part once it is done, as in Chromium.

// A date field's parts in the order the engine shows them, which follows the user's
// language, and for each its digits and greatest value. A part is done once it has its
// digits or a further digit could only pass its greatest value.
const DATE_PARTS = { month: [2, 12], day: [2, 31], year: [4, 9999] };
const DATE_SEPARATORS = new Set(['/', '-', '.', ',', ';']);

function datePartOrder() {
  try {
    const format = new Intl.DateTimeFormat(navigator.language, {
      year: 'numeric',
      month: '2-digit',
      day: '2-digit',
    });
    const order = format
      .formatToParts(0)
      .map((part) => part.type)
      .filter((type) => type in DATE_PARTS);
    if (order.length === 3) return order;
  } catch {
    // A language Intl cannot read ("C" under the C locale): the engine shows month first.
  }
  return ['month', 'day', 'year'];
}

// Which part of a date field's text (MM/DD/YYYY or its locale's order, one character
// each in the field's fixed-width font) is at `x` from the field's left edge; null right
// of the text, where the engine keeps its calendar.
function datePartAt(field, x) {
  const style = getComputedStyle(field);
  const measure = (typing.measure ??= document.createElement('canvas').getContext('2d'));
  measure.font = `${style.fontWeight} ${style.fontSize} ${style.fontFamily}`;
  const index = Math.floor(
    (x - field.clientLeft - parseFloat(style.paddingLeft)) / measure.measureText('0').width,
  );
  let end = 0;
  for (const [at, name] of datePartOrder().entries()) {
    end += DATE_PARTS[name][0] + 1;
    if (index < end) return at;
  }
  return null;
}

const isDateField = (node) => node instanceof HTMLInputElement && node.type === 'date';

// The typing in a date field is followed from its focus on: the part the next digit goes to
// and the digits typed into it. WebKitGTK never moves on after a part's last digit (it
// starts the part again), so once a part is done by its digits the page places the
// following digits itself, as Chromium does, until another key moves within the field.
function startDateRun(event) {
  const field = event.target;
  // WebKitGTK moves the focus within the field when the page writes its value.
  if (!isDateField(field) || typing.dateRun?.writing) return;
  const [year, month, day] = field.value.split('-').map(Number);
  const part = typing.pointerPart ?? (typing.tabbedBack ? null : 0);
  typing.dateRun = {
    field,
    order: datePartOrder(),
    part,
    digits: '',
    own: false,
    date: { year, month, day },
  };
  typing.pointerPart = null;
}

// A click on the text goes to the part under the pointer and types there; only a click
// right of the text opens the engine's calendar (WebKitGTK opens it on any click, and its
// calendar then takes the keys).
function onDatePointer(event) {
  const field = event.target;
  if (!isDateField(field)) return;
  const part = datePartAt(field, event.clientX - field.getBoundingClientRect().left);
  if (event.type === 'mousedown') {
    typing.pointerPart = part;
    if (typing.dateRun?.field === field)
      typing.dateRun = { ...typing.dateRun, part, digits: '', own: false };
  } else if (part !== null) event.preventDefault();
}

function onDateKey(event) {
  if (event.key === 'Tab') typing.tabbedBack = event.shiftKey;
  const run = typing.dateRun;
  if (run === null || run.field !== event.target || run.part === null) return;
  if (event.ctrlKey || event.altKey || event.metaKey) return;
  if (/^[0-9]$/.test(event.key)) typeDateDigit(run, event);
  else if (DATE_SEPARATORS.has(event.key)) {
    // A separator right after a part was done by its digits stays in the next part.
    if (run.own) event.preventDefault();
    if (run.digits !== '') run.part = Math.min(run.part + 1, 2);
    run.digits = '';
  } else if (event.key !== 'Shift') run.part = null; // the engine's own keys: follow no more
  run.swallow = event.defaultPrevented;
}

// The engine types a date part on "keypress", which follows a refused "keydown" in
// WebKitGTK all the same.
function onDateKeypress(event) {
  if (typing.dateRun?.swallow && typing.dateRun.field === event.target) event.preventDefault();
}

function typeDateDigit(run, event) {
  const name = run.order[run.part];
  const [width, greatest] = DATE_PARTS[name];
  const digits =
    (run.digits.length >= width ? run.digits.slice(1 - width) : run.digits) + event.key;
  const done = digits.length >= width || Number(digits) * 10 > greatest;
  const value = Math.min(Number(digits), greatest);
  if (run.own) {
    event.preventDefault();
    if (value > 0) writeDate(run, name, value);
  } else if (value > 0) {
    // Kept for the parts the page writes later: an empty field gives no date to read back
    // until all three parts are in.
    run.date = { ...run.date, [name]: value };
  }
  if (done && run.part < 2) {
    run.part += 1;
    run.digits = '';
    run.own = true;
  } else run.digits = digits;
}

// The other parts are read from the field, which may have taken digits of its own.
function writeDate(run, name, value) {
  const [year, month, day] = run.field.value.split('-').map(Number);
  if (year > 0) run.date = { year, month, day };
  const date = { ...run.date, [name]: value };
  run.date = date;
  if (!(date.year > 0 && date.month > 0 && date.day > 0)) return;
  const pad = (n, width) => String(n).padStart(width, '0');
  run.writing = true;
  run.field.value = `${pad(date.year, 4)}-${pad(date.month, 2)}-${pad(date.day, 2)}`;
  run.writing = false;
  run.field.dispatchEvent(new Event('input', { bubbles: true }));
}

// Chromium's date fields already do both (WebView2 is Chromium); its calendar opens
// from its own button.
function watchDateFields() {
  if (navigator.userAgent.includes('Chrome/')) return;
  document.addEventListener('focusin', startDateRun);
  document.addEventListener('mousedown', onDatePointer, true);
  document.addEventListener('click', onDatePointer, true);
  document.addEventListener('keydown', onDateKey, true);
  document.addEventListener('keypress', onDateKeypress, true);
}
