"""The package's tools on the host: the packer and reader (pbp.py), the module converter (make-prx.py), and the built EBOOT.PBP read independently.

    test_package_tools.py --cc mipsel-linux-gnu-gcc --ld mipsel-linux-gnu-ld --package build/handheld-psp/EBOOT.PBP

Python is memory-safe, so the reader cannot overrun a buffer as C would; what
the fuzz cases check instead is that every truncated or damaged file gets the
reader's own message and exit status 1, never a traceback or a wrong read.
"""

import importlib.util
import os
import random
import struct
import subprocess
import sys
import tempfile
import unittest

from harness.main import ARGS, main

HERE = os.path.dirname(os.path.abspath(__file__))
TOOLS = os.path.realpath(os.path.join(HERE, "..", "..", "..", "..", "platform", "psp", "console"))


def load_tool(name):
    """A tool of the console build, as a module, from its file."""
    spec = importlib.util.spec_from_file_location(name, os.path.join(TOOLS, name + ".py"))
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


pbp = load_tool("pbp")

PICTURES = os.path.join(TOOLS, "package")
SCRIPT = os.path.join(TOOLS, "console.ld")

# A module as small as the packer takes: an ELF header of type 0xFFA0.
TINY_MODULE = b"\x7fELF\x01\x01\x01" + bytes(9) + struct.pack("<HH", 0xFFA0, 8) + bytes(32)
KEYS = {"BOOTABLE": 1, "CATEGORY": "MG", "DISC_ID": "CLVN00001", "DISC_VERSION": "1.00", "PARENTAL_LEVEL": 1,
        "PSP_SYSTEM_VER": "1.00", "REGION": 32768, "TITLE": "Colvane 3D"}


def picture(name):
    with open(os.path.join(PICTURES, name), "rb") as f:
        return f.read()


def run(tool, *args):
    return subprocess.run([sys.executable, os.path.join(TOOLS, tool), *args], capture_output=True, text=True)


class PackerTest(unittest.TestCase):
    def test_written_package_reads_back_member_for_member_and_key_for_key(self):
        icon0, pic1 = picture("ICON0.PNG"), picture("PIC1.PNG")
        data = pbp.pack("Colvane 3D", "CLVN00001", "1.00", {"ICON0.PNG": icon0, "PIC1.PNG": pic1}, TINY_MODULE)
        members = dict(pbp.read_pbp(data))
        self.assertEqual(list(members), list(pbp.MEMBERS))
        self.assertEqual({k: v for k, v in members.items() if v},
                         {"PARAM.SFO": members["PARAM.SFO"], "ICON0.PNG": icon0, "PIC1.PNG": pic1,
                          "DATA.PSP": TINY_MODULE})
        self.assertEqual(pbp.read_sfo(members["PARAM.SFO"]), sorted(KEYS.items()))
        # A title at the limit, in several bytes a character, still fits its room.
        longest = "é" * 63 + "x"
        data = pbp.pack(longest, "CLVN00001", "2.05", {"ICON0.PNG": icon0, "PIC1.PNG": pic1}, TINY_MODULE)
        sfo = dict(pbp.read_sfo(dict(pbp.read_pbp(data))["PARAM.SFO"]))
        self.assertEqual((sfo["TITLE"], sfo["DISC_VERSION"]), (longest, "2.05"))

    def test_refused_inputs_write_no_package(self):
        with tempfile.TemporaryDirectory() as tmp:
            def made(name, data):
                path = os.path.join(tmp, name)
                with open(path, "wb") as f:
                    f.write(data)
                return path
            module = made("module.prx", TINY_MODULE)
            fixed_address = made("colv.elf", TINY_MODULE[:16] + b"\x02\x00" + TINY_MODULE[18:])
            not_png = made("icon.png", b"GIF89a" + bytes(40))
            good = {"--title": "Colvane 3D", "--disc-id": "CLVN00001", "--disc-version": "1.00",
                    "--icon0": os.path.join(PICTURES, "ICON0.PNG"), "--pic1": os.path.join(PICTURES, "PIC1.PNG"),
                    "--module": module}
            cases = [
                ({"--icon0": os.path.join(tmp, "none.png")}, "ICON0.PNG: cannot read"),
                ({"--pic1": not_png}, "PIC1.PNG is not a PNG picture"),
                ({"--icon0": os.path.join(PICTURES, "PIC1.PNG")}, "ICON0.PNG is 480 x 272; the system wants 144 x 80"),
                ({"--pic1": os.path.join(PICTURES, "ICON0.PNG")}, "PIC1.PNG is 144 x 80; the system wants 480 x 272"),
                ({"--title": "x" * 128}, "the title is 128 bytes; the system shows at most 127"),
                ({"--title": "é" * 64}, "the title is 128 bytes"),
                ({"--title": ""}, "the title is empty"),
                ({"--module": fixed_address}, "DATA.PSP is not a relocatable module (ELF type 0xFFA0)"),
                ({"--module": not_png}, "DATA.PSP is not a relocatable module"),
                ({"--disc-id": "ULUS10000X"}, "is not four capital letters and five digits"),
                ({"--disc-version": "1.0"}, "is not of the form 1.00"),
            ]
            for change, message in cases:
                with self.subTest(change=change):
                    out = os.path.join(tmp, "EBOOT.PBP")
                    args = dict(good, **change)
                    done = run("pbp.py", "pack", "--out", out, *[x for kv in args.items() for x in kv])
                    self.assertEqual(done.returncode, 1, done.stderr)
                    self.assertIn(message, done.stderr)
                    self.assertIn("no package written", done.stderr)
                    self.assertNotIn("Traceback", done.stderr)
                    self.assertFalse(os.path.exists(out))


