// The Windows executable's parts as read from a GNU ld link map: a small map in the
// linker's own layout, with the forms that trip a line-by-line reader.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { partsFromLinkMap } from './sizes.mjs';

const GCC = '/usr/lib/gcc/x86_64-w64-mingw32/12-win32';
const MAP = `Archive member included to satisfy reference by file (symbol)

libtallimore_page.a(page_data.cpp.obj)
                              CMakeFiles/tallimore.dir/objects.a(main.cpp.obj) (tallimore::embeddedPage())

Discarded input sections

 .text$_ZNSt6vectorIiSaIiEED1Ev
                0x0000000000000000      0x999 libtallimore_core.a(core.cpp.obj)
 .text          0x0000000000000000      0x777 ${GCC}/libstdc++.a(cow-string-inst.o)

Linker script and memory map

LOAD ${GCC}/../../../../x86_64-w64-mingw32/lib/crt2.o
                0x0000000140000000                __image_base__ = 0x140000000

.text           0x0000000140001000     0x1400
 *(.text)
 .text          0x0000000140001000      0x100 ${GCC}/../../../../x86_64-w64-mingw32/lib/crt2.o
                0x0000000140001080                mainCRTStartup
 .text          0x0000000140001100       0x80 CMakeFiles/tallimore.dir/objects.a(main.cpp.obj)
 *fill*         0x0000000140001180       0x10 00
 .text$_ZNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEE9_M_createERyy
                0x0000000140001190      0x300 ${GCC}/libstdc++.a(string-inst.o)
 .text$_ZN9tallimore10writePageERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE
                0x0000000140001490       0x40 libtallimore_core.a(core.cpp.obj)
 .text          0x00000001400014d0       0x20 ${GCC}/libgcc.a(_chkstk.o)

.rdata          0x0000000140003000      0x800
 .rdata         0x0000000140003000      0x5a0 libtallimore_page.a(page_data.cpp.obj)
 .rdata         0x00000001400035a0       0x60 ${GCC}/../../../../x86_64-w64-mingw32/lib/libmingwex.a(mingw_vfprintf.o)

.bss            0x0000000140004000      0x400
 .bss           0x0000000140004000      0x400 CMakeFiles/tallimore.dir/objects.a(main.cpp.obj)

.idata          0x0000000140005000      0x200
 .idata$7       0x0000000140005000        0x8 ${GCC}/../../../../x86_64-w64-mingw32/lib/libkernel32.a(libkernel32s00123.o)

.rsrc           0x0000000140006000      0x400
 .rsrc          0x0000000140006000      0x3d0 CMakeFiles/tallimore.dir/objects.a(tallimore.rc.res)

.reloc          0x0000000140007000      0x200
 .reloc         0x0000000140007000       0x1c dll stuff

.debug_info     0x0000000140008000     0x9000
 .debug_info    0x0000000140008000     0x9000 libtallimore_core.a(core.cpp.obj)
OUTPUT(tallimore.exe pei-x86-64)
`;

test('each input section counts for where it comes from; the rest is layout', () => {
  const fileBytes = 0x3000;
  const parts = partsFromLinkMap(MAP, fileBytes);
  assert.deepEqual(parts, {
    page: 0x5a0,
    resources: 0x3d0,
    code: 0x80 + 0x40, // main, and core's function named on a line of its own
    cxxRuntime: 0x300 + 0x20,
    cRuntime: 0x100 + 0x60 + 0x8,
    // Headers, fill, the linker's relocations and section rounding; nothing of the
    // discarded sections, uninitialised data or debugging information.
    layout: fileBytes - (0x5a0 + 0x3d0 + 0xc0 + 0x320 + 0x168),
  });
});

test('a file that is not a link map is refused', () => {
  assert.throws(() => partsFromLinkMap('MZ\x90\x00', 100), /not a GNU ld link map/);
});
