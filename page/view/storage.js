// Every access to local storage. Storage may be missing or refuse every access; such
// failures are dropped, and what could not be stored stays in force for this visit only.

const RATES_KEY = 'ostrelle-rates';
// The latest entries are kept under a key of their own, never the rates' key.
const ENTRIES_KEY = 'ostrelle-entries';
// The kept bills, under a key of their own as well.
const BOOK_KEY = 'ostrelle-bills';

// The text this page last wrote under each key, so that an edit that leaves what is stored
// as it was (0.2 made 0.20) writes nothing; no text whenever storage may hold another.
const writtenTexts = new Map();

function readStored(key) {
  try {
    const text = window.localStorage.getItem(key);
    return text === null ? null : JSON.parse(text);
  } catch (e) {
    return null;
  }
}

// Whether the text is stored under the key.
function writeStored(key, text) {
  if (writtenTexts.get(key) === text) return true;
  writtenTexts.delete(key);
  try {
    window.localStorage.setItem(key, text);
    writtenTexts.set(key, text);
    return true;
  } catch (e) {
    // Kept on the page for this visit only.
    return false;
  }
}

function removeStored(key) {
  writtenTexts.delete(key);
  try {
    window.localStorage.removeItem(key);
  } catch (e) {
    // Nothing stored that could be removed.
  }
}

const loadRates = () => ratesFrom(readStored(RATES_KEY));
const readStoredEntries = () => cleanBookEntries(readStored(ENTRIES_KEY));
const readStoredBook = () => cleanBook(readStored(BOOK_KEY));
