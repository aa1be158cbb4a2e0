// Every access to local storage. Storage may be missing or refuse every access; such
// failures are dropped, and what could not be stored stays in force for this visit only.

const RATES_KEY = 'ostrelle-rates';
// The latest entries are kept under a key of their own, never the rates' key.
const ENTRIES_KEY = 'ostrelle-entries';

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

function writeStored(key, text) {
  if (writtenTexts.get(key) === text) return;
  writtenTexts.delete(key);
  try {
    window.localStorage.setItem(key, text);
    writtenTexts.set(key, text);
  } catch (e) {
    // Kept on the page for this visit only.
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
const readStoredEntries = () => cleanEntries(readStored(ENTRIES_KEY));
