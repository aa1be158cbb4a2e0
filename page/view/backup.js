// The backup file and the CSV of Past bills: saved as downloads the page makes, a backup
// opened through the engine's file chooser, confirmed, and undone by one more click.

// The backup's buttons sit in Past bills once a bill is kept, and with the rates before.
function placeBackupActions() {
  const kept = stored.bills !== null && stored.bills.length > 0;
  const actions = $('backupActions');
  const home = kept ? $('book') : $('ratesCard');
  if (actions.parentNode !== home) home.append(actions, $('backupStatus'));
  $('billsCsv').hidden = !kept;
  actions.hidden = false;
}

// Today as yyyy-mm-dd on the user's own calendar.
function today() {
  const d = new Date();
  const two = (n) => String(n).padStart(2, '0');
  return `${d.getFullYear()}-${two(d.getMonth() + 1)}-${two(d.getDate())}`;
}

// Offers a text as a file through a link to a blob of the page's own: the engine's download.
function offerFile(name, type, text) {
  if (stored.offeredUrl !== null) URL.revokeObjectURL(stored.offeredUrl);
  stored.offeredUrl = URL.createObjectURL(new Blob([text], { type }));
  const link = el('a');
  link.href = stored.offeredUrl;
  link.download = name;
  link.hidden = true;
  document.body.append(link);
  link.click();
  link.remove();
}

const heldHere = () => ({
  rateValues: rateValuesOf(rateEditor.rates),
  entries: readStoredEntries(),
  bills: bookNow(),
});

function saveBackup() {
  const day = today();
  const text = JSON.stringify(backupDocument(heldHere(), day), null, 1);
  offerFile(backupFileName(day), 'application/json', text);
}

function saveCsv() {
  // The byte order mark tells a spreadsheet that the text is UTF-8.
  offerFile(csvFileName(today()), 'text/csv;charset=utf-8', '\ufeff' + billsCsv(stored.bills));
}

function sayBackup(text, ...buttons) {
  const status = $('backupStatus');
  status.replaceChildren(text, ...buttons);
}

const actionButton = (caption, onClick) => {
  const button = el('button', 'b', caption);
  button.type = 'button';
  button.addEventListener('click', onClick);
  return button;
};

// Whether storage took every member; rates at the invoice's and no entries are stored as
// Reset and a fresh start leave them.
function storeHeld({ rateValues, entries, bills }) {
  if (!storeBook(bills)) return false;
  if (entries === null) removeStored(ENTRIES_KEY);
  else if (!writeStored(ENTRIES_KEY, JSON.stringify(entries))) return false;
  if (editedRateCount(rateValues) === 0) removeStored(RATES_KEY);
  else if (!writeStored(RATES_KEY, JSON.stringify(rateValues))) return false;
  return true;
}

// What is here is replaced by a backup's members, in storage first. The entries are offered
// as the last ones, as at a start; the fields stay as they are. Whether it was replaced.
function replaceHeld(held) {
  if (!storeHeld(held)) return false;
  stored.bills = held.bills;
  queued.rates = false;
  rateEditor.rates = ratesFrom(held.rateValues);
  buildRates();
  offerLastEntries(held.entries);
  bookChanged();
  return true;
}

function importBackup(backup) {
  const before = heldHere();
  const said = backupSummary(backup);
  if (!replaceHeld(backup)) {
    sayBackup('The backup was not opened: storage refused it. Nothing was changed.');
    replaceHeld(before);
    return;
  }
  const undoButton = actionButton('Undo open backup', () => {
    if (undo.offer?.button === undoButton) takeUndo();
  });
  sayBackup(`Backup opened: ${said}. `, undoButton);
  undoButton.focus();
  offerUndo({
    button: undoButton,
    putBack: () => {
      replaceHeld(before);
      sayBackup('The backup is undone: what was here is back.');
    },
    end: () => undoButton.remove(),
    book: true,
  });
}

async function onBackupChosen(event) {
  const input = event.currentTarget;
  const file = input.files[0];
  input.value = '';
  if (file === undefined) return;
  const found = file.size > MAX_BACKUP_BYTES ? { why: TOO_LARGE } : readBackup(await file.text());
  if (found.why) {
    sayBackup(found.why);
    return;
  }
  const replace = actionButton('Replace', () => importBackup(found.backup));
  const cancel = actionButton('Cancel', () => sayBackup(''));
  sayBackup(`${backupSummary(found.backup)}: replace what is here? `, replace, cancel);
  replace.focus();
}

function setUpBackup() {
  $('saveBackup').addEventListener('click', saveBackup);
  $('billsCsv').addEventListener('click', saveCsv);
  $('openBackup').addEventListener('click', () => $('backupFile').click());
  $('backupFile').addEventListener('change', onBackupChosen);
}
