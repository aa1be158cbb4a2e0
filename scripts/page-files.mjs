// The page's script files in the order they are joined (page/script-files.txt), and the
// names each declares at its top level. ESLint and the model tests read the page this way.
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const PAGE_DIR = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', 'page');

export const scriptFiles = () =>
  readFileSync(path.join(PAGE_DIR, 'script-files.txt'), 'utf8')
    .split('\n')
    .map((line) => line.trim())
    .filter((line) => line !== '' && !line.startsWith('#'));

export const readScript = (file) => readFileSync(path.join(PAGE_DIR, file), 'utf8');

// Top-level declarations start a line: the files are formatted by Prettier.
export const declaredNames = (source) =>
  [...source.matchAll(/^(?:async\s+)?(?:function\*?|const|let|class)\s+([A-Za-z_$][\w$]*)/gm)].map(
    (m) => m[1],
  );
