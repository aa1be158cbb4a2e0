// ESLint for the page's source. The page's files are joined into one script, so each file
// may use what the others declare at their top level: those names are its globals, and
// its own declarations are not (a name declared twice is an error in the one script).
import js from '@eslint/js';
import globals from 'globals';
import { declaredNames, readScript, scriptFiles } from './scripts/page-files.mjs';

const FILES = scriptFiles();
const byFile = new Map(FILES.map((file) => [file, declaredNames(readScript(file))]));
const isModel = (file) => file.startsWith('model/');

export default [
  js.configs.recommended,
  ...FILES.map((file) => {
    // A model file sees only the model and the language: it never touches the page.
    const others = FILES.filter((f) => f !== file && (isModel(f) || !isModel(file)));
    const names = others.flatMap((f) => byFile.get(f)).map((name) => [name, 'writable']);
    return {
      files: [`page/${file}`],
      languageOptions: {
        sourceType: 'script',
        ecmaVersion: 2022,
        globals: {
          ...(isModel(file) ? globals.builtin : globals.browser),
          ...Object.fromEntries(names),
        },
      },
      // What one file declares, another uses.
      rules: { 'no-unused-vars': ['error', { vars: 'local', caughtErrors: 'none' }] },
    };
  }),
  {
    files: ['tests/model/**/*.mjs', 'scripts/*.mjs', 'eslint.config.mjs'],
    languageOptions: { globals: globals.node },
  },
];
