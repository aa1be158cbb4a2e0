#!/usr/bin/env node
// Tallimore's benchmark: prints one table in which every figure stands beside a
// reference measured in the same run, and their ratio, because the machines it runs on
// are shared and noisy.
//
//   node bench/run.mjs <build dir> [--smoke] [--windows-build <dir>] [--this-display]
//
// <build dir> is a configured and built tree of this project (make bench passes it).
// --smoke runs every measurement once with few iterations: it shows that each figure
// can be measured, not what it is. --windows-build names the cross-built Windows tree
// (build-windows beside this checkout by default); without a tallimore.exe there, its
// size is reported as not available. --this-display runs the start-ups on the display
// named in DISPLAY instead of a private Xvfb: on a desktop with a GPU, that is how the
// engine's default policy and Tallimore's compare where the GPU takes part.
//
// Nothing here asserts a timing: the goals are printed beside the figures.
import { existsSync, readFileSync } from 'node:fs';
import { loadavg } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { measureFirstPaint } from './first-paint.mjs';
import { PEOPLE, WINDOW, measureKeystrokes, median } from './keystroke.mjs';
import { PARTS, fileSize, findWindowsExe, strippedSize, windowsExeParts } from './sizes.mjs';
import { BOOK, measurePaint } from './paint.mjs';
import { measureStartup } from './startup.mjs';

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');

const GOALS = {
  keystrokeFloorRatio: 1.25,
  bookPaintRatio: 1.05,
  startupRatio: 0.8,
  treeMemoryRatio: 0.75,
  ownMemoryRatio: 0.4,
  paintRatio: 1.5,
};

const SETTINGS = {
  full: {
    keystrokes: { events: 200, batches: 30, presses: 60 },
    bookPaints: 15,
    paint: { blocks: 4, keys: 12 },
    startup: {
      runs: 8,
      warmup: 1,
      idle: { quietMs: 1000, maxMs: 8000 },
      typing: { keys: 30, intervalMs: 100, tailMs: 3000, settle: { quietMs: 500, maxMs: 4000 } },
      heldRuns: 3,
      heldWaitMs: 10000,
    },
  },
  smoke: {
    keystrokes: { events: 200, batches: 3, presses: 6 },
    bookPaints: 1,
    paint: { blocks: 1, keys: 4 },
    startup: {
      runs: 1,
      warmup: 0,
      idle: { quietMs: 300, maxMs: 2000 },
      typing: { keys: 4, intervalMs: 100, tailMs: 500, settle: { quietMs: 300, maxMs: 2000 } },
      heldRuns: 1,
      heldWaitMs: 10000,
    },
  },
};

function parseArgs(argv) {
  const args = { build: null, smoke: false, windowsBuild: path.join(ROOT, 'build-windows') };
  for (let i = 0; i < argv.length; i++) {
    const a = argv[i];
    if (a === '--smoke') args.smoke = true;
    else if (a === '--this-display') args.display = process.env.DISPLAY;
    else if (a === '--windows-build' && i + 1 < argv.length)
      args.windowsBuild = path.resolve(argv[++i]);
    else if (!a.startsWith('--') && !args.build) args.build = path.resolve(a);
    else throw new Error(`unknown argument: ${a}`);
  }
  if (!args.build)
    throw new Error(
      'usage: node bench/run.mjs <build dir> [--smoke] [--windows-build <dir>] [--this-display]',
    );
  if ('display' in args && !args.display)
    throw new Error('--this-display: DISPLAY is not set (an X display, or Xwayland)');
  return args;
}

function programsOf(build) {
  const file = path.join(build, 'bench-programs.json');
  if (!existsSync(file))
    throw new Error(`${file} is missing: configure and build ${build} first (make build)`);
  const programs = JSON.parse(readFileSync(file, 'utf8'));
  for (const [name, exe] of Object.entries(programs))
    if (!existsSync(exe))
      throw new Error(`${name} (${exe}) has not been built: build ${build} first`);
  return programs;
}

