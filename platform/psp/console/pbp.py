#!/usr/bin/env python3
"""Writes the console's package EBOOT.PBP (PARAM.SFO, the two pictures, the module), and lists any package's members and keys.

    pbp.py pack --out EBOOT.PBP --title "Colvane 3D" --disc-id CLVN00001 --disc-version 1.00 \\
                --icon0 ICON0.PNG --pic1 PIC1.PNG --module colv.prx
    pbp.py --list EBOOT.PBP

The package is a 40-byte header (magic, version, eight member offsets) and
the members back to back in their fixed order; PARAM.SFO is the table of keys
the system's game menu reads. Every input is checked before anything is
written, and a refused one leaves no package behind. The same inputs give the
same bytes. The reader checks every length against the file before it reads,
so a truncated or damaged file gets a message, never a wrong answer.
"""

import argparse
import os
import re
import struct
import sys

PBP_MAGIC, PBP_VERSION = b"\0PBP", 0x00010000
MEMBERS = ("PARAM.SFO", "ICON0.PNG", "ICON1.PMF", "PIC0.PNG", "PIC1.PNG", "SND0.AT3", "DATA.PSP", "DATA.PSAR")
SFO_MAGIC, SFO_VERSION = b"\0PSF", 0x00000101
UTF8, INT32 = 0x0204, 0x0404
FORMATS = {UTF8: "utf-8", INT32: "int32", 0x0004: "binary"}
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
PICTURES = {"ICON0.PNG": (144, 80), "PIC1.PNG": (480, 272)}
TITLE_LIMIT = 127  # the system's title field holds 128 bytes with the closing NUL
ET_PRX = 0xFFA0

# The values every package of ours carries. CATEGORY MG: a game from the
# memory stick. REGION 32768: every region. PARENTAL_LEVEL 1: for everyone.
# PSP_SYSTEM_VER is the lowest system the game asks for; the module calls only
# services the first system already had (display, pad, graphics engine,
# threads, file writes, the game's exit) and is a user-mode relocatable
# module, the form every system loads, so 1.00 turns no console away.
FIXED = {"BOOTABLE": 1, "CATEGORY": "MG", "PARENTAL_LEVEL": 1, "PSP_SYSTEM_VER": "1.00", "REGION": 32768}
# Room reserved for each string, as the system's own packages give it.
RESERVED = {"CATEGORY": 4, "DISC_ID": 16, "DISC_VERSION": 8, "PSP_SYSTEM_VER": 8, "TITLE": 128}


class BadInput(Exception):
    """An input the packer refuses or a file the reader cannot read; the message says which and why."""


def field(fmt, data, offset, what):
    """struct.unpack_from, refused when the bytes are not all there."""
    size = struct.calcsize(fmt)
    if offset < 0 or offset + size > len(data):
        raise BadInput(f"truncated: {what} at byte {offset} needs {size} bytes, the data has {len(data)}")
    return struct.unpack_from(fmt, data, offset)


def png_size(data, what):
    """(width, height) of a PNG from its signature and header chunk."""
    if data[:8] != PNG_SIGNATURE:
        raise BadInput(f"{what} is not a PNG picture")
    length, kind = field(">I4s", data, 8, f"{what}'s header chunk")
    if kind != b"IHDR" or length != 13:
        raise BadInput(f"{what} is not a PNG picture (no header chunk)")
    return field(">II", data, 16, f"{what}'s size")


# ---- PARAM.SFO

