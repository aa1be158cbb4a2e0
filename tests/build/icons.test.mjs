// The committed icon images are what resources/make-icons.mjs draws (so a change to the
// drawing was not left unrendered), and they show the described picture: transparent
// corners, the green square, the yellow bolt in the middle.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, it } from 'node:test';
import { drawIcon } from '../../resources/make-icons.mjs';

const SIZES = process.env.TALLIMORE_ICON_SIZES.split(' ').map(Number);
const resources = join(dirname(fileURLToPath(import.meta.url)), '..', '..', 'resources');

// RGBA bytes of a PNG file, decoded by ImageMagick (not by our own encoder).
function decode(file) {
  const size = execFileSync('identify', ['-format', '%w %h', file], { encoding: 'utf8' });
  const rgba = execFileSync('convert', [file, '-depth', '8', 'rgba:-'], { maxBuffer: 1 << 24 });
  return { size: size.split(' ').map(Number), rgba };
}

const pixel = (rgba, size, x, y) => [...rgba.subarray((y * size + x) * 4, (y * size + x) * 4 + 4)];

describe('icon images', () => {
  for (const size of SIZES) {
    it(`icon-${size}.png is the generator's ${size} px drawing`, () => {
      const {
        size: [w, h],
        rgba,
      } = decode(join(resources, `icon-${size}.png`));
      assert.deepEqual([w, h], [size, size]);
      assert.ok(rgba.equals(drawIcon(size)), 'pixels differ: build the target icons');
      for (const [x, y] of [
        [0, 0],
        [size - 1, 0],
        [0, size - 1],
        [size - 1, size - 1],
      ])
        assert.equal(pixel(rgba, size, x, y)[3], 0, `corner ${x},${y} not transparent`);
      assert.deepEqual(pixel(rgba, size, Math.floor(size / 2), 1), [0x0f, 0x6b, 0x5c, 255]);
      if (size >= 32)
        assert.deepEqual(pixel(rgba, size, size / 2, size / 2), [0xff, 0xce, 0x5c, 255]);
    });
  }
});
