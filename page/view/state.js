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
