#!/usr/bin/env node
// Draws the Tallimore icon — a lightning bolt on a rounded green square — and writes it
// as 32-bit RGBA PNG files of the sizes it is given, those the build lists for the
// desktop and the Windows icon group (`cmake --build <build> --target icons` runs it):
//   node resources/make-icons.mjs 16 24 32 ...
// Plain Node, no packages: each pixel is the average of a grid of sub-samples
// (anti-aliasing), and the PNG is encoded here with node:zlib and a CRC-32 table.
import { writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { deflateSync } from 'node:zlib';

const SQUARE = [0x0f, 0x6b, 0x5c]; // #0f6b5c
const BOLT = [0xff, 0xce, 0x5c]; // #ffce5c
const RADIUS = 0.22; // corner radius as a share of the side

// The bolt as a polygon in unit coordinates (0..1, y downwards): from the top point
// down the left flank, a step to the right, the lower blade to the bottom point, up
// the right flank and a step back to the left.
const BOLT_SHAPE = [
  [0.62, 0.1],
  [0.25, 0.565],
  [0.475, 0.565],
  [0.38, 0.9],
  [0.75, 0.425],
  [0.525, 0.425],
];

function insideRoundedSquare(x, y) {
  // Distance from the nearest point of the inner rectangle [r, 1-r]^2.
  const dx = Math.max(RADIUS - x, 0, x - (1 - RADIUS));
  const dy = Math.max(RADIUS - y, 0, y - (1 - RADIUS));
  return x >= 0 && x <= 1 && y >= 0 && y <= 1 && dx * dx + dy * dy <= RADIUS * RADIUS;
}

function insidePolygon(x, y, poly) {
  let inside = false;
  for (let i = 0, j = poly.length - 1; i < poly.length; j = i++) {
    const [xi, yi] = poly[i];
    const [xj, yj] = poly[j];
    if (yi > y !== yj > y && x < ((xj - xi) * (y - yi)) / (yj - yi) + xi) inside = !inside;
  }
  return inside;
}

// RGBA pixels, straight (not premultiplied) alpha as PNG wants.
export function drawIcon(size, grid = 16) {
  const rgba = Buffer.alloc(size * size * 4);
  const n = grid * grid;
  for (let py = 0; py < size; py++) {
    for (let px = 0; px < size; px++) {
      let covered = 0;
      const sum = [0, 0, 0];
      for (let sy = 0; sy < grid; sy++) {
        for (let sx = 0; sx < grid; sx++) {
          const x = (px + (sx + 0.5) / grid) / size;
          const y = (py + (sy + 0.5) / grid) / size;
          if (!insideRoundedSquare(x, y)) continue;
          const c = insidePolygon(x, y, BOLT_SHAPE) ? BOLT : SQUARE;
          covered++;
          for (let k = 0; k < 3; k++) sum[k] += c[k];
        }
      }
      const o = (py * size + px) * 4;
      if (covered === 0) continue; // fully transparent black
      for (let k = 0; k < 3; k++) rgba[o + k] = Math.round(sum[k] / covered);
      rgba[o + 3] = Math.round((255 * covered) / n);
    }
  }
  return rgba;
}

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(buf) {
  let c = 0xffffffff;
  for (const b of buf) c = CRC_TABLE[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, 'latin1');
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])), 0);
  return Buffer.concat([head, data, crc]);
}

export function encodePng(size, rgba) {
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(size, 0);
  ihdr.writeUInt32BE(size, 4);
  ihdr[8] = 8; // bit depth
  ihdr[9] = 6; // colour type: RGBA
  // compression, filter and interlace methods stay 0
  const stride = size * 4;
  const raw = Buffer.alloc((stride + 1) * size);
  for (let y = 0; y < size; y++) {
    raw[y * (stride + 1)] = 0; // filter type None
    rgba.copy(raw, y * (stride + 1) + 1, y * stride, (y + 1) * stride);
  }
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', ihdr),
    chunk('IDAT', deflateSync(raw, { level: 9 })),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

if (process.argv[1] && fileURLToPath(import.meta.url) === process.argv[1]) {
  const out = dirname(fileURLToPath(import.meta.url));
  const sizes = process.argv.slice(2).map(Number);
  if (!sizes.length || !sizes.every((size) => Number.isInteger(size) && size > 0)) {
    console.error('usage: node make-icons.mjs <size in pixels>...');
    process.exit(2);
  }
  for (const size of sizes) {
    const file = join(out, `icon-${size}.png`);
    writeFileSync(file, encodePng(size, drawIcon(size)));
    console.log(`wrote ${file}`);
  }
}
