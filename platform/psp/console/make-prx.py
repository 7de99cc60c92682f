#!/usr/bin/env python3
"""Turns a console program linked at 0 with its relocations kept into the console's relocatable module.

    make-prx.py IN.elf OUT.prx

IN.elf is the usual link (console.ld) with --defsym=__colv_link_base=0 and
--emit-relocs. OUT.prx is what the system's loader places anywhere in user
memory: ELF type 0xFFA0, the module record's file offset in the first program
header's physical address, every segment 16-byte aligned in the file, and for
each loaded section that needs it one relocation section of type 0x700000A0
whose 8-byte entries name the patched word by segment and offset. Symbols and
debugging information stay behind: the loader reads neither.

Anything the loader could not relocate exactly (a $gp-relative or unknown
relocation, a HI16 without its LO16, a relocation against an undefined or
absolute symbol, a section outside every segment) is refused with a message
naming the relocation and the section, and nothing is written. The same input
gives the same bytes, whatever the folder or the time.
"""

import os
import struct
import sys

ET_EXEC, ET_PRX = 2, 0xFFA0
EM_MIPS = 8
PT_LOAD = 1
SHT_SYMTAB, SHT_NOBITS, SHT_REL, SHT_PRX_REL = 2, 8, 9, 0x700000A0
SHF_ALLOC = 2
SHN_UNDEF, SHN_ABS = 0, 0xFFF1
RECORD_SECTION = ".rodata.sceModuleInfo"

# What the loader relocates, by the type numbers of the MIPS ELF ABI. A
# $gp-relative reference stays right only where the module's global pointer
# moves with it, which the loader does not do; the flags leave small data out.
R_NONE, R_32, R_26, R_HI16, R_LO16 = 0, 2, 4, 5, 6
KEPT = {R_32: "R_MIPS_32", R_26: "R_MIPS_26", R_HI16: "R_MIPS_HI16", R_LO16: "R_MIPS_LO16"}
GP_RELATIVE = {7: "R_MIPS_GPREL16", 8: "R_MIPS_LITERAL", 12: "R_MIPS_GPREL32"}


class Refused(Exception):
    """The input cannot be made into a module; the message says why."""


def unpack(fmt, data, offset, what):
    """struct.unpack_from that names what it read when the file is too short."""
    size = struct.calcsize(fmt)
    if offset < 0 or offset + size > len(data):
        raise Refused(f"truncated file: {what} at 0x{offset:x} runs past its end (0x{len(data):x} bytes)")
    return struct.unpack_from(fmt, data, offset)


def read_elf(data):
    """The header, the program headers and the sections (with names) of a 32-bit little-endian MIPS executable."""
    if data[:4] != b"\x7fELF" or len(data) < 52:
        raise Refused("not an ELF file")
    if data[4] != 1 or data[5] != 1:
        raise Refused("not a 32-bit little-endian ELF file")
    (e_type, e_machine, _, e_entry, e_phoff, e_shoff, e_flags, _, e_phentsize, e_phnum,
     e_shentsize, e_shnum, e_shstrndx) = unpack("<HHIIIIIHHHHHH", data, 16, "the ELF header")
    if e_machine != EM_MIPS:
        raise Refused(f"not a MIPS program (machine {e_machine})")
    if e_type != ET_EXEC:
        raise Refused(f"ELF type 0x{e_type:x} is not a linked program (ET_EXEC)")
    phdrs = [unpack("<8I", data, e_phoff + i * e_phentsize, "a program header") for i in range(e_phnum)]
    sections = []
    for i in range(e_shnum):
        name, typ, flags, addr, off, size, link, info, align, entsize = unpack(
            "<10I", data, e_shoff + i * e_shentsize, "a section header")
        if typ != SHT_NOBITS and off + size > len(data):
            raise Refused(f"truncated file: section {i} runs past its end")
        sections.append(dict(name_off=name, type=typ, flags=flags, addr=addr, offset=off, size=size,
                             link=link, info=info, align=align, entsize=entsize, index=i))
    if e_shstrndx >= len(sections):
        raise Refused("no section names")
    names = sections[e_shstrndx]
    for s in sections:
        start = names["offset"] + s["name_off"]
        end = data.find(b"\0", start, names["offset"] + names["size"])
        if end < 0:
            raise Refused("a section name runs past the name table")
        s["name"] = data[start:end].decode("ascii", "replace")
    return dict(entry=e_entry, flags=e_flags, phdrs=phdrs, sections=sections)


