// Every access to local storage. Storage may be missing or refuse every access; such
// failures are dropped, and what could not be stored stays in force for this visit only.

const RATES_KEY = 'ostrelle-rates';
// The latest entries are kept under a key of their own, never the rates' key.
const ENTRIES_KEY = 'ostrelle-entries';
// The kept bills, under a key of their own as well.
const BOOK_KEY = 'ostrelle-bills';

function readStored(key) {
  try {
    const text = window.localStorage.getItem(key);
    return text === null ? null : JSON.parse(text);
  } catch (e) {
    return null;
  }
}

// The text stored under the key, or null.
function readStoredText(key) {
  try {
    return window.localStorage.getItem(key);
  } catch (e) {
    return null;
  }
}

// Whether the text is stored under the key. An edit that leaves what is stored as it was
// (0.2 made 0.20) writes nothing; the test is against what storage holds, not what this
// page last wrote, since storage may have lost that (its process ended before the write
// reached the disk).
function writeStored(key, text) {
  try {
    if (window.localStorage.getItem(key) !== text) window.localStorage.setItem(key, text);
    stored.written.set(key, text);
    return true;
  } catch (e) {
    // Kept on the page for this visit only; the page says so, not the error.
    stored.full = e instanceof DOMException && e.name === 'QuotaExceededError';
    return false;
  }
}

// Writes what this page last stored again, even where storage seems to hold it already: an
// engine drops a write of the text its own copy holds, and that copy may be one its storage
// process lost. The text with a blank after it (which reads the same), then the text itself,
// each differ from what the copy holds, so both are passed on, and the text is what stays.
function writeAllAgain() {
  for (const [key, text] of stored.written) {
    try {
      window.localStorage.setItem(key, text + ' ');
      window.localStorage.setItem(key, text);
    } catch (e) {
      // Left as it was.
    }
  }
}

// Why the last write was refused, for a message: a full storage, else `other`.
const refusal = (other) => (stored.full ? "the program's storage is full" : other);

// Says under `id` that a write was refused, once, and clears the saying once one is taken.
function sayIfNotSaved(id, saved) {
  showText($(id), saved ? '' : `Not saved: ${refusal("the program's storage refused it")}.`);
}

function removeStored(key) {
  stored.written.delete(key);
  try {
    window.localStorage.removeItem(key);
  } catch (e) {
    // Nothing stored that could be removed.
  }
}

const loadRates = () => ratesFrom(readStored(RATES_KEY));
const readStoredEntries = () => cleanLastEntries(readStored(ENTRIES_KEY));
const readStoredBook = () => cleanBook(readStored(BOOK_KEY));
