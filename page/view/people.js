// The people of the split: a row each with a name, the dates they moved in and out, what
// they count as and the days present in each period; the limit on their number.

function labelled(caption, field) {
  const label = el('label', 'cap', caption);
  field.id = nextId('person-field-');
  label.htmlFor = field.id;
  return label;
}

function numberField(value) {
  const field = el('input');
  field.type = 'number';
  field.min = '0';
  field.step = '1';
  field.value = value;
  return field;
}

function captionedCell(className, caption, field) {
  const cell = el('div', className);
  cell.append(labelled(caption, field), field);
  return cell;
}

function dateCell(caption, value) {
  const field = el('input');
  field.type = 'date';
  field.value = value;
  return captionedCell('moved', caption, field);
}

function countsAsCell(value) {
  const field = el('select');
  for (const n of COUNTS_AS) field.append(new Option(n, n, false, n === value));
  return captionedCell('counts', 'Counts as', field);
}

// The caption of a period's box: with no dates the days are the whole period's.
const followCaption = (person) =>
  person.moveIn === '' && person.moveOut === '' ? 'all' : 'by dates';

// One period's days present: the field and its box, which makes the field follow the stay's
// dates (read-only) as reading mode does for a usage.
function presentCell(period, person) {
  const all = person['all' + period];
  const field = numberField(person['days' + period]);
  field.readOnly = all;
  const box = el('input');
  box.type = 'checkbox';
  box.checked = all;
  const caption = document.createTextNode(followCaption(person));
  const allLabel = el('label', 'all');
  allLabel.append(box, caption);
  const capline = el('div', 'capline');
  capline.append(labelled(period === 'E' ? 'Electricity days' : 'Gas days', field), allLabel);
  const cell = el('div', 'present');
  cell.append(capline, field);
  return { cell, field, box, caption };
}

function personRow(person) {
  const row = el('div', 'person');
  row.setAttribute('role', 'group');
  const name = el('input');
  name.type = 'text';
  name.maxLength = MAX_TEXT;
  name.value = person.name;
  name.className = 'name-field';
  const weight = countsAsCell(person.weight);
  const who = el('div', 'who');
  who.append(captionedCell('pname', 'Name', name), weight);
  const moveIn = dateCell('Moved in', person.moveIn);
  const moveOut = dateCell('Moved out', person.moveOut);
  const stay = el('div', 'days');
  stay.append(moveIn, moveOut);
  const present = { E: presentCell('E', person), G: presentCell('G', person) };
  const remove = el('button', 'b remove', 'Remove');
  remove.type = 'button';
  remove.addEventListener('click', () => removePerson(row));
  row.append(who, stay, present.E.cell, present.G.cell, remove);
  drawn.personRows.set(row, {
    name,
    moveIn: moveIn.lastChild,
    moveOut: moveOut.lastChild,
    weight: weight.lastChild,
    present,
  });
  return row;
}

function personEntry(row) {
  const { name, moveIn, moveOut, weight, present } = drawn.personRows.get(row);
  return {
    name: name.value,
    moveIn: moveIn.value,
    moveOut: moveOut.value,
    weight: weight.value,
    allE: present.E.box.checked,
    daysE: present.E.field.value,
    allG: present.G.box.checked,
    daysG: present.G.field.value,
  };
}

const peopleEntries = () => [...$('people').children].map(personEntry);

const markId = (field) => field.id + '-mark';

// The box under a row's day fields that holds their marks, each in its own field's column;
// made with the first such mark, so that the fields stay level beside a mark.
function dayMarks(row) {
  const parts = drawn.personRows.get(row);
  if (parts.dayMarks === undefined) {
    parts.dayMarks = el('div', 'day-marks');
    parts.present.G.cell.after(parts.dayMarks);
  }
  return parts.dayMarks;
}

// A row's marks: under the move-out date (describing both dates) and under each period's
// typed days.
function drawPersonMarks(row, person, days) {
  const parts = drawn.personRows.get(row);
  const { moveIn, moveOut, present } = parts;
  const typed = {};
  for (const period of ['E', 'G']) {
    const { field, box } = present[period];
    typed[period] = box.checked ? null : entryOf(field);
  }
  const marks = personMarks(person, typed, days);
  // Most edits leave a row's marks as they were: such a row is not touched.
  const key = [marks.moveOut, marks.E, marks.G].join('\n');
  if (parts.drawnMarks === key) return;
  parts.drawnMarks = key;
  drawNote(markId(moveOut), 'mark', marks.moveOut, markUnder(moveOut, [moveIn, moveOut]));
  for (const period of ['E', 'G']) {
    const { field } = present[period];
    drawNote(markId(field), 'mark of-' + period, marks[period], () => ({
      place: (note) => dayMarks(row).append(note),
      fields: [field],
      invalid: true,
    }));
  }
  const none = marks.E === '' && marks.G === '';
  if (parts.dayMarks !== undefined && parts.dayMarks.hidden !== none) parts.dayMarks.hidden = none;
}

