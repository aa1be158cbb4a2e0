// The start-up: wiring the fields and buttons, then the first draw.

rateEditor.rates = loadRates();

for (const button of document.querySelectorAll('.toggle'))
  button.addEventListener('click', toggleMeter);
for (const field of document.querySelectorAll('input')) {
  field.addEventListener('input', onFieldEdit);
  field.addEventListener('change', onFieldEdit);
}
$('resetRates').addEventListener('click', resetRates);
$('clear').addEventListener('click', clearUsage);
$('copy').addEventListener('click', copyBreakdown);
setUpEntries();
setUpBook();
setUpBackup();
for (const button of document.querySelectorAll('.swap'))
  button.addEventListener('click', toggleReplaced);
$('addPerson').addEventListener('click', addPerson);
watchPeople();
watchNumberFields();
watchDateFields();
showPrintDate();
window.addEventListener('beforeprint', showPrintDate);
buildRates();
showEntriesAfterReload();
redraw();
announceNow();
// A close asks the page first ("beforeunload"); "pagehide" covers an engine that does not.
window.addEventListener('beforeunload', storeAllOnLeaving);
window.addEventListener('pagehide', storeAllOnLeaving);
