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
const MAX_PEOPLE = 12;
const MAX_TEXT = 64;
const NEW_PERSON = { name: '', allE: true, daysE: '', allG: true, daysG: '' };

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
  const people = ownValue(raw, 'people');
  return {
    fields,
    reading,
    people: Array.isArray(people)
      ? people.slice(0, MAX_PEOPLE).filter(isRecord).map(cleanPerson)
      : [],
  };
}

const cleanPerson = (p) => ({
  name: shortText(ownValue(p, 'name')),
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

function nextPeriodEntries(last) {
  const fields = { ...last.fields };
  [fields.startE, fields.endE] = nextDates(last.fields.startE, last.fields.endE);
  [fields.startG, fields.endG] = nextDates(last.fields.startG, last.fields.endG);
  for (const key of METER_KEYS) {
    if (last.reading[key]) {
      fields[key + '-prev'] = last.fields[key + '-cur'];
      fields[key + '-cur'] = '';
    }
    fields[key] = '';
  }
  const people = last.people.map((p) => ({ ...NEW_PERSON, name: p.name }));
  return { fields, reading: last.reading, people };
}
