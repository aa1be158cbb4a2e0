// The usage card's controls: meter readings, a meter replaced, Clear usage, and Copy
// breakdown.

const isReplaced = (key) => $('m-' + key).classList.contains('replaced');
const swapOf = (key) => ({ last: $(key + '-last').value, first: $(key + '-first').value });

// The old meter's last and the new meter's first reading of each replaced meter in reading
// mode.
function currentReplaced() {
  const replaced = {};
  for (const key of METER_KEYS) {
    if (!isReplaced(key) || !$('m-' + key).classList.contains('reading-mode')) continue;
    replaced[key] = swapOf(key);
  }
  return replaced;
}

function syncReadings(key) {
  if (!$('m-' + key).classList.contains('reading-mode')) return;
  const fields = { [key + '-prev']: $(key + '-prev').value, [key + '-cur']: $(key + '-cur').value };
  const replaced = isReplaced(key) ? { [key]: swapOf(key) } : {};
  $(key).value = String(meterUsage(fields, { [key]: true }, replaced, key));
}

function swapField(key, part, caption) {
  const field = el('input');
  field.type = 'number';
  field.id = `${key}-${part}`;
  field.addEventListener('input', onFieldEdit);
  field.addEventListener('change', onFieldEdit);
  const label = el('label', 'cap', caption);
  label.htmlFor = field.id;
  const cell = el('div');
  cell.append(label, field);
  return cell;
}

// The two readings of a meter replaced are made the first time they are needed.
function swapRow(key) {
  let row = $(key + '-swap');
  if (row !== null) return row;
  row = el('div', 'row swap-readings');
  row.id = key + '-swap';
  row.append(
    swapField(key, 'last', "Old meter's last reading"),
    swapField(key, 'first', "New meter's first reading"),
  );
  $('m-' + key)
    .querySelector('.readings')
    .after(row);
  return row;
}

function setReplaced(key, on) {
  if (isReplaced(key) === on) return;
  if (on) swapRow(key);
  $('m-' + key).classList.toggle('replaced', on);
  document.querySelector(`.swap[data-r="${key}"]`).setAttribute('aria-pressed', String(on));
}

function toggleReplaced(event) {
  const key = event.currentTarget.dataset.r;
  setReplaced(key, !isReplaced(key));
  calc();
  if (isReplaced(key)) $(key + '-last').focus();
}

// Replacements as entries hold them: each named meter replaced with its two readings, every
// other meter not.
function applyReplaced(replaced) {
  for (const key of METER_KEYS) {
    const swap = replaced[key];
    setReplaced(key, swap !== undefined);
    if (swap === undefined) continue;
    $(key + '-last').value = swap.last;
    $(key + '-first').value = swap.first;
  }
}

// A replaced meter's old and new readings have marks of their own, and its current reading
// is checked against the new meter's first; gives the current reading's mark.
function drawSwapMarks(key, readingMode, entries, curMark) {
  if ($(key + '-swap') === null) return curMark;
  const last = $(key + '-last');
  const first = $(key + '-first');
  const on = readingMode && isReplaced(key);
  const marks = on
    ? swapMarks(entries[1], entryOf(last), entryOf(first), entries[2])
    : ['', '', curMark];
  drawNote(key + '-last-mark', 'mark', marks[0], markUnder(last, [last]));
  drawNote(key + '-first-mark', 'mark', marks[1], markUnder(first, [first]));
  return marks[2];
}

function toggleMeter(event) {
  const button = event.currentTarget;
  const key = button.dataset.m;
  const on = $('m-' + key).classList.toggle('reading-mode');
  $(key).readOnly = on;
  button.textContent = on ? 'Enter usage directly' : 'Use meter readings';
  button.setAttribute('aria-pressed', String(on));
  calc();
}

function clearUsage() {
  for (const id of USAGE_FIELDS) $(id).value = '';
  calc();
}

const COPY_CAPTION = 'Copy breakdown';

// Each click shows its own answer and restores the caption 1600 ms after that answer.
async function copyBreakdown() {
  let caption = 'Copied ✓';
  try {
    await navigator.clipboard.writeText(breakdownNow());
  } catch (e) {
    caption = 'Copy not allowed here';
  }
  $('copy').textContent = caption;
  $('copyStatus').textContent = caption;
  setTimeout(() => {
    $('copy').textContent = COPY_CAPTION;
    $('copyStatus').textContent = '';
  }, 1600);
}
