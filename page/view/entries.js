// The latest entries: stored after each edit, and "Restore last entries" and "Start next
// period" with their undo. They are not put back at start, which always shows the sample.

const UNDO_CAPTIONS = { restoreEntries: 'Undo restore', nextPeriod: 'Undo next period' };
const ACTION_CAPTIONS = { restoreEntries: 'Restore last entries', nextPeriod: 'Start next period' };

let lastEntries = null; // what was stored when the page started, or null
let sampleEntriesText = ''; // the entries the page starts with, which are never stored
let pendingUndo = null; // { entries, button } until the next edit
let saveQueued = false;

function currentEntries() {
  const fields = {};
  for (const id of ENTRY_FIELDS) fields[id] = $(id).value;
  const reading = {};
  for (const key of METER_KEYS) reading[key] = $('m-' + key).classList.contains('reading-mode');
  const entries = { fields, reading, people: peopleEntries() };
  const replaced = currentReplaced();
  return Object.keys(replaced).length === 0 ? entries : { ...entries, replaced };
}

function saveEntries() {
  const text = JSON.stringify(currentEntries());
  if (!writtenTexts.has(ENTRIES_KEY) && text === sampleEntriesText) return;
  writeStored(ENTRIES_KEY, text);
}

// A write to storage costs about as much as the whole recomputation and nothing on screen
// waits for it: it is done in a task of its own right after the edit's handlers, once for
// edits that come together (a restore switches meters and writes fields in one go).
function queueSaveEntries() {
  if (saveQueued) return;
  saveQueued = true;
  setTimeout(() => {
    saveQueued = false;
    saveEntries();
  }, 0);
}

// Reading modes are switched through their own buttons, before the fields are written:
// turning a meter off keeps its usage field as it is.
function applyEntries(entries) {
  for (const key of METER_KEYS) {
    if ($('m-' + key).classList.contains('reading-mode') !== entries.reading[key])
      document.querySelector(`.toggle[data-m="${key}"]`).click();
  }
  applyReplaced(entries.replaced ?? {});
  for (const id of ENTRY_FIELDS) $(id).value = entries.fields[id];
  setPeople(entries.people, entries.peopleLeftOut);
  calc();
}

function endUndo() {
  if (pendingUndo === null) return;
  pendingUndo.button.textContent = ACTION_CAPTIONS[pendingUndo.button.id];
  pendingUndo = null;
}

// Every edit ends the chance to undo the last restore or next period, and is stored.
function entriesEdited() {
  endUndo();
  queueSaveEntries();
}

function onEntryAction(event) {
  const button = event.currentTarget;
  if (pendingUndo !== null && pendingUndo.button === button) {
    undoEntryAction();
    return;
  }
  const next = button.id === 'nextPeriod';
  // Starting a period never loses a bill: the one it leaves is kept first.
  if (next && !keepBeforeNextPeriod(lastEntries)) {
    sayKept(
      'The next period was not started: the last bill could not be kept, as storage refused it.',
    );
    return;
  }
  const before = currentEntries();
  applyEntries(next ? nextPeriodEntries(lastEntries) : lastEntries);
  pendingUndo = { entries: before, button };
  button.textContent = UNDO_CAPTIONS[button.id];
}

function undoEntryAction() {
  applyEntries(pendingUndo.entries);
}

function onUndoKey(event) {
  const ctrlZ = (event.ctrlKey || event.metaKey) && !event.shiftKey && !event.altKey;
  if (pendingUndo === null || !ctrlZ || event.key.toLowerCase() !== 'z') return;
  event.preventDefault();
  undoEntryAction();
}

// Entries stored by other means (an opened backup) are offered as the last ones.
function offerLastEntries(entries) {
  lastEntries = entries;
  $('entryActions').hidden = entries === null;
}

function setUpEntries() {
  sampleEntriesText = JSON.stringify(currentEntries());
  lastEntries = readStoredEntries();
  $('entryActions').hidden = lastEntries === null;
  for (const id of ['restoreEntries', 'nextPeriod']) $(id).addEventListener('click', onEntryAction);
  document.addEventListener('keydown', onUndoKey);
}