def build_sfo(values):
    """The key table: index and keys sorted, each value 4-byte aligned in its reserved room."""
    keys = sorted(values)
    key_table = b"".join(k.encode("ascii") + b"\0" for k in keys)
    key_table += bytes(-len(key_table) % 4)
    index, data = b"", b""
    key_offset = 0
    for key in keys:
        value = values[key]
        if isinstance(value, int):
            raw, fmt, reserved = struct.pack("<I", value), INT32, 4
        else:
            raw, fmt = value.encode("utf-8") + b"\0", UTF8
            reserved = RESERVED.get(key, len(raw) + -len(raw) % 4)
        index += struct.pack("<HHIII", key_offset, fmt, len(raw), reserved, len(data))
        data += raw + bytes(reserved - len(raw))
        key_offset += len(key) + 1
    key_start = 20 + len(index)
    header = SFO_MAGIC + struct.pack("<IIII", SFO_VERSION, key_start, key_start + len(key_table), len(keys))
    return header + index + key_table + data


def read_sfo(data):
    """[(key, value)] in the table's order; every offset and length checked against the data."""
    magic, version, key_start, data_start, count = field("<4sIIII", data, 0, "PARAM.SFO's header")
    if magic != SFO_MAGIC:
        raise BadInput("PARAM.SFO does not start with its magic")
    if version != SFO_VERSION:
        raise BadInput(f"PARAM.SFO has version 0x{version:x}, not 0x101")
    if not 20 + 16 * count <= key_start <= data_start <= len(data):
        raise BadInput("PARAM.SFO's key and data tables lie outside it")
    out = []
    for n in range(count):
        key_offset, fmt, used, reserved, value_offset = field("<HHIII", data, 20 + 16 * n, "a PARAM.SFO entry")
        end = data.find(b"\0", key_start + key_offset, data_start)
        if end < 0:
            raise BadInput(f"PARAM.SFO entry {n}: its key runs past the key table")
        key = data[key_start + key_offset:end].decode("ascii", "replace")
        if fmt not in FORMATS:
            raise BadInput(f"PARAM.SFO key {key}: unknown format 0x{fmt:04x}")
        if used > reserved or data_start + value_offset + reserved > len(data):
            raise BadInput(f"PARAM.SFO key {key}: its value runs past the data table")
        raw = data[data_start + value_offset:data_start + value_offset + used]
        if fmt == INT32:
            if used != 4:
                raise BadInput(f"PARAM.SFO key {key}: an integer of {used} bytes")
            value = struct.unpack("<I", raw)[0]
        elif fmt == UTF8:
            if not raw.endswith(b"\0") or b"\0" in raw[:-1]:
                raise BadInput(f"PARAM.SFO key {key}: a string without its closing NUL")
            try:
                value = raw[:-1].decode("utf-8")
            except UnicodeDecodeError:
                raise BadInput(f"PARAM.SFO key {key}: a string that is not UTF-8") from None
        else:
            value = raw
        out.append((key, value))
    return out


# ---- the package

def pack(title, disc_id, disc_version, pictures, module):
    """The package's bytes; BadInput for anything the system would show wrongly or not load."""
    if len(title.encode("utf-8")) > TITLE_LIMIT:
        raise BadInput(f"the title is {len(title.encode('utf-8'))} bytes; the system shows at most {TITLE_LIMIT}")
    if not title:
        raise BadInput("the title is empty")
    if not re.fullmatch(r"[A-Z]{4}[0-9]{5}", disc_id):
        raise BadInput(f"the disc id {disc_id!r} is not four capital letters and five digits")
    if not re.fullmatch(r"[0-9]\.[0-9]{2}", disc_version):
        raise BadInput(f"the disc version {disc_version!r} is not of the form 1.00")
    for name, data in pictures.items():
        size = png_size(data, name)
        if size != PICTURES[name]:
            raise BadInput(f"{name} is {size[0]} x {size[1]}; the system wants {PICTURES[name][0]} x {PICTURES[name][1]}")
    if module[:4] != b"\x7fELF" or len(module) < 18 or struct.unpack_from("<H", module, 16)[0] != ET_PRX:
        raise BadInput("DATA.PSP is not a relocatable module (ELF type 0xFFA0): convert it with make-prx.py")
    sfo = build_sfo(dict(FIXED, TITLE=title, DISC_ID=disc_id, DISC_VERSION=disc_version))
    contents = {"PARAM.SFO": sfo, "DATA.PSP": module, **pictures}
    offsets, body = [], b""
    for name in MEMBERS:
        offsets.append(40 + len(body))
        body += contents.get(name, b"")
    return PBP_MAGIC + struct.pack("<I8I", PBP_VERSION, *offsets) + body


