// The cross-built tallimore.exe as a file: a 64-bit GUI program, self-contained, carrying
// icon group 1 with the seven PNG images and neither manifest nor version block.
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { before, describe, test } from 'node:test';
import {
  MACHINE_AMD64,
  PE32_PLUS,
  RT_GROUP_ICON,
  RT_ICON,
  RT_MANIFEST,
  RT_VERSION,
  SUBSYSTEM_WINDOWS_GUI,
  iconGroup,
  pngSize,
  readPe,
  resource,
} from './pe.mjs';

const EXE = process.env.TALLIMORE_EXE;
const STANDIN = process.env.TALLIMORE_STANDIN;
const ICONS = process.env.TALLIMORE_ICONS;
const SIZES = process.env.TALLIMORE_ICON_SIZES.split(' ').map(Number);

// DLLs that every Windows installation has (dwmapi since Vista); the C++ runtime of the
// compiler is none of them.
const SYSTEM_DLL =
  /^(kernel32|user32|gdi32|advapi32|ole32|oleaut32|shell32|shlwapi|dwmapi|msvcrt|ucrtbase|api-ms-win-[a-z0-9-]+)\.dll$/i;

let pe;
before(async () => {
  pe = readPe(await readFile(EXE));
});

describe('tallimore.exe', () => {
  test('is a 64-bit x86 GUI program (PE32+, no console)', () => {
    assert.equal(pe.machine, MACHINE_AMD64);
    assert.equal(pe.magic, PE32_PLUS);
    assert.equal(pe.subsystem, SUBSYSTEM_WINDOWS_GUI);
    assert.equal(pe.characteristics & 0x2000, 0, 'not a DLL');
  });

  test('imports only DLLs that come with Windows', () => {
    const all = [...pe.imports, ...pe.delayImports];
    assert.ok(
      all.some((name) => /^kernel32\.dll$/i.test(name)),
      `imports: ${all}`,
    );
    for (const needed of ['user32.dll', 'ole32.dll']) {
      assert.ok(
        all.some((name) => name.toLowerCase() === needed),
        `${needed} in ${all}`,
      );
    }
    const foreign = all.filter((name) => !SYSTEM_DLL.test(name));
    assert.deepEqual(foreign, [], 'no libstdc++-6, libgcc_s or libwinpthread: linked in');
  });

  test('icon group 1 holds the seven images, each stored as the PNG file itself', async () => {
    const group = resource(pe, RT_GROUP_ICON, 1);
    assert.ok(group, 'icon group 1 exists');
    assert.deepEqual([...pe.resources.get(RT_GROUP_ICON).keys()], [1], 'the only icon group');
    const images = iconGroup(group);
    assert.deepEqual(
      images.map((image) => image.width),
      SIZES,
    );
    const ids = new Set();
    for (const image of images) {
      assert.equal(image.height, image.width);
      assert.equal(image.bitCount, 32);
      assert.equal(image.planes, 1);
      assert.equal(image.colours, 0);
      ids.add(image.id);
      const data = resource(pe, RT_ICON, image.id);
      assert.ok(data, `icon image ${image.id}`);
      assert.equal(data.length, image.bytes, 'the group states the image size');
      const png = pngSize(data);
      assert.deepEqual(png && [png.width, png.height], [image.width, image.height]);
      assert.equal(png.bitDepth, 8);
      assert.equal(png.colourType, 6, '8-bit RGBA: 32 bits per pixel');
      const file = await readFile(path.join(ICONS, `icon-${image.width}.png`));
      assert.ok(data.equals(file), `icon-${image.width}.png byte for byte`);
    }
    assert.equal(ids.size, SIZES.length, 'one image per entry');
    assert.equal(pe.resources.get(RT_ICON).size, SIZES.length, 'no stray icon images');
  });

  test('carries no manifest and no version block', () => {
    assert.equal(pe.resources.has(RT_MANIFEST), false);
    assert.equal(pe.resources.has(RT_VERSION), false);
    assert.deepEqual([...pe.resources.keys()].sort(), [RT_ICON, RT_GROUP_ICON].sort());
  });
});

describe('the reader itself', () => {
  test('tells a plain DLL apart: no icons, a DLL, exports not counted as imports', async () => {
    const dll = readPe(await readFile(STANDIN));
    assert.notEqual(dll.characteristics & 0x2000, 0);
    assert.equal(dll.resources.has(RT_GROUP_ICON), false);
    assert.ok(dll.imports.some((name) => /^user32\.dll$/i.test(name)));
  });

  test('refuses what is not a PE file', () => {
    assert.throws(() => readPe(Buffer.alloc(512)), /not a valid PE file/);
    const mz = Buffer.alloc(512);
    mz.write('MZ');
    mz.writeUInt32LE(0x80, 0x3c);
    assert.throws(() => readPe(mz), /no PE signature/);
  });
});