def symbols(data, symtab, strtab):
    """(name, section index) of each symbol, by index."""
    out = []
    for i in range(symtab["size"] // 16):
        st_name, _, _, _, _, shndx = unpack("<IIIBBH", data, symtab["offset"] + i * 16, "a symbol")
        end = data.find(b"\0", strtab["offset"] + st_name)
        out.append((data[strtab["offset"] + st_name:end].decode("ascii", "replace"), shndx))
    return out


def convert(data):
    """The module's bytes for a linked program's bytes; Refused when it cannot be represented."""
    elf = read_elf(data)
    loads = [p for p in elf["phdrs"] if p[0] == PT_LOAD]
    if not loads:
        raise Refused("no loadable segment")
    if loads[0][2] != 0:
        raise Refused(f"the first segment is linked at 0x{loads[0][2]:x}, not 0: "
                      "link with --defsym=__colv_link_base=0 --emit-relocs")
    sections = elf["sections"]

    def segment_of(addr, what):
        for n, (_, _, vaddr, _, _, memsz, _, _) in enumerate(loads):
            if vaddr <= addr < vaddr + memsz:
                return n
        raise Refused(f"{what} at 0x{addr:x} lies outside every segment")

    loaded = [s for s in sections if s["flags"] & SHF_ALLOC and s["size"]]
    for s in loaded:
        n = segment_of(s["addr"], f"section {s['name']}")
        _, _, vaddr, _, filesz, memsz, _, _ = loads[n]
        if s["addr"] + s["size"] > vaddr + memsz or (
                s["type"] != SHT_NOBITS and s["addr"] + s["size"] > vaddr + filesz):
            raise Refused(f"section {s['name']} at 0x{s['addr']:x} lies outside every segment")
    record = [s for s in loaded if s["name"] == RECORD_SECTION]
    if not record:
        raise Refused(f"no module record (section {RECORD_SECTION})")

    # Relocations of the loaded sections only; the debugging sections' own
    # are for a debugger reading the file, not for the loader.
    relocs = {}
    for rel in sections:
        if rel["type"] != SHT_REL or rel["info"] >= len(sections):
            continue
        target = sections[rel["info"]]
        if not target["flags"] & SHF_ALLOC:
            continue
        if rel["link"] >= len(sections) or sections[rel["link"]]["type"] != SHT_SYMTAB:
            raise Refused(f"{rel['name']} has no symbol table")
        symtab = sections[rel["link"]]
        syms = symbols(data, symtab, sections[symtab["link"]])
        relocs[target["index"]] = convert_section(data, rel, target, syms, loads, segment_of)
    if not relocs:
        raise Refused("no relocations in the loaded sections: link with --emit-relocs")
    return write_prx(data, elf, loads, loaded, relocs, record[0])


def convert_section(data, rel, target, syms, loads, segment_of):
    """The 8-byte entries of one relocation section, in the linker's order, which the loader's HI16/LO16 pairing needs."""
    entries = [unpack("<II", data, rel["offset"] + i * 8, "a relocation") for i in range(rel["size"] // 8)]
    out = []
    for i, (offset, info) in enumerate(entries):
        typ, sym = info & 0xFF, info >> 8
        where = f"{target['name']}+0x{offset - target['addr']:x} ({rel['name']})"
        if typ == R_NONE:
            continue
        if typ in GP_RELATIVE:
            raise Refused(f"{GP_RELATIVE[typ]} at {where} is $gp-relative, which the loader cannot relocate: "
                          "compile with -G0")
        if typ not in KEPT:
            raise Refused(f"relocation type {typ} at {where} is not one the loader knows")
        name, shndx = syms[sym] if sym < len(syms) else (f"#{sym}", SHN_UNDEF)
        if shndx == SHN_UNDEF:
            raise Refused(f"{KEPT[typ]} at {where} refers to the undefined symbol {name}")
        if shndx == SHN_ABS:
            raise Refused(f"{KEPT[typ]} at {where} refers to the absolute symbol {name}, which must not move")
        if typ == R_HI16:
            # The loader carries the low half into the high half with the next
            # LO16 of the same section, skipping other HI16s.
            following = [e for e in entries[i + 1:] if e[1] & 0xFF != R_HI16]
            if not following or following[0][1] & 0xFF != R_LO16 or following[0][1] >> 8 != sym:
                raise Refused(f"R_MIPS_HI16 at {where} has no matching R_MIPS_LO16 after it")
        n = segment_of(offset, f"{KEPT[typ]} at {where}")
        # Offset base: the segment holding the word. Address base 0: the link
        # is one image from 0, so every value is already relative to its start.
        out.append(struct.pack("<II", offset - loads[n][2], typ | n << 8))
    return b"".join(out)


def align(n, to):
    return (n + to - 1) // to * to


def write_prx(data, elf, loads, loaded, relocs, record):
    """Lays out header, program headers, segments, relocation sections, names and section headers, in that order."""
    phoff = 52
    offset = phoff + 32 * len(loads)
    segment_offsets = []
    body = bytearray()
    for _, p_offset, _, _, filesz, _, _, _ in loads:
        offset = align(offset, 16)
        segment_offsets.append(offset)
        chunk = data[p_offset:p_offset + filesz]
        if len(chunk) != filesz:
            raise Refused("truncated file: a segment runs past its end")
        body += bytes(offset - phoff - 32 * len(loads) - len(body)) + chunk
        offset += filesz

    def file_offset(s):
        n = next(n for n, p in enumerate(loads) if p[2] <= s["addr"] < p[2] + p[5])
        return segment_offsets[n] + s["addr"] - loads[n][2]

    names = bytearray(b"\0")

    def name(text):
        names.extend(text.encode() + b"\0")
        return len(names) - len(text) - 1

    headers = [bytes(40)]
    for s in loaded:
        headers.append(struct.pack("<10I", name(s["name"]), s["type"], s["flags"], s["addr"],
                                   file_offset(s) if s["type"] != SHT_NOBITS else offset, s["size"],
                                   0, 0, s["align"], s["entsize"]))
    for index, entries in sorted(relocs.items()):
        target = next(n for n, s in enumerate(loaded, 1) if s["index"] == index)
        offset = align(offset, 4)
        body += bytes(offset - phoff - 32 * len(loads) - len(body)) + entries
        headers.append(struct.pack("<10I", name(".rel" + loaded[target - 1]["name"]), SHT_PRX_REL, 0, 0,
                                   offset, len(entries), 0, target, 4, 8))
        offset += len(entries)
    shstrndx = len(headers)
    own_name = name(".shstrtab")
    headers.append(struct.pack("<10I", own_name, 3, 0, 0, offset, len(names), 0, 0, 1, 0))
    body += names
    offset = align(offset + len(names), 4)
    body += bytes(offset - phoff - 32 * len(loads) - len(body))

    # The loader finds the module record through the first program header.
    phdrs = b"".join(
        struct.pack("<8I", PT_LOAD, segment_offsets[n], vaddr, file_offset(record) if n == 0 else 0,
                    filesz, memsz, flags, 16)
        for n, (_, _, vaddr, _, filesz, memsz, flags, _) in enumerate(loads))
    header = b"\x7fELF" + bytes([1, 1, 1]) + bytes(9) + struct.pack(
        "<HHIIIIIHHHHHH", ET_PRX, EM_MIPS, 1, elf["entry"], phoff, offset, elf["flags"],
        52, 32, len(loads), 40, len(headers), shstrndx)
    return header + phdrs + bytes(body) + b"".join(headers)


def main(argv):
    if len(argv) != 3:
        print("usage: make-prx.py IN.elf OUT.prx", file=sys.stderr)
        return 2
    source, out = argv[1], argv[2]
    try:
        with open(source, "rb") as f:
            module = convert(f.read())
    except (OSError, Refused) as e:
        print(f"make-prx.py: {source}: {e}", file=sys.stderr)
        return 1
    # Whole or not at all: a refused input leaves no module, and a build
    # interrupted half-way no half-written one.
    partial = out + ".part"
    with open(partial, "wb") as f:
        f.write(module)
    os.replace(partial, out)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