def read_pbp(data):
    """[(member, bytes)] in the fixed order; the offsets checked to be in order and inside the file."""
    magic, version, *offsets = field("<4sI8I", data, 0, "the package header")
    if magic != PBP_MAGIC:
        raise BadInput("not a package: it does not start with \\0PBP")
    if version != PBP_VERSION:
        raise BadInput(f"package version 0x{version:x}, not 0x10000")
    ends = offsets[1:] + [len(data)]
    if offsets[0] != 40:
        raise BadInput(f"PARAM.SFO at byte {offsets[0]}, not right after the 40-byte header")
    for name, start, end in zip(MEMBERS, offsets, ends):
        if start > len(data):
            raise BadInput(f"{name} at byte {start}, outside a file of {len(data)} bytes")
        if start > end:
            raise BadInput(f"{name} at byte {start} comes after the next member, at byte {end}")
    return [(name, data[start:end]) for name, start, end in zip(MEMBERS, offsets, ends)]


def describe(data):
    """The reader's listing: each member with its size, what it is, then every key and value."""
    members = read_pbp(data)
    lines = [f"{len(data)} bytes"]
    sfo = None
    for name, member in members:
        note = ""
        if name == "PARAM.SFO":
            sfo = read_sfo(member)
        elif member and name.endswith(".PNG"):
            note = "  PNG %d x %d" % png_size(member, name)
        elif member and name == "DATA.PSP":
            if member[:4] != b"\x7fELF":
                note = "  not an ELF file"
            else:
                note = "  ELF type 0x%04x" % field("<H", member, 16, "DATA.PSP's type")[0]
        lines.append(f"  {name:<10} {len(member):>8} bytes{note}")
    lines.append("PARAM.SFO")
    for key, value in sfo:
        shown = repr(value) if isinstance(value, bytes) else (f'"{value}"' if isinstance(value, str) else str(value))
        lines.append(f"  {key:<15} {shown}")
    return "\n".join(lines)


def main(argv):
    if len(argv) == 3 and argv[1] == "--list":
        try:
            with open(argv[2], "rb") as f:
                print(describe(f.read()))
        except (OSError, BadInput) as e:
            print(f"pbp.py: {argv[2]}: {e}", file=sys.stderr)
            return 1
        return 0
    parser = argparse.ArgumentParser(prog="pbp.py", description=__doc__.splitlines()[0])
    sub = parser.add_subparsers(dest="command", required=True)
    p = sub.add_parser("pack")
    p.add_argument("--out", required=True)
    p.add_argument("--title", required=True)
    p.add_argument("--disc-id", required=True)
    p.add_argument("--disc-version", required=True)
    p.add_argument("--icon0", required=True)
    p.add_argument("--pic1", required=True)
    p.add_argument("--module", required=True)
    args = parser.parse_args(argv[1:])
    try:
        read = {}
        for what, path in (("ICON0.PNG", args.icon0), ("PIC1.PNG", args.pic1), ("DATA.PSP", args.module)):
            try:
                with open(path, "rb") as f:
                    read[what] = f.read()
            except OSError as e:
                raise BadInput(f"{what}: cannot read {path}: {e.strerror}") from None
        package = pack(args.title, args.disc_id, args.disc_version,
                       {"ICON0.PNG": read["ICON0.PNG"], "PIC1.PNG": read["PIC1.PNG"]}, read["DATA.PSP"])
    except BadInput as e:
        print(f"pbp.py: {e}; no package written", file=sys.stderr)
        return 1
    partial = args.out + ".part"
    with open(partial, "wb") as f:
        f.write(package)
    os.replace(partial, args.out)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
