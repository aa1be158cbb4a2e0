// The page's state beyond what its fields hold: each fact the script keeps between events
// lives in one of these stores.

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
