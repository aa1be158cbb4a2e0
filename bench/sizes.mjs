// Sizes: the page, and executables stripped of their symbols (a stripped copy is
// measured; the build's own file is left as it is).
import { execFileSync } from 'node:child_process';
import {
  copyFileSync,
  existsSync,
  mkdtempSync,
  readdirSync,
  readFileSync,
  rmSync,
  statSync,
} from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';

export const fileSize = (file) => statSync(file).size;

/** Size in bytes of a stripped copy of `file`, made with `strip` (a program name). */
export function strippedSize(file, strip = 'strip') {
  const dir = mkdtempSync(join(tmpdir(), 'tallimore-strip-'));
  try {
    const copy = join(dir, 'copy');
    copyFileSync(file, copy);
    execFileSync(strip, ['--strip-all', copy], { stdio: ['ignore', 'ignore', 'pipe'] });
    return fileSize(copy);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

/** The Windows build's tallimore.exe under `buildDir`, or null. */
export function findWindowsExe(buildDir) {
  if (!existsSync(buildDir)) return null;
  const found = [];
  const walk = (dir, depth) => {
    for (const entry of readdirSync(dir, { withFileTypes: true })) {
      const path = join(dir, entry.name);
      if (entry.isDirectory() && depth < 4 && entry.name !== 'CMakeFiles') walk(path, depth + 1);
      else if (entry.isFile() && entry.name.toLowerCase() === 'tallimore.exe') found.push(path);
    }
  };
  walk(buildDir, 0);
  found.sort((a, b) => a.length - b.length);
  return found[0] ?? null;
}

// ---- What the Windows executable is made of ----------------------------------

// The parts of an executable, in the order they are reported, and how an input file of
// the link map is sorted into them.
export const PARTS = [
  { key: 'page', label: 'page (compiled in)' },
  { key: 'resources', label: 'icons (resource section)' },
  { key: 'code', label: "Tallimore's own code" },
  { key: 'cxxRuntime', label: 'C++ runtime (libstdc++, libgcc)' },
  { key: 'cRuntime', label: 'C runtime and Windows imports (mingw-w64)' },
  { key: 'layout', label: 'headers, relocations, padding and alignment' },
];

function partOf(section, file) {
  if (!/\.(o|obj|res)\)?$/.test(file)) return 'layout'; // made by the linker itself (base relocations)
  if (section === '.rsrc') return 'resources';
  if (/page_data\.[^/]*$/.test(file)) return 'page';
  const library = /([^/]+\.a)\(/.exec(file)?.[1] ?? '';
  if (/^lib(stdc\+\+|supc\+\+|gcc|gcc_eh)\.a$/.test(library)) return 'cxxRuntime';
  if (file.startsWith('/')) return 'cRuntime'; // the toolchain's start-up objects and libraries
  return 'code';
}

// Output sections that take no room in the file (uninitialised data) or that the strip
// removes (debugging information).
const notInFile = (section) =>
  section === '.bss' || /^\.(z?debug|stab)/.test(section) || section === '/DISCARD/';

/**
 * Bytes per part (keys of PARTS) of an executable of `fileBytes` bytes, from the GNU ld
 * link map text that made it. Every input section placed in an output section that
 * the file holds counts for its input file's part; the rest (headers, what the linker
 * makes itself, fill between sections, rounding of sections to the file alignment) is
 * `layout`.
 */
export function partsFromLinkMap(map, fileBytes) {
  const parts = Object.fromEntries(PARTS.map((p) => [p.key, 0]));
  const start = map.indexOf('\nLinker script and memory map');
  if (start < 0) throw new Error('not a GNU ld link map');
  const lines = map.slice(start).split('\n');
  let output = null; // the output section being read
  let pending = null; // an input section whose name stood alone on its line
  const place = (size, file) => {
    if (!output || notInFile(output)) return;
    const part = partOf(output, file.trim());
    if (part !== 'layout') parts[part] += size;
  };
  for (const line of lines) {
    let m;
    if (
      (m = /^(\S+)(?:\s+0x[0-9a-f]+\s+0x[0-9a-f]+)?\s*$/i.exec(line)) &&
      !line.startsWith('LOAD ')
    ) {
      output = m[1];
      pending = null;
    } else if ((m = /^ ([^\s*]\S*)\s+0x[0-9a-f]+\s+0x([0-9a-f]+)\s+(\S.*)$/i.exec(line))) {
      place(parseInt(m[2], 16), m[3]);
      pending = null;
    } else if ((m = /^ (\S+)\s*$/.exec(line)) && !m[1].startsWith('*')) {
      pending = m[1];
    } else if (pending && (m = /^\s+0x[0-9a-f]+\s+0x([0-9a-f]+)\s+(\S.*)$/i.exec(line))) {
      place(parseInt(m[1], 16), m[2]);
      pending = null;
    } else {
      pending = null;
    }
  }
  const counted = Object.values(parts).reduce((a, b) => a + b, 0);
  parts.layout = fileBytes - counted;
  return parts;
}

/** The parts of the Windows `exe` of `fileBytes` bytes, from the link map its build writes beside it, or null. */
export function windowsExeParts(exe, fileBytes) {
  const map = join(dirname(exe), 'tallimore.map');
  return existsSync(map) ? partsFromLinkMap(readFileSync(map, 'utf8'), fileBytes) : null;
}
