// The people of the split: a row each with a name and the days present in each period.

let personFields = 0; // numbers the ids that bind the people's captions to their fields

function labelled(caption, field) {
  const label = el('label', 'cap', caption);
  field.id = 'person-field-' + ++personFields;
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

// One period's days present: the field and its "all" box, which makes the field follow
// the whole period (read-only) as reading mode does for a usage.
function presentCell(period, all, days) {
  const field = numberField(days);
  field.dataset.period = period;
  field.readOnly = all;
  const box = el('input');
  box.type = 'checkbox';
  box.checked = all;
  box.dataset.period = period;
  const allLabel = el('label', 'all');
  allLabel.append(box, 'all');
  const capline = el('div', 'capline');
  capline.append(labelled(period === 'E' ? 'Electricity days' : 'Gas days', field), allLabel);
  const cell = el('div', 'present');
  cell.append(capline, field);
  return cell;
}

function personRow(person) {
  const row = el('div', 'person');
  row.setAttribute('role', 'group');
  const name = el('input');
  name.type = 'text';
  name.maxLength = MAX_TEXT;
  name.value = person.name;
  name.className = 'name-field';
  const nameCell = el('div', 'pname');
  nameCell.append(labelled('Name', name), name);
  const remove = el('button', 'b remove', 'Remove');
  remove.type = 'button';
  remove.addEventListener('click', () => removePerson(row));
  row.append(
    nameCell,
    presentCell('E', person.allE, person.daysE),
    presentCell('G', person.allG, person.daysG),
    remove,
  );
  return row;
}

function personEntry(row) {
  const [allE, allG] = row.querySelectorAll('input[type="checkbox"]');
  const [daysE, daysG] = row.querySelectorAll('input[type="number"]');
  return {
    name: row.querySelector('.name-field').value,
    allE: allE.checked,
    daysE: daysE.value,
    allG: allG.checked,
    daysG: daysG.value,
  };
}

const peopleEntries = () => [...$('people').children].map(personEntry);

// Labels each row by its place and keeps each "all" field at its period's length.
function syncPeople(days) {
  [...$('people').children].forEach((row, i) => {
    const label = `Person ${i + 1}`;
    if (row.getAttribute('aria-label') !== label) row.setAttribute('aria-label', label);
    for (const field of row.querySelectorAll('input[type="number"]')) {
      const whole = String(days['d' + field.dataset.period]);
      if (field.readOnly && field.value !== whole) field.value = whole;
    }
  });
}

function addPerson() {
  const row = personRow(NEW_PERSON);
  $('people').append(row);
  calc();
  row.querySelector('.name-field').focus();
}

function removePerson(row) {
  const next = row.nextElementSibling ?? row.previousElementSibling;
  row.remove();
  calc();
  (next?.querySelector('.remove') ?? $('addPerson')).focus();
}

function onPeopleInput(event) {
  const box = event.target;
  if (box.type === 'checkbox')
    box.closest('.present').querySelector('input[type="number"]').readOnly = box.checked;
  calc();
}