// ---- Formatting ------------------------------------------------------------

const ms = (x, digits = 3) => `${x.toFixed(digits)} ms`;
const mib = (bytes) => `${(bytes / 1048576).toFixed(1)} MiB`;
const bytes = (n) => `${n.toLocaleString('en-US')} B`;
const ratio = (a, b) => (b > 0 ? (a / b).toFixed(2) : '—');
const verdict = (ok, goal) => `${goal}: ${ok ? 'met' : 'not met'}`;

function table(rows) {
  const head = ['Measure', 'Tallimore', 'Reference', 'Ratio', 'Goal'];
  const all = [head, ...rows];
  const widths = head.map((_, c) => Math.max(...all.map((r) => [...r[c]].length)));
  const line = (r) =>
    `| ${r.map((cell, c) => cell + ' '.repeat(widths[c] - [...cell].length)).join(' | ')} |`;
  return [
    line(head),
    `|${widths.map((w) => '-'.repeat(w + 2)).join('|')}|`,
    ...rows.map(line),
  ].join('\n');
}

// The held starts' first paint: the median of those that painted, and how many did.
function heldFirstPaint(runs, waitMs) {
  const painted = runs.filter((r) => r.ms !== null).map((r) => r.ms);
  const bound = `${(waitMs / 1000).toFixed(0)} s`;
  if (!painted.length) return { ms: null, painted: 0, text: `> ${bound} (not painted)` };
  const text =
    ms(median(painted), 0) +
    (painted.length < runs.length
      ? ` (${painted.length} of ${runs.length} painted within ${bound})`
      : '');
  return { ms: median(painted), painted: painted.length, text };
}

// ---- Main ------------------------------------------------------------------

