#!/usr/bin/env python3
"""Reads a linked console program byte by byte: the form, record, export entry and import stubs the console's loader takes.

Usage: check-executable.py PROGRAM.elf IMPORTS-TABLE MODULE-NAME
The loader reads these bytes directly, so they are checked as bytes, with the
same facts the linker script and the stub generator were written from.
"""

import struct
import sys

LOAD_ADDRESS = 0x08804000
SECTION_ORDER = [".text", ".sceStub.text", ".lib.ent", ".lib.stub", ".rodata.sceModuleInfo",
                 ".rodata.sceResident", ".rodata.sceNid", ".rodata", ".data", ".bss"]
DISCARDED = (".MIPS.abiflags", ".reginfo", ".pdr", ".comment", ".gnu.attributes", ".note", ".mdebug",
             ".eh_frame", ".init_array", ".fini_array", ".ctors", ".dtors")
NID_MODULE_START, NID_MODULE_INFO = 0xD632ACDB, 0xF01D73A7
STUB_SLOT = struct.pack("<II", 0x03E00008, 0)  # jr $ra; nop

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
    return condition


class Elf:
    def __init__(self, path):
        self.data = open(path, "rb").read()
        d = self.data
        (self.type, self.machine, _, self.entry, phoff, shoff, self.flags, _, phentsize, phnum, shentsize,
         shnum, shstrndx) = struct.unpack_from("<HHIIIIIHHHHHH", d, 16)
        self.segments = [struct.unpack_from("<IIIIIIII", d, phoff + k * phentsize) for k in range(phnum)]
        raw = [struct.unpack_from("<IIIIIIIIII", d, shoff + k * shentsize) for k in range(shnum)]
        names = raw[shstrndx]
        self.sections = []
        for s in raw[1:]:
            name = d[names[4] + s[0] : d.index(b"\0", names[4] + s[0])].decode()
            self.sections.append({"name": name, "type": s[1], "flags": s[2], "addr": s[3], "offset": s[4],
                                  "size": s[5], "link": s[6]})
        self.symbols = {}
        for s in self.sections:
            if s["type"] == 2:  # SHT_SYMTAB
                strtab = raw[s["link"]]
                for k in range(s["size"] // 16):
                    name_off, value, _, _, _, _ = struct.unpack_from("<IIIBBH", d, s["offset"] + 16 * k)
                    start = strtab[4] + name_off
                    self.symbols[d[start : d.index(b"\0", start)].decode()] = value

    def section(self, name):
        return next((s for s in self.sections if s["name"] == name), None)

    def read(self, address, size):
        """Bytes at a loaded address, from the section that holds them."""
        for s in self.sections:
            if s["type"] != 8 and s["addr"] and s["addr"] <= address and address + size <= s["addr"] + s["size"]:
                at = s["offset"] + address - s["addr"]
                return self.data[at : at + size]
        raise ValueError(f"address {address:#x} is in no loaded section")

    def string(self, address):
        out = b""
        while not out.endswith(b"\0"):
            out += self.read(address + len(out), 1)
        return out[:-1].decode()


def read_table(path):
    libraries = {}
    for line in open(path):
        line = line.split("#", 1)[0].split()
        if line:
            libraries.setdefault(line[0], []).append(int(line[2], 16))
    return libraries


def main():
    program, table, module_name = sys.argv[1:4]
    elf = Elf(program)
    sym = elf.symbols
    check(elf.type == 2, "not an ET_EXEC file: the loader would relocate it")
    check(elf.machine == 8 and elf.flags & 0xF0000000 == 0x10000000, "not a MIPS II file")
    loads = [p for p in elf.segments if p[0] == 1]
    check(len(loads) == 1 and loads[0][2] == LOAD_ADDRESS, f"not one loadable segment at {LOAD_ADDRESS:#x}")
    check(elf.entry == sym.get("_start"), "the entry point is not _start")

    names = [s["name"] for s in elf.sections if s["flags"] & 2]  # SHF_ALLOC
    check(names == [n for n in SECTION_ORDER if n in names] and names[:1] == [".text"],
          f"loaded sections out of order: {names}")
    left = [s["name"] for s in elf.sections if s["name"].startswith(DISCARDED)]
    check(not left, f"sections the script discards are present: {left}")

    data = elf.section(".data")
    check(sym["_gp"] == ((data["addr"] + data["size"] + 15) & ~15) + 0x7FF0, "_gp is not the end of data + 0x7ff0")

    record = elf.section(".rodata.sceModuleInfo")
    check(record and record["size"] == 64, "the record's section is not 64 bytes")
    attr, minor, major = struct.unpack_from("<HBB", elf.data, record["offset"])
    name = elf.data[record["offset"] + 4 : record["offset"] + 32]
    pointers = struct.unpack_from("<5I", elf.data, record["offset"] + 32)
    check((attr, minor, major) == (0, 0, 1), "record: not a user-mode module of version 1.0")
    check(name == module_name.encode().ljust(28, b"\0"), f"record: name is {name!r}")
    ent, stub = elf.section(".lib.ent"), elf.section(".lib.stub")
    check(pointers == (sym["_gp"], ent["addr"], ent["addr"] + ent["size"], stub["addr"], stub["addr"] + stub["size"]),
          "record: the pointers are not _gp and the bounds of .lib.ent and .lib.stub")

    # The export entry: the system library, one function and one variable.
    check(ent["size"] == 16, "more than the one export entry")
    lib_name, version, attribute, words, variables, functions, entries = struct.unpack_from(
        "<IHHBBHI", elf.data, ent["offset"])
    check((lib_name, attribute, words, variables, functions) == (0, 0x8000, 4, 1, 1), "export entry malformed")
    check(struct.unpack("<4I", elf.read(entries, 16)) ==
          (NID_MODULE_START, NID_MODULE_INFO, sym["_start"], sym["module_info"]),
          "exports are not module_start and module_info")

    # One import entry per library of the table, its NIDs in the table's order.
    libraries = read_table(table)
    stubs = elf.section(".sceStub.text")
    seen, slots = [], 0
    for at in range(stub["offset"], stub["offset"] + stub["size"], 20):
        name_ptr, flags, sizes, nids_ptr, stub_ptr = struct.unpack_from("<5I", elf.data, at)
        library = elf.string(name_ptr)
        seen.append(library)
        count = sizes >> 16
        if not check(library in libraries, f"import of a library not in the table: {library}"):
            continue
        check(flags == 0x40010000 and sizes & 0xFFFF == 5, f"{library}: entry header malformed")
        nids = list(struct.unpack(f"<{count}I", elf.read(nids_ptr, 4 * count)))
        check(nids == libraries[library], f"{library}: NIDs differ from the table")
        check(stubs["addr"] <= stub_ptr and stub_ptr + 8 * count <= stubs["addr"] + stubs["size"],
              f"{library}: stubs outside .sceStub.text")
        check(elf.read(stub_ptr, 8 * count) == STUB_SLOT * count, f"{library}: a stub slot is not jr $ra; nop")
        slots += count
    check(sorted(seen) == sorted(libraries), f"imports {seen} differ from the table's libraries")
    check(slots * 8 == stubs["size"], ".sceStub.text holds more than the stub slots")

    for failure in failures:
        print("FAIL:", failure)
    if failures:
        sys.exit(1)
    print(f"ok: {program}: {len(seen)} libraries, {slots} imports")


if __name__ == "__main__":
    main()