def package():
    return pbp.pack("Colvane 3D", "CLVN00001", "1.00",
                    {"ICON0.PNG": picture("ICON0.PNG"), "PIC1.PNG": picture("PIC1.PNG")}, TINY_MODULE)


def patched(data, offset, fmt, value):
    out = bytearray(data)
    struct.pack_into(fmt, out, offset, value)
    return bytes(out)


class ReaderTest(unittest.TestCase):
    def test_malformed_packages_get_their_message(self):
        good = package()
        sfo = 40
        cases = [
            (b"", "truncated: the package header"),
            (good[:39], "truncated: the package header"),
            (b"\0PBQ" + good[4:], "not a package"),
            (patched(good, 4, "<I", 0x20000), "package version 0x20000"),
            (patched(good, 8, "<I", 44), "PARAM.SFO at byte 44"),
            (patched(good, 12, "<I", 20), "PARAM.SFO at byte 40 comes after the next member, at byte 20"),
            (patched(good, 32, "<I", len(good) + 1), "outside a file of"),
            (patched(good, sfo, "<4s", b"\0PSG"), "PARAM.SFO does not start with its magic"),
            (patched(good, sfo + 4, "<I", 0x102), "PARAM.SFO has version 0x102"),
            (patched(good, sfo + 8, "<I", 10_000), "PARAM.SFO's key and data tables lie outside it"),
            (patched(good, sfo + 16, "<I", 1000), "PARAM.SFO's key and data tables lie outside it"),
            (patched(good, sfo + 20 + 2, "<H", 0x0123), "unknown format 0x0123"),
            (patched(good, sfo + 20 + 4, "<I", 3), "an integer of 3 bytes"),
            (patched(good, sfo + 20 + 8, "<I", 9999), "its value runs past the data table"),
            (patched(good, sfo + 20 + 16 * 7, "<H", 200), "its key runs past the key table"),
        ]
        for data, message in cases:
            with self.subTest(message=message):
                with self.assertRaises(pbp.BadInput) as caught:
                    pbp.describe(data)
                self.assertIn(message, str(caught.exception))

    def test_truncated_and_flipped_files_get_a_message_never_a_traceback(self):
        good = package()
        rng = random.Random(17)
        for n in range(3000):
            data = bytearray(good[:rng.randrange(len(good) + 1)] if n % 2 else good)
            for _ in range(rng.randrange(1, 4)):
                if data:
                    data[rng.randrange(min(len(data), 600))] ^= 1 << rng.randrange(8)
            try:
                pbp.describe(bytes(data))
            except pbp.BadInput:
                pass
        with tempfile.TemporaryDirectory() as tmp:
            for cut in (0, 7, 41, len(good) // 2):
                path = os.path.join(tmp, "EBOOT.PBP")
                with open(path, "wb") as f:
                    f.write(good[:cut])
                done = run("pbp.py", "--list", path)
                self.assertEqual(done.returncode, 1)
                self.assertTrue(done.stderr.startswith(f"pbp.py: {path}: "), done.stderr)
                self.assertNotIn("Traceback", done.stderr)


FIXTURE = r"""
	.set noreorder
	.section .text.start,"ax",@progbits
	.globl _start
_start:
#ifndef NO_LO16
	lui $a0, %hi(thing)
	addiu $a0, $a0, %lo(thing)
#else
	.reloc 1f, R_MIPS_HI16, thing
1:	lui $a0, 0
#endif
#ifdef GPREL
	lw $a1, %gp_rel(thing)($gp)
#endif
#ifdef PC16
	.reloc 1f, R_MIPS_PC16, thing
1:	nop
#endif
	jr $ra
	nop
	.section .rodata.sceModuleInfo,"a",@progbits
	.word thing
	.data
	.globl thing
thing:	.word 0
"""


class ConverterTest(unittest.TestCase):
    """Inputs the converter refuses, each made by the cross tools as a build would make it."""

    def link(self, tmp, name, define=None, base=0, emit_relocs=True):
        source = os.path.join(tmp, "fixture.S")
        with open(source, "w") as f:
            f.write(FIXTURE)
        obj, elf = os.path.join(tmp, name + ".o"), os.path.join(tmp, name + ".elf")
        subprocess.run([ARGS.cc, "-c", "-x", "assembler-with-cpp", "-march=mips2", "-mno-abicalls", "-fno-pic",
                        "-G0", *([f"-D{define}"] if define else []), source, "-o", obj], check=True)
        subprocess.run([ARGS.ld, "-EL", f"--defsym=__colv_link_base={base}", "-T", SCRIPT, "-z", "max-page-size=256",
                        *(["--emit-relocs"] if emit_relocs else []), "-o", elf, obj],
                       check=True, stderr=subprocess.DEVNULL)
        with open(elf, "rb") as f:
            return elf, f.read()

    def test_refused_inputs_leave_no_module(self):
        with tempfile.TemporaryDirectory() as tmp:
            elf, data = self.link(tmp, "good")
            self.assertEqual(run("make-prx.py", elf, os.path.join(tmp, "good.prx")).returncode, 0)

            # .data moved past the end of the one segment.
            shoff, = struct.unpack_from("<I", data, 32)
            names = pbp_sections(data)
            outside = patched(data, shoff + 40 * names[".data"] + 12, "<I", 0x100000)
            cases = [
                (self.link(tmp, "gprel", "GPREL")[0], "R_MIPS_GPREL16 at .text+0x8 (.rel.text) is $gp-relative"),
                (self.link(tmp, "pc16", "PC16")[0], "relocation type 10 at .text+0x8 (.rel.text) is not one the loader knows"),
                (self.link(tmp, "nolo", "NO_LO16")[0], "R_MIPS_HI16 at .text+0x0 (.rel.text) has no matching R_MIPS_LO16"),
                (self.write(tmp, "outside.elf", outside), "section .data at 0x100000 lies outside every segment"),
                (self.link(tmp, "fixed", base=0x08804000)[0], "the first segment is linked at 0x8804000, not 0"),
                (self.link(tmp, "norelocs", emit_relocs=False)[0], "no relocations in the loaded sections"),
                (self.write(tmp, "short.elf", data[:60]), "truncated file"),
                (os.path.join(TOOLS, "package", "ICON0.PNG"), "not an ELF file"),
            ]
            for source, message in cases:
                with self.subTest(message=message):
                    out = os.path.join(tmp, "out.prx")
                    done = run("make-prx.py", source, out)
                    self.assertEqual(done.returncode, 1, done.stderr)
                    self.assertIn(message, done.stderr)
                    self.assertNotIn("Traceback", done.stderr)
                    self.assertFalse(os.path.exists(out))

    @staticmethod
    def write(tmp, name, data):
        path = os.path.join(tmp, name)
        with open(path, "wb") as f:
            f.write(data)
        return path


def pbp_sections(data):
    """Section index by name, read from the ELF headers."""
    shoff, = struct.unpack_from("<I", data, 32)
    shnum, shstrndx = struct.unpack_from("<HH", data, 48)
    headers = [struct.unpack_from("<10I", data, shoff + 40 * i) for i in range(shnum)]
    strings = headers[shstrndx][4]
    return {data[strings + h[0]:data.index(b"\0", strings + h[0])].decode(): i for i, h in enumerate(headers)}


class BuiltPackageTest(unittest.TestCase):
    """The EBOOT.PBP the build made, read with this test's own code, not pbp.py's."""

    def test_package_as_the_system_reads_it(self):
        with open(ARGS.package, "rb") as f:
            data = f.read()
        self.assertEqual(data[:8], b"\0PBP\0\0\1\0")
        offsets = list(struct.unpack_from("<8I", data, 8)) + [len(data)]
        self.assertEqual(offsets[0], 40)
        self.assertEqual(offsets, sorted(offsets))
        size = {name: offsets[n + 1] - offsets[n] for n, name in enumerate(pbp.MEMBERS)}
        self.assertEqual([n for n in pbp.MEMBERS if size[n]], ["PARAM.SFO", "ICON0.PNG", "PIC1.PNG", "DATA.PSP"])
        member = {name: data[offsets[n]:offsets[n + 1]] for n, name in enumerate(pbp.MEMBERS)}

        sfo = member["PARAM.SFO"]
        key_table, data_table, count = struct.unpack_from("<III", sfo, 8)
        keys = {}
        for n in range(count):
            key_at, fmt, used, reserved, value_at = struct.unpack_from("<HHIII", sfo, 20 + 16 * n)
            key = sfo[key_table + key_at:sfo.index(b"\0", key_table + key_at)].decode()
            raw = sfo[data_table + value_at:data_table + value_at + used]
            self.assertEqual((value_at % 4, reserved % 4), (0, 0), key)
            self.assertLess(used, reserved + (fmt == 0x0404), key)  # a string never fills its room
            keys[key] = struct.unpack("<I", raw)[0] if fmt == 0x0404 else raw.rstrip(b"\0").decode()
        self.assertEqual(list(keys), sorted(keys))
        self.assertEqual(keys, KEYS)

        for name, want in (("ICON0.PNG", (144, 80)), ("PIC1.PNG", (480, 272))):
            png = member[name]
            self.assertEqual((png[:8], png[12:16]), (b"\x89PNG\r\n\x1a\n", b"IHDR"), name)
            self.assertEqual(struct.unpack_from(">II", png, 16), want, name)
            chunk_kinds, at = [], 8
            while at < len(png):
                length, kind = struct.unpack_from(">I4s", png, at)
                chunk_kinds.append(kind)
                at += 12 + length
            self.assertEqual(set(chunk_kinds), {b"IHDR", b"IDAT", b"IEND"}, f"{name}: no time or text chunks")

        prx = member["DATA.PSP"]
        e_type, = struct.unpack_from("<H", prx, 16)
        self.assertEqual(e_type, 0xFFA0)
        phoff, = struct.unpack_from("<I", prx, 28)
        phnum, = struct.unpack_from("<H", prx, 44)
        sections = pbp_sections(prx)
        shoff, = struct.unpack_from("<I", prx, 32)
        header = {name: struct.unpack_from("<10I", prx, shoff + 40 * i) for name, i in sections.items()}
        for n in range(phnum):
            _, offset, vaddr, paddr, *_ = struct.unpack_from("<8I", prx, phoff + 32 * n)
            self.assertEqual((offset % 16, vaddr % 16), (0, 0))
            if n == 0:
                self.assertEqual((vaddr, paddr), (0, header[".rodata.sceModuleInfo"][4]))
        relocs = {name: h for name, h in header.items() if h[1] == 0x700000A0}
        self.assertIn(".rel.text", relocs)
        self.assertIn(".rel.rodata.sceModuleInfo", relocs)  # the record's pointers move with the module
        for name, h in relocs.items():
            self.assertEqual((h[9], h[5] % 8), (8, 0), name)
            self.assertTrue(list(header.values())[h[7]][2] & 2, f"{name} patches a loaded section")
        self.assertNotIn(b"/handheld-psp", data, "no build folder's path in the package")


if __name__ == "__main__":
    main("cc", "ld", "package", description=__doc__)
