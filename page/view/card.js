// The summary card: the bill worked out from the fields and drawn, the check and the split
// on it, the total announced once the edits pause, and the breakdown of what it shows.

// toggle with a force touches the class only when it changes.
function drawBadge(badge, count) {
  showText(badge, count.badge);
  badge.classList.toggle('bad', count.bad);
}

// The days from one date text to another, drawn in the badge.
function daysBetween(startText, endText, badge) {
  const count = dayCount(startText, endText);
  drawBadge(badge, count);
  return count.days;
}

// A line's detail is drawn in two parts, its closing parenthesis (the first tier's limit)
// kept on one line on screen; its text is the detail's.
const detailParts = (detail) => {
  const at = detail.indexOf('  (');
  return at === -1 ? [detail, ''] : [detail.slice(0, at + 2), detail.slice(at + 2)];
};

function lineRow(line) {
  const name = el('td');
  name.append(line.n);
  if (!line.g) name.append(' ', el('span', 'gstfree', 'GST-free'));
  const [main, kept] = detailParts(line.d);
  const detail = el('div', 'sub');
  detail.append(document.createTextNode(main), el('span', 'keep', kept));
  name.append(detail);
  const tr = el('tr');
  tr.append(name, el('td', 'num', money(line.a)));
  return tr;
}

// Later draws write only what changed in the rows the first one built, since each row's
// last line.
function drawLines(lines) {
  if (drawn.lines.length !== lines.length) {
    const rows = lines.map(lineRow);
    $('lines').replaceChildren(...rows);
    drawn.lines = rows.map((tr) => {
      const detail = tr.cells[0].lastChild;
      return {
        name: tr.cells[0].firstChild,
        main: detail.firstChild,
        kept: detail.lastChild,
        amount: tr.cells[1],
        line: null,
      };
    });
  }
  lines.forEach((line, i) => {
    const row = drawn.lines[i];
    const last = row.line;
    row.line = line;
    if (last?.n !== line.n) showText(row.name, line.n);
    if (last?.d !== line.d) {
      const [main, kept] = detailParts(line.d);
      showText(row.main, main);
      showText(row.kept, kept);
    }
    if (last?.a !== line.a) showText(row.amount, money(line.a));
  });
}

function drawBill(result) {
  drawLines(result.lines);
  showText($('sub'), money(result.subtotal));
  showText($('gst'), money(result.gst));
  showText($('total'), money(result.total));
  showText($('total2'), money(result.total));
  const days = Math.max(result.dE, result.dG);
  showText(
    $('perday'),
    days === 0 ? '' : `≈ ${money(result.total / days)} per day over ${days} days`,
  );
}

// A share's row, its texts written by drawShares.
function shareRow() {
  const name = el('td');
  const person = document.createTextNode('');
  const present = el('div', 'sub');
  name.append(person, present);
  const amount = el('td', 'num');
  const tr = el('tr');
  tr.append(name, amount);
  return { tr, person, present, amount, share: null };
}

// Only the texts that changed are written into the rows kept from the last draw.
function drawShares(shares) {
  const rows = drawn.shares;
  while (rows.length > shares.length) rows.pop().tr.remove();
  while (rows.length < shares.length) {
    const row = shareRow();
    $('shareLines').append(row.tr);
    rows.push(row);
  }
  shares.forEach((share, i) => fillShareRow(rows[i], share));
}

// A row's texts are made again only from what changed in its share since the last draw.
function fillShareRow(row, share) {
  const last = row.share;
  row.share = share;
  if (last?.name !== share.name) showText(row.person, share.name);
  if (last?.E !== share.E || last.G !== share.G || last.weight !== share.weight)
    showText(row.present, presentText(share));
  if (last?.a !== share.a) showText(row.amount, money(share.a));
}

// Draws the shares, or the reason there are none.
function drawSplit(outcome) {
  showText($('splitWhy'), outcome.why ?? '');
  const box = $('splitOut');
  if (box.hidden !== !outcome.shares) box.hidden = !outcome.shares;
  if (outcome.shares) drawShares(outcome.shares);
}

// Draws the check and the split on the card; gives both for the breakdown.
function drawCheckAndSplit(result, dates) {
  const check = billCheck($('billed').value, result.total);
  showText($('checkOut'), check === null ? '' : check.card);
  const periods = billPeriods(result, dates);
  const people = syncPeople(result, periods);
  const outcome = splitBill(result, people, periods);
  drawSplit(outcome);
  return { check, outcome };
}

function breakdownNow() {
  const { result, dates, extra } = drawn.card;
  return breakdownText(result, dates) + extraText(extra);
}

// Re-derives the bill from the fields and draws it; calc() also announces the new total
// once the edits pause. The fields' marks follow the fields alone: `marks` says whose an
// edit can change ('all', a meter's key, or 'none' for a rate).
function redraw({ marks = 'all' } = {}) {
  syncReadings('elec');
  syncReadings('cw');
  syncReadings('hw');
  const dates = {
    startE: $('startE').value,
    endE: $('endE').value,
    startG: $('startG').value,
    endG: $('endG').value,
  };
  const days = {
    dE: daysBetween(dates.startE, dates.endE, $('daysEOut')),
    dG: daysBetween(dates.startG, dates.endG, $('daysGOut')),
  };
  const usages = { kwh: num('elec'), cw: num('cw'), hw: num('hw') };
  const result = bill(usages, days, rateValue);
  drawBill(result);
  drawn.card = { result, dates, usages, extra: drawCheckAndSplit(result, dates) };
  drawChecks(result, dates, marks);
  drawComparison(shownInBook(drawn.card));
  queueChart();
}

function calc(edit) {
  redraw(edit);
  announceTotal();
  edited();
}

// An edit in a meter's box changes that meter's marks alone.
function onFieldEdit(event) {
  const meter = event.target.closest('.meter');
  calc({ marks: meter === null ? 'all' : meter.id.slice('m-'.length) });
}

// An edit in the split changes the split alone: the bill, its marks and what it is compared
// with stay as they were drawn.
function splitEdited() {
  const { result, dates } = drawn.card;
  drawn.card.extra = drawCheckAndSplit(result, dates);
  edited();
}

// What follows any edit besides the draw: the entries are stored, and an offered undo or
// what Keep said no longer holds.
function edited() {
  entriesEdited();
  bookEdited();
}

// The total is announced once the edits pause, not on every keystroke. An edit only moves
// the moment due; the one pending timer waits on until that moment has come.
const ANNOUNCE_DELAY_MS = 700;

function announceNow() {
  showText($('totalStatus'), 'Estimated total (inc. GST) ' + $('total').textContent);
}

function announceWhenDue() {
  const wait = queued.announceDue - performance.now();
  if (wait > 0) {
    setTimeout(announceWhenDue, wait);
    return;
  }
  queued.announce = false;
  announceNow();
}

function announceTotal() {
  queued.announceDue = performance.now() + ANNOUNCE_DELAY_MS;
  if (queued.announce) return;
  queued.announce = true;
  setTimeout(announceWhenDue, ANNOUNCE_DELAY_MS);
}

// The printout says the day it was printed, as the invoice writes dates.
function showPrintDate() {
  showText($('printedOn'), 'Printed ' + dayText(new Date()));
}
