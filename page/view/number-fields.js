// What a number field kept of the text typed or pasted into it: the engine drops what it
// cannot read, and the marks say so.

const isNumberField = (node) => node instanceof HTMLInputElement && node.type === 'number';
// An edit in a rate field: that rate's notes are drawn again with the next draw.
const noteRateEdit = (node) => {
  if (isNumberField(node) && node.hasAttribute('data-k')) rateEditor.staleNotes.add(node.dataset.k);
};

// The text of a field that holds what its engine cannot read (WebKitGTK keeps the text and
// gives an empty value): rebuilt from what is typed or pasted at its end, as far as that
// can be followed; no text where it cannot.
function followHeldText(event, data) {
  const field = event.target;
  const unread = field.value === '' && field.validity.badInput;
  const held = unread ? typing.held.get(field) : field.value;
  let next;
  if (event.inputType === 'insertText' && held !== undefined) next = held + data;
  else if (event.inputType === 'insertFromPaste' && (held === '' || held === undefined))
    next = data.trim();
  else if (event.inputType === 'deleteContentBackward' && held !== undefined)
    next = held.slice(0, -1);
  if (next === undefined) typing.held.delete(field);
  else typing.held.set(field, next);
}

// The text an unreadable field holds, where it is known.
const heldTextOf = (field) => typing.held.get(field) ?? null;

// "beforeinput" carries what was typed or pasted. A pasted text's outer blanks are copy
// noise, not part of the entry.
function noteInsertion(event) {
  const field = event.target;
  if (!isNumberField(field)) return;
  const data = (event.data ?? event.dataTransfer?.getData('text/plain') ?? '').normalize('NFKC');
  followHeldText(event, data);
  if (!event.inputType.startsWith('insert')) return;
  const pending = {
    field,
    before: field.value,
    typed: event.inputType === 'insertText' ? data : data.trim(),
  };
  refusedWhole();
  typing.insert = pending;
  // A typed key that the field refuses whole fires no "input" at all: known once the
  // next key comes or the key's task is over.
  setTimeout(() => {
    if (typing.insert === pending && refusedWhole()) calc();
  }, 0);
}

function refusedWhole() {
  const pending = typing.insert;
  if (pending === null) return false;
  typing.insert = null;
  settleInsertion(pending, '');
  noteRateEdit(pending.field);
  return true;
}

// "input" carries what the field kept; it runs before the page's own handlers. Any other
// edit (deleting, stepping, undoing) starts the field afresh.
function noteKept(event) {
  const field = event.target;
  noteRateEdit(field);
  const pending = typing.insert;
  if (pending === null || pending.field !== field) {
    typing.leftOut.delete(field);
    return;
  }
  typing.insert = null;
  settleInsertion(pending, (event.data ?? '').normalize('NFKC'));
}

// The characters left out add up while each insertion only adds to the text; one that
// replaced a selection (the value is shorter than before plus what was kept) starts afresh.
// The whole typed text is known while insertions come at the end of the field.
function settleInsertion(pending, kept) {
  const { field, before } = pending;
  const earlier = typing.leftOut.get(field);
  const after = field.value;
  const adds =
    earlier !== undefined &&
    earlier.value === before &&
    after.length === before.length + kept.length;
  const chars = (adds ? earlier.chars : '') + charsLeftOut(pending.typed, kept);
  if (chars === '') {
    typing.leftOut.delete(field);
    return;
  }
  let typed = null;
  if (adds) typed = earlier.typed === null ? null : earlier.typed + pending.typed;
  else if (after === kept) typed = pending.typed;
  else if (after === before + kept) typed = before + pending.typed;
  typing.leftOut.set(field, { chars, value: after, typed });
}

// A record is stale once the script has written the field (Clear, reading mode).
function leftOutOf(field) {
  const record = typing.leftOut.get(field);
  if (record === undefined) return null;
  if (record.value === field.value) return record;
  typing.leftOut.delete(field);
  return null;
}

// Bad input always reads as an empty value, so the validity is asked only then. `typed` is
// the text typed where the engine left something out of it and it is known, else null.
function entryOf(field) {
  const text = field.value;
  const record = leftOutOf(field);
  const bad = text === '' && field.validity.badInput;
  return {
    text,
    bad,
    leftOut: record?.chars ?? '',
    typed: bad ? heldTextOf(field) : (record?.typed ?? null),
  };
}

// Puts a number into a field as if it were typed over the whole entry: the engine's own
// edit, so that the field's undo has it, and every handler of a typed edit follows.
function typeOver(field, text) {
  field.focus();
  field.select();
  if (document.execCommand('insertText', false, text) && field.value === text) return;
  field.value = text;
  field.dispatchEvent(new Event('input', { bubbles: true }));
  field.dispatchEvent(new Event('change', { bubbles: true }));
}

function watchNumberFields() {
  document.addEventListener('beforeinput', noteInsertion, true);
  document.addEventListener('input', noteKept, true);
}
