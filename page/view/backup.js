// The backup file and the CSV of Past bills: saved as downloads the page makes, a backup
// opened through the engine's file chooser, confirmed, and undone by one more click.

// The backup's buttons sit in Past bills once a bill is kept, and with the rates before.
function placeBackupActions() {
  const actions = $('backupActions');
  const home = book.length === 0 ? $('ratesCard') : $('book');
  if (actions.parentNode !== home) home.append(actions, $('backupStatus'));
  $('billsCsv').hidden = book.length === 0;
  actions.hidden = false;
}
