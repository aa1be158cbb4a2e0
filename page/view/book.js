// Past bills: Keep this bill, the list of kept bills with Open and Delete and their undo,
// and the card's per-day comparison with them.

// The kept bills, read from storage by the first that needs them.
const bookNow = () => (stored.bills ??= readStoredBook());

// Whether storage took the bills; an empty book is stored as none at all.
function storeBook(bills) {
  if (bills.length > 0) return writeStored(BOOK_KEY, JSON.stringify(bills.map(storedBill)));
  removeStored(BOOK_KEY);
  return true;
}

function sayKept(text) {
  showText($('keepStatus'), text);
}

// Keeps a bill; says what came of it when `say` is set. Whether it was kept.
function keepBill(kept, say) {
  const { book: next, replaced } = keepInBook(bookNow(), kept);
  if (!storeBook(next)) {
    if (say) sayKept(`This bill was not kept: ${refusal('storage refused to hold it')}.`);
    return false;
  }
  stored.bills = next;
  bookChanged();
  if (say)
    sayKept(replaced ? 'Bill kept, in place of the one kept for these periods.' : 'Bill kept.');
  return true;
}

function keepShownBill() {
  const entries = { replaced: {}, ...currentEntries() };
  if (!keepable(entries)) {
    sayKept("Type the electricity period's dates to keep this bill.");
    return;
  }
  keepBill(bookBill(entries, rateValuesOf(rateEditor.rates), $('billed').value), true);
}

// Before the next period starts from the last entries, their bill is kept unless a bill of
// those periods already is; the billed total goes with it: the card's while the card shows
// those periods, else the one stored with them. Whether nothing was lost.
function keepBeforeNextPeriod(last) {
  const entries = { replaced: {}, ...last };
  const key = periodsKey(entries.fields);
  if (!keepable(entries) || bookNow().some((b) => b.key === key)) return true;
  const billed = periodsKey(currentEntries().fields) === key ? $('billed').value : last.billed;
  return keepBill(bookBill(entries, rateValuesOf(rateEditor.rates), billed), false);
}

// The bill on screen as the book compares and charts it, from what the card drew.
function shownInBook({ result, dates, usages }) {
  return {
    key: periodsKey(dates),
    start: dayValue(dates.startE),
    perDayCents: centsPerDay(result),
    usages,
    result,
    dates,
  };
}

// The card's comparison with the kept bills.
function drawComparison(shown) {
  const { bills } = stored;
  const lines = bills === null || bills.length === 0 ? [] : comparisonLines(bills, shown);
  const box = $('compareOut');
  // A line each; a keystroke mostly changes their texts, written into the lines there are.
  if (box.children.length !== lines.length) box.replaceChildren(...lines.map(() => el('div')));
  lines.forEach((line, i) => showText(box.children[i], line));
}

// After an edit, what Keep said no longer holds.
function bookEdited() {
  sayKept('');
}

function openBill(b, button) {
  if (undo.offer?.button === button) {
    takeUndo();
    return;
  }
  const before = entriesBeforeAction();
  applyBookEntries(b.entries, b.billed);
  offerUndo({
    button,
    putBack: () => putBackEntriesBefore(before),
    end: () => (button.textContent = 'Open'),
    book: true,
  });
  button.textContent = 'Undo open';
}

function applyBookEntries(entries, billed) {
  applyEntries({ replaced: {}, ...entries, billed });
}

// Deleting leaves the row's place with an undo button in it, focused where Delete was.
function deleteBill(b, row) {
  const next = stored.bills.filter((x) => x !== b);
  if (!storeBook(next)) {
    sayKept(`The bill was not deleted: ${refusal('storage refused the change')}.`);
    return;
  }
  stored.bills = next;
  const undoButton = el('button', 'b', 'Undo delete');
  undoButton.type = 'button';
  const gone = el('li', 'kept gone');
  gone.append(el('span', '', `Deleted: ${periodText(b)}`), undoButton);
  row.replaceWith(gone);
  undoButton.focus();
  // The section stays while its last bill can be brought back, so that the undo stays in view.
  const end = () => {
    gone.remove();
    if (bookNow().length === 0) $('book').hidden = true;
  };
  offerUndo({ button: undoButton, putBack: () => keepBill(b, false), end, book: true });
  undoButton.addEventListener('click', () => {
    if (undo.offer?.button === undoButton) takeUndo();
  });
  bookChanged(false);
}

const periodText = (b) => `${b.entries.fields.startE} to ${b.entries.fields.endE}`;

