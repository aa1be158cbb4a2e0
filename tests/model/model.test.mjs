// The model's cases, all in one process. Node's runner starts a process for each test file,
// and at about 0.2 s a start, a process for each file of cases cost more than the cases.
// One file alone: node --test tests/model/bill.cases.mjs
import { readdirSync } from 'node:fs';

const here = new URL('.', import.meta.url);
const files = readdirSync(here).filter((file) => file.endsWith('.cases.mjs'));
for (const name of files.sort()) await import(new URL(name, here));