// The add button stops at the limit, described by the line that says why.
function drawPeopleLimit(count) {
  const add = $('addPerson');
  const full = count >= MAX_PEOPLE;
  if (add.disabled !== full) {
    add.disabled = full;
    setDescribed(add, 'peopleLimit', full);
  }
  showText($('peopleLimit'), peopleLimitText(count, stored.peopleLeftOut));
}

// What the rows' entries were worked out for: the periods' bounds and lengths.
const syncedFor = (days, periods) =>
  [periods.E?.start, periods.E?.end, periods.G?.start, periods.G?.end, days.dE, days.dG].join();

// Labels each row by its place, keeps each followed field at the days of the stay and
// draws the rows' marks and the limit; gives each row's entry as it now stands. A row is
// worked out again only when it was edited (forgetRow) or the periods changed: one key
// leaves the other rows as they were, and a key outside the split all of them.
function syncPeople(days, periods) {
  const key = syncedFor(days, periods);
  if (drawn.people?.key === key) return drawn.people.entries;
  const entries = [];
  let allSynced = true;
  for (const row of $('people').children) {
    const parts = drawn.personRows.get(row);
    const place = entries.length + 1;
    if (parts.place !== place) {
      parts.place = place;
      row.setAttribute('aria-label', `Person ${place}`);
    }
    if (parts.synced !== key) syncRow(row, parts, days, periods, key);
    allSynced &&= parts.synced === key;
    entries.push(parts.entry);
  }
  drawPeopleLimit(entries.length);
  drawn.people = allSynced ? { key, entries } : null;
  return entries;
}

function syncRow(row, parts, days, periods, key) {
  const person = personEntry(row);
  const followed = followCaption(person);
  for (const period of ['E', 'G']) {
    const { field, caption } = parts.present[period];
    const stay = String(stayDays(person, periods[period]));
    if (field.readOnly && field.value !== stay) {
      field.value = stay;
      person['days' + period] = stay;
    }
    showText(caption, followed);
  }
  drawPersonMarks(row, person, days);
  // What the row's field kept of a key still being settled may yet change its marks.
  const settled = typing.insert === null || !row.contains(typing.insert.field);
  parts.synced = settled ? key : null;
  parts.entry = person;
}

const isNameField = (node) => node.classList.contains('name-field');

// Any edit in a row, from its first "beforeinput", has the row worked out again; but for its
// name, which renameShare follows.
function forgetRow(event) {
  const row = event.target.closest('.person');
  if (row === null || isNameField(event.target)) return;
  drawn.personRows.get(row).synced = null;
  drawn.people = null;
}

// A name changes nothing on the card but its own share's name: that and the row's entry are
// renamed where they are, and the bill is not worked out again.
function renameShare(row) {
  const parts = drawn.personRows.get(row);
  const name = parts.name.value;
  if (parts.entry !== undefined) parts.entry.name = name;
  const { shares } = drawn.card.extra.outcome;
  if (shares === undefined) return;
  const i = parts.place - 1;
  shares[i] = { ...shares[i], name: shareName(name, i) };
  fillShareRow(drawn.shares[i], shares[i]);
}

// After a row is added or removed, or the rows replaced: how many stored people the list
// left out, and the list to be worked out again.
function listChanged(leftOut = 0) {
  stored.peopleLeftOut = leftOut;
  drawn.people = null;
}

// Puts in the people of a restore or its undo, with the number of stored people it left out.
function setPeople(people, leftOut = 0) {
  $('people').replaceChildren(...people.map(personRow));
  listChanged(leftOut);
  if (leftOut > 0) $('people').closest('details').open = true;
}

function addPerson() {
  const row = personRow(NEW_PERSON);
  $('people').append(row);
  listChanged();
  calc();
  row.querySelector('.name-field').focus();
}

function removePerson(row) {
  const next = row.nextElementSibling ?? row.previousElementSibling;
  row.remove();
  listChanged();
  calc();
  (next?.querySelector('.remove') ?? $('addPerson')).focus();
}

function onPeopleInput(event) {
  const field = event.target;
  if (isNameField(field)) {
    renameShare(field.closest('.person'));
    edited();
    return;
  }
  if (field.type === 'checkbox')
    field.closest('.present').querySelector('input[type="number"]').readOnly = field.checked;
  splitEdited();
}

function watchPeople() {
  const people = $('people');
  for (const type of ['beforeinput', 'input', 'change'])
    people.addEventListener(type, forgetRow, true);
  people.addEventListener('input', onPeopleInput);
  people.addEventListener('change', onPeopleInput);
}
