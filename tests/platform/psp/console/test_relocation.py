"""The relocatable module placed at other addresses equals the linker's own link of the same objects there.

    test_relocation.py --prx colv.prx --objects colv.objects --ld LD --script console.ld

A relocator of the test's own, written from the module format (segments,
relocation sections of type 0x700000A0 with 8-byte entries, HI16 paired with
the next LO16 of its section), loads the module at each base; ld links the
program's objects with the base as the link address. Every loaded byte must be
the same, and the entry point too. One base is the start of user memory, where
the emulator puts the module; the other has a low half of 0xC000, so that most
HI16/LO16 pairs must carry.
"""

import os
import struct
import subprocess
import sys
import tempfile
import unittest

from harness.main import ARGS, main

BASES = (0x08804000, 0x0990C000)
PT_LOAD, SHT_PRX_REL = 1, 0x700000A0
R_32, R_26, R_HI16, R_LO16 = 2, 4, 5, 6


def segments(data):
    """(entry, [(file offset, vaddr, filesz, memsz)], section headers) of an ELF file."""
    entry, phoff, shoff = struct.unpack_from("<III", data, 24)
    phnum, _, shnum = struct.unpack_from("<HHH", data, 44)
    loads = []
    for i in range(phnum):
        typ, off, vaddr, _, filesz, memsz, _, _ = struct.unpack_from("<8I", data, phoff + 32 * i)
        if typ == PT_LOAD:
            loads.append((off, vaddr, filesz, memsz))
    sections = [struct.unpack_from("<10I", data, shoff + 40 * i) for i in range(shnum)]
    return entry, loads, sections


def image(data, loads, base):
    """The loaded memory from base: each segment's file bytes, then zeros to its memory size."""
    end = max(vaddr + memsz for _, vaddr, _, memsz in loads)
    mem = bytearray(end)
    for off, vaddr, filesz, _ in loads:
        mem[vaddr:vaddr + filesz] = data[off:off + filesz]
    return mem


def relocate(prx, base):
    """The module's memory image and entry point when the loader places it at base."""
    entry, loads, sections = segments(prx)
    assert struct.unpack_from("<H", prx, 16)[0] == 0xFFA0, "not a relocatable module"
    mem = image(prx, loads, 0)
    at = [base + vaddr for _, vaddr, _, _ in loads]

    def word(address):
        return struct.unpack_from("<I", mem, address - base)[0]

    def put(address, value):
        struct.pack_into("<I", mem, address - base, value & 0xFFFFFFFF)

    for _, typ, _, _, off, size, _, _, _, _ in sections:
        if typ != SHT_PRX_REL:
            continue
        entries = [struct.unpack_from("<II", prx, off + 8 * i) for i in range(size // 8)]
        for i, (offset, info) in enumerate(entries):
            kind, offset_base, address_base = info & 0xFF, (info >> 8) & 0xFF, (info >> 16) & 0xFF
            where, delta = at[offset_base] + offset, at[address_base]
            value = word(where)
            if kind == R_32:
                put(where, value + delta)
            elif kind == R_26:
                target = ((value & 0x03FFFFFF) << 2) + delta
                put(where, (value & 0xFC000000) | ((target >> 2) & 0x03FFFFFF))
            elif kind == R_HI16:
                pair = next((e for e in entries[i + 1:] if e[1] & 0xFF == R_LO16), None)
                assert pair, f"R_MIPS_HI16 at 0x{where:x} has no R_MIPS_LO16 after it"
                lo_offset, lo_info = pair
                low = word(at[(lo_info >> 8) & 0xFF] + lo_offset) & 0xFFFF
                full = ((value & 0xFFFF) << 16) + (low - 0x10000 if low & 0x8000 else low) + delta
                put(where, (value & 0xFFFF0000) | (((full + 0x8000) >> 16) & 0xFFFF))
            elif kind == R_LO16:
                put(where, (value & 0xFFFF0000) | ((value + delta) & 0xFFFF))
            else:
                raise AssertionError(f"relocation type {kind} in the module")
    return mem, base + entry


def linked_at(base, folder):
    """The linker's own image and entry point for the program's objects linked at base."""
    out = os.path.join(folder, f"at-{base:08x}.elf")
    with open(ARGS.objects) as f:
        objects = f.read().split()
    subprocess.run([ARGS.ld, "-EL", f"--defsym=__colv_link_base=0x{base:x}", "-T", ARGS.script,
                    "-z", "max-page-size=256", "-o", out] + objects, check=True)
    data = open(out, "rb").read()
    entry, loads, _ = segments(data)
    assert loads[0][1] == base, f"ld linked at 0x{loads[0][1]:x}, not 0x{base:x}"
    mem = image(data, [(off, vaddr - base, filesz, memsz) for off, vaddr, filesz, memsz in loads], base)
    return mem, entry


class RelocationTest(unittest.TestCase):
    def test_module_at_each_base_is_the_linkers_link_there(self):
        prx = open(ARGS.prx, "rb").read()
        with tempfile.TemporaryDirectory() as folder:
            for base in BASES:
                with self.subTest(base=hex(base)):
                    ours, our_entry = relocate(prx, base)
                    theirs, their_entry = linked_at(base, folder)
                    self.assertEqual(our_entry, their_entry)
                    self.assertEqual(len(ours), len(theirs))
                    differ = [a for a in range(0, len(ours), 4) if ours[a:a + 4] != theirs[a:a + 4]]
                    self.assertEqual(differ, [], "words that differ from the linker's, first few at "
                                     + ", ".join(hex(base + a) for a in differ[:8]))


if __name__ == "__main__":
    main("prx", "objects", "ld", "script", description=__doc__)
