// Key to paint in the Linux program: real keys sent through the X server into the real
// program's window, each timed until the pixels that show its result change on the
// screen (key-paint reads them from the X server, so the page's own clock plays no
// part). The reference is the same window showing a minimal page (minimal.html: one
// field, one total): the program's page file is replaced and the view reloads it, so
// the engine, its settings and the window stay the same. Pages alternate block by block
// in one run, each block typing into every field in turn.
//
// A key that changes many figures costs the engine more than one that changes one, on any
// page: each field is also set beside the minimal page changed to show as many figures as
// a key in that field changes on the program's page (counted as the page's text changes
// per key), all of them changing with every key: the engine's floor for that field.
//
// The program is tallimore-probe, the end-to-end tests' build of the real launcher and
// host, which runs script in its page: the benchmark uses that to set the page up (the
// rates open, a split of 12 people) and to find where the fields and totals are.
//
//   node bench/paint.mjs <build dir> [<page file>...] [--blocks N] [--keys N]
// measures the program's page and each page file named (a variant of the page with the
// same fields: how a change to the page would paint) against the minimal page.
import { execFile } from 'node:child_process';
import { readFileSync, renameSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import { tempHome } from '../tests/support/home.mjs';
import { App } from '../tests/support/program.mjs';
import { until } from '../tests/support/until.mjs';
import { click } from '../tests/support/x.mjs';
import { startXvfb } from '../tests/support/xvfb.mjs';
import { PEOPLE, median, storingBills } from './keystroke.mjs';

const run = promisify(execFile);
const HERE = path.dirname(fileURLToPath(import.meta.url));
const MINIMAL = readFileSync(path.join(HERE, 'minimal.html'));
// The kept bills of the page measured with a full bill book.
export const BOOK = 200;
// A key whose result is not on screen within this long counts as not painted.
const LIMIT_MS = 2000;
// After each key the watched pixels must stay the same this long before the next.
const QUIET_MS = 60;

// The fields typed into, with the keys pressed in turn and what shows their result.
// The split's fields are the first of its 12 people's.
export const PAINT_FIELDS = [
  { label: 'usage field', field: '#elec', keys: ['1', 'BackSpace'], shows: '#total' },
  // The click lands on the date's first part, which the arrow keys step: every key
  // changes the date, where typed digits would move on to the next part after two.
  { label: 'date field', field: '#endE', keys: ['Up', 'Down'], shows: '#total' },
  {
    label: 'rate field',
    field: '#rates input[data-k="elec"]',
    keys: ['1', 'BackSpace'],
    shows: '#total',
  },
  {
    label: `split name, ${PEOPLE} people`,
    field: '#people .person .name-field',
    keys: ['a', 'BackSpace'],
    shows: '#shareLines tr',
  },
  {
    label: `split days, ${PEOPLE} people`,
    field: '#people .person input[type="number"]',
    keys: ['Up', 'Down'],
    shows: '#shareLines tr',
  },
];
const MINIMAL_FIELD = { label: 'minimal page', field: '#f', keys: ['1', 'BackSpace'], shows: '#t' };

// The minimal page showing `count` figures: its total and count - 1 lines below it, each
// a figure that changes with every key.
export function figuresPage(count) {
  const page = MINIMAL.toString()
    .replace('<div id="t"></div>', '<div id="t"></div>\n<div id="lines"></div>')
    .replace(
      "f.addEventListener('input', show);",
      `const lines = Array.from({ length: ${count - 1} }, (_, i) => {
  const line = document.createElement('div');
  const figure = document.createElement('span');
  line.append(\`Line \${i + 1} \`, figure);
  document.getElementById('lines').append(line);
  return figure;
});
f.addEventListener('input', () => {
  show();
  lines.forEach((l, i) => (l.textContent = \`$\${(Number(f.value) * (i + 2) * 0.0137).toFixed(2)}\`));
});`,
    );
  if (!page.includes('const lines'))
    throw new Error('minimal.html no longer has the parts figuresPage changes');
  return Buffer.from(page);
}

// Counts the page's text changes (texts written, nodes put in or taken out) from now on.
const COUNT_CHANGES =
  'window.textChanges = 0; window.changeCounter?.disconnect(); window.changeCounter = ' +
  "new MutationObserver((list) => (window.textChanges += list.filter((m) => m.type !== 'attributes')" +
  '.length)); window.changeCounter.observe(document.body, { subtree: true, characterData: true, ' +
  'childList: true }); return true;';

// Opens the rates and the split (Past bills stays closed, as at a start), and adds people
// to it, the first present on 10 of the electricity period's days, so that its days field
// takes part. A variant without the split is typed into where it has the fields.
const SETUP = [
  "if (!document.getElementById('addPerson')) return 0;",
  "document.querySelectorAll('#ratesCard, details.split').forEach((d) => (d.open = true));",
  `for (let i = 0; i < ${PEOPLE}; i++) document.getElementById('addPerson').click();`,
  "document.querySelectorAll('#people .name-field').forEach((f, i) => {",
  "  f.value = 'Person ' + (i + 1); f.dispatchEvent(new Event('input', { bubbles: true })); });",
  "const first = document.querySelector('#people .person');",
  'first.querySelector(\'input[type="checkbox"]\').click();',
  'const days = first.querySelector(\'input[type="number"]\');',
  "days.value = '10'; days.dispatchEvent(new Event('input', { bubbles: true }));",
  "return document.querySelectorAll('#shareLines tr').length;",
].join(' ');

// Where to click into `field` and where what shows its result is, in the view (CSS
// pixels), once the field is scrolled into view. The click lands near the field's start:
// in a date field, that is its first part, which the arrow keys then step.
const placeScript = ({ field, shows }) =>
  `const f = document.querySelector(${JSON.stringify(field)});` +
  " if (!f) return null; f.scrollIntoView({ block: 'center' });" +
  ` const s = document.querySelector(${JSON.stringify(shows)}).getBoundingClientRect();` +
  ' const b = f.getBoundingClientRect();' +
  ' return { field: [b.left + Math.min(30, b.width / 2), b.top + b.height / 2],' +
  ' shows: [s.left, s.top, s.width, s.height], view: [innerWidth, innerHeight] };';

// key-paint, started once: key() sends one key and resolves with its milliseconds to
// paint, or null when the watched pixels did not change.
function startKeyPaint(binary, env) {
  const child = execFile(binary, [], { env });
  const lines = createInterface({ input: child.stdout });
  const waiting = [];
  lines.on('line', (line) => waiting.shift()?.(line));
  let stderr = '';
  child.stderr.on('data', (d) => (stderr += d));
  return {
    key(keysym, [x, y, width, height]) {
      return new Promise((resolve, reject) => {
        waiting.push((line) => {
          if (line === 'unchanged') resolve(null);
          else if (line.startsWith('painted ')) resolve(Number(line.slice(8)));
          else reject(new Error(`key-paint: ${line} ${stderr}`));
        });
        child.stdin.write(`key ${keysym} ${x} ${y} ${width} ${height} ${LIMIT_MS} ${QUIET_MS}\n`);
      });
    },
    stop() {
      child.stdin.end();
      return new Promise((resolve) => child.on('close', resolve));
    },
  };
}

// The program's window on the private screen: the only visible one of its size.
async function windowOrigin(env) {
  const ids = await until(
    "the program's window on the screen",
    async () => {
      const { stdout } = await run('xdotool', ['search', '--onlyvisible', '--name', '.'], { env });
      return stdout.split('\n').filter(Boolean);
    },
    30000,
  );
  for (const id of ids) {
    const { stdout } = await run('xwininfo', ['-id', id], { env });
    const field = (name) => Number(new RegExp(`${name}:\\s+(-?\\d+)`).exec(stdout)[1]);
    if (field('Width') >= 420 && field('Height') >= 480)
      return { x: field('Absolute upper-left X'), y: field('Absolute upper-left Y') };
  }
  throw new Error(`no window of the program's size among ${ids.join(', ')}`);
}

/**
 * programs: the build's programs (probe, keyPaint); pages: { name: bytes } of the pages
 * to measure beside the minimal one, besides the program's own, read from its app folder
 * ('page', and 'book' with BOOK kept bills stored). Options: blocks (per page, alternating),
 * keys (per field and block; the first two of each are not counted). Returns { minimal:
 * { ms, keys, missed }, pages: { name: [{ label, ms, keys, missed }] } }: median key to
 * paint, keys counted, keys whose result never changed the screen.
 */
export async function measurePaint(programs, { pages = {}, blocks = 4, keys = 12 } = {}) {
  const display = await startXvfb();
  const home = tempHome(display.display, { name: 'paint' });
  let app, keyPaint;
  try {
    app = new App(programs.probe, home.env);
    await app.waitFor(/^loaded /, 60000);
    const file = path.join(home.app, 'app', 'index.html');
    // Each page's bytes, and how many kept bills it finds stored.
    const own = readFileSync(file);
    const all = {
      page: { bytes: own, bills: 0 },
      book: { bytes: own, bills: BOOK },
      ...Object.fromEntries(Object.entries(pages).map(([n, bytes]) => [n, { bytes, bills: 0 }])),
      minimal: { bytes: MINIMAL, bills: 0 },
    };
    const origin = await windowOrigin(home.env);
    keyPaint = startKeyPaint(programs.keyPaint, home.env);
    const times = {};
    const missed = {};

    // Puts `bytes` in the page file and `bills` kept bills in storage, and reloads the
    // view, as the program's own page.
    const show = async ({ bytes, bills }) => {
      const loads = app.count('loaded ');
      writeFileSync(`${file}.next`, bytes);
      renameSync(`${file}.next`, file);
      // A reloaded page that takes back its scroll position moves what is watched.
      await app.evaluate(
        `${storingBills(bills)} history.scrollRestoration = 'manual';` +
          ' setTimeout(() => location.reload(), 0); return true;',
      );
      await until('the reloaded page', () => app.count('loaded ') > loads, 30000);
    };
    // Types keys into the field, timing each (or, with `counting`, counting the page's
    // text changes instead): gives the text changes per key when counting.
    const typeInto = async (name, spec, counting = false) => {
      const isFocused = `return document.activeElement === document.querySelector(${JSON.stringify(spec.field)});`;
      // A click now and then does not reach the field (the engine still busy with the
      // page's set-up, or the page still moving as it settles): the field is found and
      // clicked again until it has the focus.
      let at;
      await until(`the focus in ${spec.field} (${name})`, async () => {
        at = await app.evaluate(placeScript(spec));
        if (!at) return true;
        const [fx, fy] = at.field.map(Math.round);
        await click(home.env, [origin.x + fx, origin.y + fy]);
        return app.evaluate(isFocused);
      });
      if (!at) return;
      const [left, top, width, height] = at.shows;
      const x0 = Math.max(0, Math.floor(left));
      const y0 = Math.max(0, Math.floor(top));
      const x1 = Math.min(at.view[0], Math.ceil(left + width));
      const y1 = Math.min(at.view[1], Math.ceil(top + height));
      if (x1 <= x0 || y1 <= y0) throw new Error(`${spec.shows} is not in view (${name})`);
      const rect = [origin.x + x0, origin.y + y0, x1 - x0, y1 - y0];
      for (let i = 0; i < keys; i++) {
        if (counting && i === 2) await app.evaluate(COUNT_CHANGES);
        const ms = await keyPaint.key(spec.keys[i % spec.keys.length], rect);
        if (i < 2 || counting) continue; // the first keys after a load or a click warm the field up
        const bucket = ms === null ? missed : times;
        ((bucket[name] ??= {})[spec.label] ??= []).push(ms);
      }
      if (counting) return (await app.evaluate('return window.textChanges;')) / (keys - 2);
    };

    // How many figures a key in each field changes on the program's page, and the minimal
    // page showing as many, for each count.
    await show(all.page);
    await app.evaluate(SETUP);
    const figures = {};
    for (const spec of PAINT_FIELDS) {
      const count = Math.max(1, Math.round(await typeInto('page', spec, true)));
      figures[spec.label] = count;
      all[`figures ${count}`] ??= { bytes: figuresPage(count), bills: 0 };
    }

    const names = Object.keys(all).filter((n) => n !== 'minimal');
    for (let b = 0; b < blocks; b++) {
      // Each page beside the minimal one, the minimal first in every other block.
      for (const name of names) {
        const pair = b % 2 ? ['minimal', name] : [name, 'minimal'];
        for (const n of pair) {
          await show(all[n]);
          await app.evaluate(SETUP);
          for (const spec of [...PAINT_FIELDS, MINIMAL_FIELD]) await typeInto(n, spec);
        }
      }
    }
    const figure = (name, label) =>
      times[name]?.[label] || missed[name]?.[label]
        ? {
            label,
            ms: times[name]?.[label] ? median(times[name][label]) : null,
            keys: times[name]?.[label]?.length ?? 0,
            missed: missed[name]?.[label]?.length ?? 0,
          }
        : null;
    return {
      minimal: figure('minimal', MINIMAL_FIELD.label),
      floors: Object.fromEntries(
        Object.entries(figures).map(([label, count]) => [
          label,
          { figures: count, ...figure(`figures ${count}`, MINIMAL_FIELD.label) },
        ]),
      ),
      pages: Object.fromEntries(
        names
          .filter((n) => !n.startsWith('figures '))
          .map((n) => [
            n,
            [...PAINT_FIELDS, MINIMAL_FIELD].map((spec) => figure(n, spec.label)).filter(Boolean),
          ]),
      ),
    };
  } finally {
    await keyPaint?.stop();
    app?.kill();
    await app?.exited;
    await display.stop();
    await home.remove();
  }
}

// Run on its own: the table of key to paint for the program's page and any variants.
if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const argv = process.argv.slice(2);
  const options = { pages: {} };
  let build = null;
  for (let i = 0; i < argv.length; i++) {
    if (argv[i] === '--blocks') options.blocks = Number(argv[++i]);
    else if (argv[i] === '--keys') options.keys = Number(argv[++i]);
    else if (!build) build = path.resolve(argv[i]);
    else options.pages[path.basename(argv[i])] = readFileSync(argv[i]);
  }
  if (!build) throw new Error('usage: node bench/paint.mjs <build dir> [<page file>...]');
  const programs = JSON.parse(readFileSync(path.join(build, 'bench-programs.json'), 'utf8'));
  const result = await measurePaint(programs, options);
  const { minimal, floors } = result;
  const times = (f) => (f ? `${f.ms?.toFixed(1)} ms (${f.keys} keys, ${f.missed} missed)` : '—');
  const ratio = (f, to) => (f?.ms && to?.ms ? (f.ms / to.ms).toFixed(2) : '—');
  console.log(`minimal page: ${times(minimal)}`);
  for (const [label, floor] of Object.entries(floors))
    console.log(`minimal page with ${floor.figures} figure(s) (${label}): ${times(floor)}`);
  for (const [name, rows] of Object.entries(result.pages))
    for (const f of rows)
      console.log(
        `${name}, ${f.label}: ${times(f)}, ${ratio(f, minimal)}× the minimal page` +
          (floors[f.label] ? `, ${ratio(f, floors[f.label])}× as many figures` : ''),
      );
}
