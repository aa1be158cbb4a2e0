// The page's model files, run in plain Node as the page runs them: joined in their order
// into one strict script. What they declare at their top level is returned by name.
import { declaredNames, readScript, scriptFiles } from '../../scripts/page-files.mjs';

export function loadModel() {
  const source = scriptFiles()
    .filter((file) => file.startsWith('model/'))
    .map(readScript)
    .join('\n');
  const names = declaredNames(source);
  // A function of this realm, so that its objects compare with the tests' own.
  return new Function(`'use strict';\n${source}\nreturn { ${names.join(', ')} };`)();
}