function billedText(b) {
  if (b.check === null) return '';
  const billed = Math.round(toNumber(b.billed) * 100);
  const diff = billed - Math.round(b.result.total * 100);
  if (!Number.isSafeInteger(diff)) return '';
  const way = diff === 0 ? 'as estimated' : `${diff > 0 ? '+' : '-'}${money(Math.abs(diff) / 100)}`;
  return `billed ${money(billed / 100)} (${way})`;
}

// A kept bill opened: its nine lines and totals as the card drew them, at its own rates,
// and its check and split.
function billDetail(b) {
  const box = el('div', 'kdetail');
  const lines = el('table', 'charges');
  const body = el('tbody');
  body.append(...b.result.lines.map(lineRow));
  lines.append(body);
  const totals = el('table', 'totals');
  const rows = [
    ['Subtotal (ex GST)', money(b.result.subtotal)],
    [`GST ${percent(b.rates.gstRate)}%`, money(b.result.gst)],
    ['Total', money(b.result.total)],
  ].map(([name, amount]) => {
    const tr = el('tr');
    tr.append(el('td', '', name), el('td', 'num', amount));
    return tr;
  });
  rows[1].firstChild.append(' ', el('span', 'gstfree', '(water is GST-free)'));
  rows[2].className = 'grand';
  const tbody = el('tbody');
  tbody.append(...rows);
  totals.append(tbody);
  box.append(lines, totals);
  if (b.check !== null) box.append(el('p', 'check', b.check.card));
  if (b.outcome.shares) {
    const shares = el('table', 'shares');
    const sbody = el('tbody');
    for (const share of b.outcome.shares) {
      const row = shareRow();
      fillShareRow(row, share);
      sbody.append(row.tr);
    }
    shares.append(sbody);
    box.append(el('div', 'shares-head', 'Split by days present'), shares);
  }
  return box;
}

function billRow(b) {
  const row = el('li', 'kept');
  const show = el('button', 'kshow', periodText(b));
  show.type = 'button';
  show.setAttribute('aria-expanded', 'false');
  const detailId = nextId('kept-');
  show.setAttribute('aria-controls', detailId);
  const figures = el('span', 'kfig');
  const days = b.result.dE === 1 ? '1 day' : `${b.result.dE} days`;
  const perDayText = b.perDayCents === null ? '' : `, ${money(b.perDayCents / 100)} a day`;
  const billed = billedText(b);
  figures.append(
    `${days}: estimate ${money(b.result.total)}${billed === '' ? '' : ', ' + billed}${perDayText}`,
  );
  const open = el('button', 'b', 'Open');
  open.type = 'button';
  open.addEventListener('click', () => openBill(b, open));
  const remove = el('button', 'b', 'Delete');
  remove.type = 'button';
  remove.addEventListener('click', () => deleteBill(b, row));
  const head = el('div', 'krow');
  head.append(show, figures, open, remove);
  const place = el('div');
  place.id = detailId;
  place.hidden = true;
  show.addEventListener('click', () => {
    const opening = place.hidden;
    if (opening && place.firstChild === null) place.append(billDetail(b));
    place.hidden = !opening;
    show.setAttribute('aria-expanded', String(opening));
  });
  row.append(head, place);
  return row;
}

function drawBook() {
  drawn.billsStale = false;
  $('bills').replaceChildren(...bookNow().map(billRow));
  drawChartNow();
}

// The section shows once a bill is kept, and while an undo of Past bills is on offer; the
// list is drawn again when it changes and is in view, or else when the section next opens.
function bookChanged(redrawList = true) {
  $('book').hidden = bookNow().length === 0 && !undo.offer?.book;
  placeBackupActions();
  drawn.billsStale = true;
  if (redrawList && $('book').open) drawBook();
  else if ($('book').open) drawChartNow();
  redraw();
}

function drawChartNow() {
  drawChart(bookNow(), shownInBook(drawn.card));
}

// The chart follows the bill on screen in a task of its own after the edit, once for edits
// that come together, and only while the section is open.
function queueChart() {
  if ($('book').open) putOff('chart', drawChartNow);
}

function onBookToggle() {
  if (!$('book').open) return;
  if (drawn.billsStale) drawBook();
  else drawChartNow();
}

// Past bills and the comparison come in the task after the first frame.
function showStoredBook() {
  if (bookNow().length > 0) bookChanged();
}

function setUpBook() {
  $('keepBill').addEventListener('click', keepShownBill);
  $('book').addEventListener('toggle', onBookToggle);
  placeBackupActions();
  requestAnimationFrame(() => setTimeout(showStoredBook, 0));
}
