// The script's state beyond what the fields hold: a few named stores, each fact in one of them.

// The rates in force and their editor.
const rateEditor = {
  // The rates by key, as ratesFrom gives them: read from storage at the start.
  rates: null,
  // The editor's field of each rate, by key.
  fields: {},
  // The value each rate had in storage when its field took the focus (or the editor was
  // built): what stays stored while the field cannot be read, so that a slip, or the prefix
  // of a text still being typed, is in force for this visit only.
  atFocus: {},
  // The rates whose notes are drawn again on the next draw. The notes follow only their rate
  // and its field: an edit in the editor redraws its own rate's, start and Reset all of them.
  staleNotes: new Set(),
};

// What storage holds, as far as this page knows, and what the page made of it.
const stored = {
  // The text this page last stored under each key this visit, written again on the way out.
  written: new Map(),
  // Whether the last refused write was refused as over the storage's quota.
  full: false,
  // The kept bills, read after the first frame (nothing in it needs them, and a full book
  // would hold it up), or at once by whatever needs them before: null until then.
  bills: null,
  // The entries "Restore last entries" and "Start next period" take: those stored when the
  // page started, or an opened backup's; or null.
  lastEntries: null,
  // The entries the page starts with, which are never stored.
  sampleText: '',
  // Whether the fields hold the user's entries: once they do, every edit is stored, even one
  // that brings back the sample's texts.
  ownEntries: false,
  // How many stored people the last restore left out, said until the list changes again.
  peopleLeftOut: 0,
  // The address of the last file offered for saving, given back when the next is made.
  offeredUrl: null,
};

// The one undo on offer: one more click on its button, or Ctrl+Z, until the next edit.
const undo = {
  // { button, putBack, end, book } or null: `putBack` undoes the action, `end` puts the
  // button back as it was, and `book` marks an undo of Past bills (a bill opened or deleted,
  // a backup opened), which keeps the section in view.
  offer: null,
  // Set while the fields are given entries that storage already holds (an undo, a reload):
  // their redraw stores nothing.
  puttingBack: false,
};

// Typing in progress in the number and date fields.
const typing = {
  // The text typed or pasted into a number field, until its "input" (or the lack of one)
  // says what the field kept of it: { field, before, typed }, or null.
  insert: null,
  // What a number field left out of the typing that made its present text: field to
  // { chars, value, typed }, value being the field's value once it had left them out and
  // typed the whole text typed (null where it cannot be told: typing inside the text).
  leftOut: new WeakMap(),
  // The text of a number field that holds what its engine cannot read, where it is known.
  held: new WeakMap(),
  // The focused date field's typing: the part the next digit goes to, the digits typed into
  // it and whether the page places the digits itself; or null.
  dateRun: null,
  // The date part a press of the pointer chose, for the focus that follows it.
  pointerPart: null,
  // Whether the last Tab went backwards: a date field entered so is left to the engine.
  tabbedBack: false,
  // A canvas context that measures the date fields' digits, made when first needed.
  measure: null,
};

// Work put off to a task of its own, done once for edits that come together.
const queued = {
  // The latest entries' write to storage.
  save: false,
  // The rates' write to storage.
  rates: false,
  // The chart's redraw, while Past bills is open.
  chart: false,
  // The total's announcement: whether its timer is pending, and when it is due (the clock of
  // performance.now()), which each edit moves on.
  announce: false,
  announceDue: 0,
};

// A write to storage costs about as much as the whole recomputation, and nothing on screen
// waits for it or for the chart: such work is done in a task of its own right after the
// edit's handlers, once for edits that come together. Clearing queued[job] drops it.
function putOff(job, work) {
  if (queued[job]) return;
  queued[job] = true;
  setTimeout(() => doNow(job, work), 0);
}

// Does at once what putOff(job, work) still has waiting; its task then finds nothing to do.
function doNow(job, work) {
  if (!queued[job]) return;
  queued[job] = false;
  work();
}

// What the page last drew and the nodes it draws into: a draw compares with these and
// touches the page only where something changed.
const drawn = {
  // The text each node written by showText shows. Such a node is written no other way, or is
  // forgotten here when it is.
  texts: new WeakMap(),
  // The notes under fields, by id: { node, key, fields, invalid, place }.
  notes: new Map(),
  // The doubtful entries that stand unanswered, by field id: { field, label, mends }. The
  // card lists them beside the total.
  doubts: new Map(),
  // What the card's line of doubtful entries lists, as drawn.
  doubtLine: '',
  // The card: the bill, the date texts it counted, the usages and what the check against the
  // bill and the split add. The breakdown is written from it only when copied.
  card: null,
  // The nodes of each bill line's name, detail and amount, and the line last drawn in them;
  // the nine rows are built on the first draw (which lines are GST-free never changes).
  lines: [],
  // The rows of the shares, each with the share last drawn in it: a row is added or removed
  // only when the number of people changes.
  shares: [],
  // Each person's row to its fields, found once when it is made, its marks as drawn, its
  // place in the list, and its entry with the periods it was worked out for (synced).
  personRows: new WeakMap(),
  // The people's entries as the last draw gave them and the periods they were worked out for,
  // while no row has been edited, added or removed since: { key, entries }, or null.
  people: null,
  // Whether Past bills' list is out of date: it and the chart are drawn while the section is
  // open, and again when it opens.
  billsStale: true,
  // How many ids of each prefix the nodes made so far were given (nextId).
  ids: new Map(),
};
