// A small reader of Windows PE files: headers, imported DLLs and the resource tree.
// Throws on anything malformed rather than guessing.

const IMAGE_DIRECTORY_IMPORT = 1;
const IMAGE_DIRECTORY_RESOURCE = 2;
const IMAGE_DIRECTORY_DELAY_IMPORT = 13;

export const MACHINE_AMD64 = 0x8664;
export const PE32_PLUS = 0x20b;
export const SUBSYSTEM_WINDOWS_GUI = 2;
export const RT_ICON = 3;
export const RT_VERSION = 16;
export const RT_GROUP_ICON = 14;
export const RT_MANIFEST = 24;

function check(condition, what) {
  if (!condition) throw new Error(`not a valid PE file: ${what}`);
}

export function readPe(buffer) {
  check(buffer.length > 0x40 && buffer.toString('latin1', 0, 2) === 'MZ', 'no MZ header');
  const pe = buffer.readUInt32LE(0x3c);
  check(buffer.toString('latin1', pe, pe + 4) === 'PE\0\0', 'no PE signature');
  const coff = pe + 4;
  const machine = buffer.readUInt16LE(coff);
  const sectionCount = buffer.readUInt16LE(coff + 2);
  const optionalSize = buffer.readUInt16LE(coff + 16);
  const characteristics = buffer.readUInt16LE(coff + 18);
  const optional = coff + 20;
  const magic = buffer.readUInt16LE(optional);
  check(magic === PE32_PLUS || magic === 0x10b, `optional header magic ${magic.toString(16)}`);
  const plus = magic === PE32_PLUS;
  const subsystem = buffer.readUInt16LE(optional + 68);
  const directoryCount = buffer.readUInt32LE(optional + (plus ? 108 : 92));
  const directories = [];
  for (let i = 0; i < directoryCount; i++) {
    const at = optional + (plus ? 112 : 96) + i * 8;
    directories.push({ rva: buffer.readUInt32LE(at), size: buffer.readUInt32LE(at + 4) });
  }
  const sections = [];
  for (let i = 0; i < sectionCount; i++) {
    const at = optional + optionalSize + i * 40;
    sections.push({
      name: buffer.toString('latin1', at, at + 8).replace(/\0+$/, ''),
      virtualSize: buffer.readUInt32LE(at + 8),
      rva: buffer.readUInt32LE(at + 12),
      rawSize: buffer.readUInt32LE(at + 16),
      rawOffset: buffer.readUInt32LE(at + 20),
    });
  }

  const offsetOf = (rva) => {
    for (const s of sections) {
      if (rva >= s.rva && rva < s.rva + Math.max(s.virtualSize, s.rawSize)) {
        const offset = s.rawOffset + (rva - s.rva);
        check(offset < buffer.length, 'address outside the file');
        return offset;
      }
    }
    throw new Error(`not a valid PE file: address ${rva.toString(16)} in no section`);
  };
  const cString = (rva) => {
    const start = offsetOf(rva);
    const end = buffer.indexOf(0, start);
    check(end >= 0, 'unterminated name');
    return buffer.toString('latin1', start, end);
  };

  // Import descriptors are 20 bytes with the name at +12; delay-load ones 32 bytes, name at +4.
  const dllNames = (directory, size, nameAt) => {
    const names = [];
    if (!directory || directory.rva === 0) return names;
    for (let at = offsetOf(directory.rva); ; at += size) {
      const name = buffer.readUInt32LE(at + nameAt);
      if (name === 0) break;
      names.push(cString(name));
    }
    return names;
  };
  const imports = dllNames(directories[IMAGE_DIRECTORY_IMPORT], 20, 12);
  const delayImports = dllNames(directories[IMAGE_DIRECTORY_DELAY_IMPORT], 32, 4);

  // Resources: type -> id -> language -> bytes (names as strings, ids as numbers).
  const resources = new Map();
  const resourceDirectory = directories[IMAGE_DIRECTORY_RESOURCE];
  if (resourceDirectory && resourceDirectory.rva !== 0) {
    const base = offsetOf(resourceDirectory.rva);
    const entries = (offset) => {
      const named = buffer.readUInt16LE(offset + 12);
      const ids = buffer.readUInt16LE(offset + 14);
      const list = [];
      for (let i = 0; i < named + ids; i++) {
        const at = offset + 16 + i * 8;
        const nameField = buffer.readUInt32LE(at);
        const target = buffer.readUInt32LE(at + 4);
        let key;
        if (nameField & 0x80000000) {
          const s = base + (nameField & 0x7fffffff);
          key = buffer.toString('utf16le', s + 2, s + 2 + 2 * buffer.readUInt16LE(s));
        } else {
          key = nameField;
        }
        list.push({
          key,
          directory: (target & 0x80000000) !== 0,
          offset: base + (target & 0x7fffffff),
        });
      }
      return list;
    };
    for (const type of entries(base)) {
      check(type.directory, 'resource type is not a directory');
      const byId = new Map();
      for (const id of entries(type.offset)) {
        check(id.directory, 'resource id is not a directory');
        const byLanguage = new Map();
        for (const language of entries(id.offset)) {
          check(!language.directory, 'resource language is a directory');
          const rva = buffer.readUInt32LE(language.offset);
          const size = buffer.readUInt32LE(language.offset + 4);
          const start = offsetOf(rva);
          check(start + size <= buffer.length, 'resource data outside the file');
          byLanguage.set(language.key, buffer.subarray(start, start + size));
        }
        byId.set(id.key, byLanguage);
      }
      resources.set(type.key, byId);
    }
  }

  return { machine, magic, characteristics, subsystem, sections, imports, delayImports, resources };
}

/** The one language version of resource `type`/`id`, or undefined. */
export function resource(pe, type, id) {
  const languages = pe.resources.get(type)?.get(id);
  if (!languages) return undefined;
  if (languages.size !== 1)
    throw new Error(`resource ${type}/${id} has ${languages.size} languages`);
  return [...languages.values()][0];
}

/** Parses an icon group directory (GRPICONDIR with its 14-byte entries). */
export function iconGroup(bytes) {
  check(bytes.readUInt16LE(0) === 0 && bytes.readUInt16LE(2) === 1, 'icon group header');
  const count = bytes.readUInt16LE(4);
  check(bytes.length === 6 + count * 14, 'icon group length');
  const images = [];
  for (let i = 0; i < count; i++) {
    const at = 6 + i * 14;
    images.push({
      width: bytes[at] || 256,
      height: bytes[at + 1] || 256,
      colours: bytes[at + 2],
      planes: bytes.readUInt16LE(at + 4),
      bitCount: bytes.readUInt16LE(at + 6),
      bytes: bytes.readUInt32LE(at + 8),
      id: bytes.readUInt16LE(at + 12),
    });
  }
  return images;
}

/** Width and height of a PNG stream, or null when `bytes` is no PNG. */
export function pngSize(bytes) {
  const signature = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
  if (bytes.length < 24 || !bytes.subarray(0, 8).equals(signature)) return null;
  if (bytes.toString('latin1', 12, 16) !== 'IHDR') return null;
  return {
    width: bytes.readUInt32BE(16),
    height: bytes.readUInt32BE(20),
    bitDepth: bytes[24],
    colourType: bytes[25],
  };
}
