// The entries kept between visits: which fields they hold, rebuilding them from stored data
// of any shape, and the entries of the next period.

const METER_KEYS = ['elec', 'cw', 'hw'];
const USAGE_FIELDS = [
  'elec',
  'cw',
  'hw',
  'elec-prev',
  'elec-cur',
  'cw-prev',
  'cw-cur',
  'hw-prev',
  'hw-cur',
];
const ENTRY_FIELDS = ['startE', 'endE', 'startG', 'endG', ...USAGE_FIELDS];
// The most people a bill is shared by: the add button stops there, and a restore says
// how many of a longer stored list it left out.
const MAX_PEOPLE = 12;
const MAX_TEXT = 64;
const NEW_PERSON = {
  name: '',
  moveIn: '',
  moveOut: '',
  weight: '1',
  allE: true,
  daysE: '',
  allG: true,
  daysG: '',
};

const isRecord = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const ownValue = (record, key) =>
  isRecord(record) && Object.prototype.hasOwnProperty.call(record, key) ? record[key] : undefined;
const shortText = (v) => (typeof v === 'string' && v.length <= MAX_TEXT ? v : '');

// Stored entries are rebuilt member by member from what is known, so that wrong types,
// odd members or huge arrays come to nothing worse than empty fields. A date or number
// field drops any text it cannot hold. Null when there are no entries at all.
function cleanEntries(raw) {
  const stored = ownValue(raw, 'fields');
  if (!isRecord(stored)) return null;
  const fields = {};
  for (const id of ENTRY_FIELDS) fields[id] = shortText(ownValue(stored, id));
  const reading = {};
  for (const key of METER_KEYS) reading[key] = ownValue(ownValue(raw, 'reading'), key) === true;
  const storedPeople = ownValue(raw, 'people');
  const people = Array.isArray(storedPeople) ? storedPeople.filter(isRecord) : [];
  return {
    fields,
    reading,
    people: people.slice(0, MAX_PEOPLE).map(cleanPerson),
    peopleLeftOut: Math.max(0, people.length - MAX_PEOPLE),
  };
}

const cleanPerson = (p) => ({
  name: shortText(ownValue(p, 'name')),
  moveIn: shortText(ownValue(p, 'moveIn')),
  moveOut: shortText(ownValue(p, 'moveOut')),
  weight: String(countsAs(ownValue(p, 'weight'))),
  allE: ownValue(p, 'allE') !== false,
  daysE: shortText(ownValue(p, 'daysE')),
  allG: ownValue(p, 'allG') !== false,
  daysG: shortText(ownValue(p, 'daysG')),
});

// A period counts the days from its start date to its end date, so the next period starts
// on the day the last one ended: back to back, the two counts add up to the days from the
// first start to the last end, no day counted twice and none dropped. Its end is put the
// same number of days later, to be corrected once the real end is known.
function nextDates(start, end) {
  const from = dayValue(start);
  const to = dayValue(end);
  if (Number.isNaN(to)) return ['', ''];
  return [end, Number.isNaN(from) || to < from ? '' : dateText(to + (to - from))];
}

// A meter's last known reading: the current one, or when that is empty the new meter's
// first (where it was replaced) or else the previous one, so that starting the next
// period twice in a row still carries it.
function lastReading(last, key) {
  const current = last.fields[key + '-cur'];
  if (current !== '') return current;
  return last.replaced?.[key]?.first || last.fields[key + '-prev'];
}

// The next period's entries; its billed total is not known yet.
function nextPeriodEntries(last) {
  const fields = { ...last.fields };
  [fields.startE, fields.endE] = nextDates(last.fields.startE, last.fields.endE);
  [fields.startG, fields.endG] = nextDates(last.fields.startG, last.fields.endG);
  for (const key of METER_KEYS) {
    if (last.reading[key]) {
      fields[key + '-prev'] = lastReading(last, key);
      fields[key + '-cur'] = '';
    }
    fields[key] = '';
  }
  // Who they are, when they moved and what they count as carry over; their days follow
  // the new period's dates again.
  const people = last.people.map((p) => ({
    ...NEW_PERSON,
    name: p.name,
    moveIn: p.moveIn,
    moveOut: p.moveOut,
    weight: p.weight,
  }));
  return {
    fields,
    reading: last.reading,
    people,
    peopleLeftOut: last.peopleLeftOut,
    billed: '',
  };
}
