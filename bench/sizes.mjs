// Sizes: the page, and executables stripped of their symbols (a stripped copy is
// measured; the build's own file is left as it is).
import { execFileSync } from 'node:child_process';
import { copyFileSync, existsSync, mkdtempSync, readdirSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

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