async function main() {
  const args = parseArgs(process.argv.slice(2));
  const mode = args.smoke ? 'smoke' : 'full';
  const settings = SETTINGS[mode];
  const programs = programsOf(args.build);
  const pageFile = path.join(args.build, 'page', 'index.html');
  const started = Date.now();
  const load = loadavg()[0];

  const keys = await measureKeystrokes(settings.keystrokes);
  const bookKeys = await measureKeystrokes({ ...settings.keystrokes, bills: BOOK });
  const bookPaint = await measureFirstPaint({ runs: settings.bookPaints, bills: BOOK });
  const paint = await measurePaint(programs, settings.paint);
  const starts = await measureStartup(programs, pageFile, {
    ...settings.startup,
    display: args.display,
  });

  const pageBytes = fileSize(pageFile);
  const linuxBytes = strippedSize(programs.tallimore);
  const bareBytes = strippedSize(programs.bareWindow);
  const windowsExe = findWindowsExe(args.windowsBuild);
  let windowsBytes = null;
  let windowsParts = null;
  let windowsNote = 'not available (no tallimore.exe in the Windows build)';
  if (windowsExe) {
    try {
      windowsBytes = strippedSize(windowsExe, 'x86_64-w64-mingw32-strip');
      windowsParts = windowsExeParts(windowsExe, windowsBytes);
    } catch (e) {
      windowsNote = `not available (${e.message.split('\n')[0]})`;
    }
  }

  const rows = [];
  for (const f of keys.fields)
    rows.push([
      `Keystroke → summary, ${f.label}`,
      ms(f.ms),
      `${ms(f.floorMs)} (text-write floor)`,
      f.ratio.toFixed(2),
      verdict(f.ratio <= GOALS.keystrokeFloorRatio, `≤ ${GOALS.keystrokeFloorRatio.toFixed(2)}`),
    ]);
  rows.push([
    `Keystroke, ${keys.noop.label} (event stopped at the field)`,
    ms(keys.noop.ms),
    `${ms(keys.fields[0].floorMs)} (text-write floor, ${keys.fields[0].label})`,
    ratio(keys.noop.ms, keys.fields[0].floorMs),
    '—',
  ]);
  for (const f of bookKeys.fields)
    rows.push([
      `Keystroke → summary, ${f.label}, ${BOOK} kept bills`,
      ms(f.ms),
      `${ms(f.floorMs)} (text-write floor)`,
      f.ratio.toFixed(2),
      verdict(f.ratio <= GOALS.keystrokeFloorRatio, `≤ ${GOALS.keystrokeFloorRatio.toFixed(2)}`),
    ]);
  rows.push([
    `First paint in Chromium, ${BOOK} kept bills`,
    ms(bookPaint.ms, 1),
    `${ms(bookPaint.emptyMs, 1)} (no bill kept)`,
    bookPaint.ratio.toFixed(2),
    verdict(bookPaint.ratio <= GOALS.bookPaintRatio, `≤ ${GOALS.bookPaintRatio.toFixed(2)}`),
  ]);
  const pressed = keys.fields.reduce((n, f) => n + f.frames.events, 0);
  const nextFrame = keys.fields.reduce((n, f) => n + f.frames.next, 0);
  rows.push([
    'Keystrokes painted in the next frame',
    `${nextFrame} of ${pressed}`,
    `${pressed} keystrokes`,
    ratio(nextFrame, pressed),
    verdict(nextFrame === pressed && pressed > 0, 'every one'),
  ]);

  // Key to screen: the median of the keys that painted, and how many of them never did.
  const onScreen = (f) =>
    (f.ms === null ? 'not painted' : ms(f.ms, 1)) +
    (f.missed ? ` (${f.missed} of ${f.keys + f.missed} keys never painted)` : '');
  const minimalPaint = paint.minimal.ms;
  for (const [name, book] of [
    ['page', ''],
    ['book', `, ${BOOK} kept bills`],
  ])
    for (const f of paint.pages[name]) {
      // The engine's floor for the field: the minimal page changing as many figures.
      const floor = paint.floors[f.label];
      const known = (x) => x !== null && x !== undefined && minimalPaint !== null;
      rows.push([
        `Key → on screen, Linux program, ${f.label}${book}`,
        onScreen(f),
        `${onScreen(paint.minimal)} (same window, minimal page); ` +
          `${floor.ms ? ms(floor.ms, 1) : 'not painted'} (it changing ${floor.figures} figure${floor.figures === 1 ? '' : 's'}, as this key does)`,
        known(f.ms)
          ? `${ratio(f.ms, minimalPaint)}; ${floor.ms ? ratio(f.ms, floor.ms) : '—'}`
          : '—',
        verdict(
          known(f.ms) && f.ms / minimalPaint <= GOALS.paintRatio,
          `≤ ${GOALS.paintRatio.toFixed(2)}`,
        ),
      ]);
    }

  const n = starts.ours.length;
  const figures = [];
  // Each round starts every contender once, back to back: the median of the rounds'
  // ratios follows the machine's load as it drifts better than a ratio of medians.
  const roundRatio = (runs, references, key) =>
    median(runs.map((run, i) => run[key] / references[i][key]));
  // The program, then the program keeping the engine's default policy, each beside the
  // bare window.
  const besideBare = (label, key, text, goal) => {
    const bare = median(starts.bare.map((r) => r[key]));
    figures.push(bare);
    return [
      [label, starts.ours, goal],
      [`${label}, engine's default GPU policy`, starts.engineDefault, null],
    ].map(([name, runs, g]) => {
      const value = median(runs.map((r) => r[key]));
      const r = roundRatio(runs, starts.bare, key);
      figures.push(value, r);
      return [
        name,
        text(value),
        `${text(bare)} (bare WebKitGTK window)`,
        r.toFixed(2),
        g === null ? '—' : verdict(r <= g, `≤ ${g.toFixed(2)}`),
      ];
    });
  };
  rows.push(
    ...besideBare('Start-up, exec → first paint', 'ms', (x) => ms(x, 0), GOALS.startupRatio),
  );
  const oursMs = median(starts.ours.map((r) => r.ms));
  const held = heldFirstPaint(starts.held.runs, settings.startup.heldWaitMs);
  rows.push([
    `Start-up, exec → first paint, font request held (median of ${starts.held.runs.length})`,
    held.text,
    `${ms(oursMs, 0)} (first paint, request not held)`,
    held.ms === null ? '—' : ratio(held.ms, oursMs),
    verdict(held.painted === starts.held.runs.length, 'painted every time'),
  ]);
  rows.push(
    ...besideBare('Memory once idle, whole tree (PSS)', 'bytes', mib, GOALS.treeMemoryRatio),
    ...besideBare('Own allocations once idle', 'ownBytes', mib, GOALS.ownMemoryRatio),
    ...besideBare('Processor time per real keystroke', 'keystrokeMs', (x) => ms(x, 1), null),
  );
  rows.push([
    'Page (the assembled index.html)',
    bytes(pageBytes),
    `${bytes(linuxBytes)} (Linux executable)`,
    ratio(pageBytes, linuxBytes),
    '—',
  ]);
  rows.push([
    'Linux executable, stripped',
    bytes(linuxBytes),
    `${bytes(bareBytes)} (bare window, stripped)`,
    ratio(linuxBytes, bareBytes),
    '—',
  ]);
  rows.push([
    'Windows executable, stripped',
    windowsBytes === null ? windowsNote : bytes(windowsBytes),
    windowsBytes === null ? '—' : `${bytes(linuxBytes)} (Linux executable)`,
    windowsBytes === null ? '—' : ratio(windowsBytes, linuxBytes),
    '—',
  ]);
  if (windowsBytes !== null)
    for (const part of PARTS)
      rows.push([
        `Windows executable: ${part.label}`,
        windowsParts
          ? bytes(windowsParts[part.key])
          : 'not available (no link map beside tallimore.exe)',
        `${bytes(windowsBytes)} (Windows executable)`,
        windowsParts ? ratio(windowsParts[part.key], windowsBytes) : '—',
        '—',
      ]);

  const twice = keys.fields.filter((f) => f.frames.changes > 0);
  const contenders = [starts.ours, starts.engineDefault, starts.bare];
  const unsettled = contenders.flat().filter((r) => !r.settled).length;
  const typing = settings.startup.typing;
  const notes = [
    `Tallimore benchmark, ${mode} run, ${new Date(started).toISOString().slice(0, 16).replace('T', ' ')} UTC, ` +
      `load average ${load.toFixed(2)} at the start.`,
    `Keystrokes: Chromium, window ${WINDOW.width}×${WINDOW.height}, median of ${keys.batches} batches × ${keys.events} "input" events, ` +
      `each followed by a forced layout, rates and split open with ${PEOPLE} people (${keys.fields.map((f) => `${f.label}: ${f.detail}`).join('; ')}); ` +
      'text-write floor: the same field, its event stopped before the page sees it and only the texts precomputed for its value written; ' +
      `next frame: ${keys.fields[0].frames.events} real keystrokes per field, frame interval ${keys.interval.toFixed(1)} ms.`,
    `With ${BOOK} kept bills: the same keystrokes on a page that finds ${BOOK} quarters stored (Past bills closed, as at ` +
      `a start); first paint: Chromium's first-contentful-paint from the navigation's start, the page with them and without, ` +
      `the median of ${settings.bookPaints} rounds' ratios.`,
    `Key → on screen: the Linux program (its end-to-end build, which sets the page up: rates open, a split of ${PEOPLE} people) ` +
      `on a private Xvfb, keys sent through the X server, each timed until the pixels of what shows its result change (the total; ` +
      `for the split's fields the first person's share), read from the screen; median of ${paint.pages.page[0].keys + paint.pages.page[0].missed} keys per field ` +
      `in ${settings.paint.blocks} block(s), alternating with the same window showing a minimal page (one field, one total) ` +
      'and the minimal page changed to show as many figures as a key in the field changes on the page (its text changes per key, ' +
      "counted), all changing with every key: the second ratio is against that, the engine's floor for the field; " +
      `with ${BOOK} kept bills: the same page finding them stored (Past bills closed); a key whose result did not change ` +
      'the screen within 2 s is counted as never painted and left out of the median.',
    `Start-up: ${args.display ? `display ${args.display}` : 'Xvfb (software rendering, no GPU)'}, ${n} rounds after ${settings.startup.warmup} uncounted, each starting Tallimore, ` +
      "Tallimore keeping the engine's default hardware-acceleration policy (TALLIMORE_ENGINE_DEFAULT_GPU_POLICY=1) " +
      "and the bare window (the engine's defaults) in a rotating order; each figure is the median over the rounds, " +
      "each ratio the median of the rounds' ratios; " +
      `memory once the whole process tree used no processor for ${settings.startup.idle.quietMs} ms` +
      (unsettled
        ? ` (${unsettled} start(s) never settled within ${settings.startup.idle.maxMs} ms)`
        : '') +
      `; processes: ${contenders.map((c) => c[0].processes).join(', ')} in that order. ` +
      'Own allocations: the anonymous memory (the heaps among it) and shared memory (frame buffers) of the tree, PSS. ' +
      'First paint: the first frame on screen in which the view is not all one colour. ' +
      `Real keystrokes: then a click into the electricity usage field and ${typing.keys} keystrokes through the X server, ` +
      `"1" and BackSpace in turn, ${typing.intervalMs} ms apart; the processor time of the whole tree from the first ` +
      `until ${(typing.tailMs / 1000).toFixed(1)} s after the last, per keystroke.`,
    `Font request held: ${starts.held.runs.length} more start(s) of Tallimore with every engine request sent through a proxy ` +
      'on 127.0.0.1 that accepts and never answers ' +
      (starts.held.accepted
        ? `(${starts.held.accepted} connection(s) held)`
        : '(no request reached it, so nothing was held)') +
      `, each given ${(settings.startup.heldWaitMs / 1000).toFixed(0)} s to paint.`,
  ];
  const policyEffect = [
    ['first paint', 'ms'],
    ['tree memory', 'bytes'],
    ['own allocations', 'ownBytes'],
    ['processor time per keystroke', 'keystrokeMs'],
  ].map(
    ([what, key]) => `${what} ${roundRatio(starts.ours, starts.engineDefault, key).toFixed(2)}`,
  );
  notes.push(
    `Tallimore against itself keeping the engine's default GPU policy, same rounds: ${policyEffect.join(', ')}.`,
  );
  if (windowsParts)
    notes.push(
      "Windows executable's parts: the input sections of its link map (tallimore.map beside it) summed by where they " +
        "come from; the last part is what no object file accounts for (headers, the linker's relocations, fill, rounding to the file alignment).",
    );
  for (const f of twice)
    notes.push(
      `Keystrokes in the ${f.label} fired "change" as well as "input" (${f.frames.changes} of ${f.frames.events}): ` +
        'the page handles such a keystroke twice; the figure above is for the "input" event alone.',
    );
  console.log(`${notes.join('\n')}\n\n${table(rows)}`);
  console.log(`\n(${((Date.now() - started) / 1000).toFixed(0)} s)`);

  // Only a measurement that failed to produce a number fails the run.
  figures.push(
    ...keys.fields.flatMap((f) => [f.ms, f.floorMs]),
    ...bookKeys.fields.flatMap((f) => [f.ms, f.floorMs]),
    bookPaint.ms,
    bookPaint.emptyMs,
    keys.noop.ms,
    paint.minimal.ms,
    ...[paint.pages.page, paint.pages.book].map((fs) => Math.max(...fs.map((f) => f.ms ?? 0))),
    pageBytes,
    linuxBytes,
  );
  if (!figures.every((x) => Number.isFinite(x) && x > 0) || pressed === 0) {
    console.error('bench: some figure could not be measured');
    process.exitCode = 1;
  }
}

main().catch((e) => {
  console.error(`bench: ${e.stack || e}`);
  process.exitCode = 1;
});
