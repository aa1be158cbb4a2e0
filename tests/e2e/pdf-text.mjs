// The text of a PDF that cairo wrote (the engine's print to file), enough for a test to read
// what was printed: each page content's shown strings, decoded through their fonts'
// ToUnicode maps, in drawing order, joined without separators.
import { inflateSync } from 'node:zlib';

function objects(pdf) {
  const found = new Map();
  for (const m of pdf.toString('latin1').matchAll(/(\d+) 0 obj(.*?)endobj/gs))
    found.set(Number(m[1]), m[2]);
  return found;
}

function streamOf(body) {
  const m = /stream\r?\n(.*)\r?\nendstream/s.exec(body);
  if (!m) return null;
  try {
    return inflateSync(Buffer.from(m[1], 'latin1')).toString('latin1');
  } catch {
    return null;
  }
}

const utf16 = (hex) => Buffer.from(hex, 'hex').swap16().toString('utf16le');

// A ToUnicode map: code (hex text, lower case) to its characters.
function unicodeMap(text) {
  const map = new Map();
  for (const [, block] of text.matchAll(/beginbfchar(.*?)endbfchar/gs))
    for (const [, code, chars] of block.matchAll(/<([0-9a-f]+)>\s*<([0-9a-f]+)>/gi))
      map.set(code.toLowerCase(), utf16(chars));
  for (const [, block] of text.matchAll(/beginbfrange(.*?)endbfrange/gs))
    for (const [, from, to, chars] of block.matchAll(
      /<([0-9a-f]+)>\s*<([0-9a-f]+)>\s*<([0-9a-f]+)>/gi,
    )) {
      const first = parseInt(from, 16);
      const base = parseInt(chars, 16);
      for (let c = first; c <= parseInt(to, 16); c++)
        map.set(c.toString(16).padStart(from.length, '0'), String.fromCodePoint(base + c - first));
    }
  return map;
}

export function pdfText(pdf) {
  const objs = objects(pdf);
  const fonts = new Map();
  for (const body of objs.values()) {
    const resources = /\/Font\s*<<(.*?)>>/s.exec(body);
    if (!resources) continue;
    for (const [, name, ref] of resources[1].matchAll(/\/([\w-]+)\s+(\d+) 0 R/g)) {
      const toUnicode = /\/ToUnicode (\d+) 0 R/.exec(objs.get(Number(ref)) ?? '');
      const text = toUnicode && streamOf(objs.get(Number(toUnicode[1])));
      if (text) fonts.set(name, unicodeMap(text));
    }
  }
  let shown = '';
  for (const body of objs.values()) {
    const content = streamOf(body);
    if (content === null || !/ Tf\b/.test(content)) continue;
    let map = new Map();
    for (const m of content.matchAll(/\/([\w-]+) [\d.]+ Tf|\[(.*?)\]\s*TJ|<([0-9a-f]+)>\s*Tj/gis)) {
      if (m[1]) {
        map = fonts.get(m[1]) ?? new Map();
        continue;
      }
      const codes = m[2] ? [...m[2].matchAll(/<([0-9a-f]+)>/gi)].map((x) => x[1]) : [m[3]];
      const width = map.size > 0 ? [...map.keys()][0].length : 2;
      for (const hex of codes)
        for (let i = 0; i < hex.length; i += width)
          shown += map.get(hex.slice(i, i + width).toLowerCase()) ?? '\ufffd';
    }
  }
  return shown;
}
