// The latest entries: stored after each edit, and "Restore last entries" and "Start next
// period" with their undo, and the one undo on offer that Past bills uses as well. A start
// shows the sample; a reload (the page's process ended and the program loaded it again)
// shows the stored entries, which are the user's own.

const UNDO_CAPTIONS = { restoreEntries: 'Undo restore', nextPeriod: 'Undo next period' };
const ACTION_CAPTIONS = { restoreEntries: 'Restore last entries', nextPeriod: 'Start next period' };

function currentEntries() {
  const fields = {};
  for (const id of ENTRY_FIELDS) fields[id] = $(id).value;
  const reading = {};
  for (const key of METER_KEYS) reading[key] = $('m-' + key).classList.contains('reading-mode');
  const entries = { fields, reading, people: peopleEntries() };
  const replaced = currentReplaced();
  return Object.keys(replaced).length === 0 ? entries : { ...entries, replaced };
}

// The entries as stored: the fields, modes and people, and the billed total with them.
const entriesNow = () => ({ ...currentEntries(), billed: $('billed').value });
const storedEntriesText = () => JSON.stringify(entriesNow());

function saveEntries() {
  const text = storedEntriesText();
  if (!stored.ownEntries && text === stored.sampleText) return;
  stored.ownEntries = true;
  sayIfNotSaved('entriesNotSaved', writeStored(ENTRIES_KEY, text));
}

// Once for edits that come together: a restore switches meters and writes fields in one go.
const queueSaveEntries = () => putOff('save', saveEntries);

// Reading modes are switched through their own buttons, before the fields are written:
// turning a meter off keeps its usage field as it is.
function applyEntries(entries) {
  for (const key of METER_KEYS) {
    if ($('m-' + key).classList.contains('reading-mode') !== entries.reading[key])
      document.querySelector(`.toggle[data-m="${key}"]`).click();
  }
  applyReplaced(entries.replaced ?? {});
  for (const id of ENTRY_FIELDS) $(id).value = entries.fields[id];
  $('billed').value = entries.billed;
  setPeople(entries.people, entries.peopleLeftOut);
  calc();
}

// One undo is on offer at a time: offering one ends any other.
function offerUndo(offer) {
  endUndo();
  undo.offer = offer;
}

function endUndo() {
  const { offer } = undo;
  if (offer === null) return;
  undo.offer = null;
  offer.end();
}

function takeUndo() {
  const { putBack } = undo.offer;
  endUndo();
  putBack();
}

function onUndoKey(event) {
  const ctrlZ = (event.ctrlKey || event.metaKey) && !event.shiftKey && !event.altKey;
  if (undo.offer === null || !ctrlZ || event.key.toLowerCase() !== 'z') return;
  event.preventDefault();
  takeUndo();
}

// Every edit ends the chance to undo, and is stored.
function entriesEdited() {
  endUndo();
  if (!undo.puttingBack) queueSaveEntries();
}

function putBackEntries(entries) {
  undo.puttingBack = true;
  try {
    applyEntries(entries);
  } finally {
    undo.puttingBack = false;
  }
}

function onEntryAction(event) {
  const button = event.currentTarget;
  if (undo.offer?.button === button) {
    takeUndo();
    return;
  }
  const next = button.id === 'nextPeriod';
  // Starting a period never loses a bill: the one it leaves is kept first.
  if (next && !keepBeforeNextPeriod(stored.lastEntries)) {
    sayKept(
      `The next period was not started: the last bill could not be kept, as ${refusal('storage refused it')}.`,
    );
    return;
  }
  const before = entriesBeforeAction();
  applyEntries(next ? nextPeriodEntries(stored.lastEntries) : stored.lastEntries);
  offerUndo({
    button,
    putBack: () => putBackEntriesBefore(before),
    end: () => (button.textContent = ACTION_CAPTIONS[button.id]),
  });
  button.textContent = UNDO_CAPTIONS[button.id];
}

// What the fields and storage hold before an action that replaces the entries (a restore,
// a next period, a past bill opened), for its undo. An edit whose write is still queued is
// stored first.
function entriesBeforeAction() {
  doNow('save', saveEntries);
  return {
    entries: entriesNow(),
    own: stored.ownEntries,
    storedText: readStoredText(ENTRIES_KEY),
  };
}

// An action undone: the fields get back what they held and storage what it held, so that
// the sample the page started with is never stored in place of the last entries.
function putBackEntriesBefore({ entries, own, storedText }) {
  putBackEntries(entries);
  queued.save = false;
  stored.ownEntries = own;
  if (storedText !== null) sayIfNotSaved('entriesNotSaved', writeStored(ENTRIES_KEY, storedText));
}

// Entries stored by other means (an opened backup) are offered as the last ones.
function offerLastEntries(entries) {
  stored.lastEntries = entries;
  $('entryActions').hidden = entries === null;
}

function setUpEntries() {
  stored.sampleText = storedEntriesText();
  stored.lastEntries = readStoredEntries();
  $('entryActions').hidden = stored.lastEntries === null;
  for (const id of ['restoreEntries', 'nextPeriod']) $(id).addEventListener('click', onEntryAction);
  document.addEventListener('keydown', onUndoKey);
}

// After the program loaded the page again (its process had died) the fields show the
// stored entries at once, as the user left them.
function showEntriesAfterReload() {
  if (stored.lastEntries === null || window.reloadedAfterCrash !== true) return;
  stored.ownEntries = true;
  putBackEntries(stored.lastEntries);
}

// On the way out everything this page stored is written again, its last edit first.
function storeAllOnLeaving() {
  doNow('save', saveEntries);
  doNow('rates', saveRates);
  writeAllAgain();
}
