"""The version check against files where one version disagrees: each must be caught and named."""

import gzip
import io
import json
import os
import struct
import subprocess
import sys
import tempfile
import unittest
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
CHECK = os.path.join(HERE, "check_versions.py")

CHANGELOG = """colvane3d ({v}) unstable; urgency=medium

  * A release.

 -- Someone <someone@colvane.example>  {date}
"""
METAINFO = '<component><releases>\n<release version="{v}" date="{d}"/>\n</releases></component>\n'
PAGE = '<html><body><p>keys</p><p id="version"><small>Colvane 3D version {v}</small></p></body></html>\n'


def eboot(disc_version, cut=None):
    """A console package with a PARAM.SFO of two keys, as the console's format lays it out."""
    keys = b"DISC_VERSION\0TITLE\0"
    keys += b"\0" * (-len(keys) % 4)
    values = [disc_version.encode() + b"\0", b"Colvane 3D\0"]
    sizes = [8, 128]
    index, data, at = b"", b"", 0
    for key_off, value, size in zip((0, 13), values, sizes):
        index += struct.pack("<HHIII", key_off, 0x0204, len(value), size, at)
        data += value.ljust(size, b"\0")
        at += size
    keys_at = 20 + len(index)
    sfo = b"\0PSF" + struct.pack("<4I", 0x101, keys_at, keys_at + len(keys), 2) + index + keys + data
    head = 40
    offsets = [head] + [head + len(sfo)] * 7
    pbp = b"\0PBP" + struct.pack("<I8I", 0x10000, *offsets) + sfo
    return pbp[:cut] if cut else pbp


def elf(machine):
    """The start of a 64-bit little-endian ELF program's header, up to its machine."""
    return b"\x7fELF\x02\x01\x01" + bytes(9) + struct.pack("<HH", 3, machine) + bytes(44)


def deb(version, arch, machine):
    """A Debian package of the files the check reads, for `arch`, its program for ELF `machine`."""
    files = {
        "DEBIAN/control": f"Package: colvane3d\nVersion: {version}\nArchitecture: {arch}\n"
                          "Maintainer: Someone <someone@colvane.example>\nDescription: a puzzle\n",
        "usr/share/doc/colvane3d/changelog.gz": gzip.compress(CHANGELOG.format(v=version, date=DATE).encode()),
        "usr/share/metainfo/org.colvane.colvane3d.metainfo.xml": METAINFO.format(v=version, d="2026-12-13"),
        "usr/games/colv-desktop": elf(machine),
    }
    with tempfile.TemporaryDirectory(prefix="colv-versions-deb-") as d:
        for name, content in files.items():
            path = os.path.join(d, "tree", name)
            os.makedirs(os.path.dirname(path), mode=0o755, exist_ok=True)
            with open(path, "wb") as f:
                f.write(content.encode() if isinstance(content, str) else content)
        out = os.path.join(d, "out.deb")
        subprocess.run(["dpkg-deb", "--root-owner-group", "-Znone", "--build", os.path.join(d, "tree"), out],
                       check=True, capture_output=True)
        with open(out, "rb") as f:
            return f.read()


def exe(numbers=(1, 0), text="1.0"):
    """A 64-bit PE program whose one section holds its version resource, laid out as the linker and windres do."""

    def aligned(b):
        return b + b"\0" * (-len(b) % 4)

    def string(key, value):
        key, value = (key + "\0").encode("utf-16-le"), (value + "\0").encode("utf-16-le")
        head = aligned(struct.pack("<HHH", 0, len(value) // 2, 1) + key)
        return aligned(struct.pack("<H", len(head) + len(value)) + head[2:] + value)

    ms, ls = numbers[0] << 16 | numbers[1], 0
    fixed = struct.pack("<13I", 0xFEEF04BD, 0x10000, ms, ls, ms, ls, 0x3F, 0, 4, 1, 0, 0, 0)
    info = aligned(struct.pack("<HHH", 0, len(fixed), 0) + "VS_VERSION_INFO\0".encode("utf-16-le")) + fixed
    info += string("FileVersion", text) + string("ProductVersion", text)

    # The resource tree: type 16 (version), name 1, language 0x409, then the data.
    def directory(entry_id, target):
        return struct.pack("<IIHHHH", 0, 0, 0, 0, 0, 1) + struct.pack("<II", entry_id, target)

    section_rva, raw_at = 0x1000, 0x200
    tree = directory(16, 0x80000000 | 24) + directory(1, 0x80000000 | 48) + directory(0x409, 72)
    tree += struct.pack("<IIII", section_rva + 88, len(info), 0, 0) + info
    pe_at, optional_size = 0x40, 240
    head = b"MZ" + bytes(0x3A) + struct.pack("<I", pe_at)
    head += b"PE\0\0" + struct.pack("<HHIIIHH", 0x8664, 1, 0, 0, 0, optional_size, 0x22)
    directories = bytes(16) + struct.pack("<II", section_rva, len(tree)) + bytes(8 * 13)
    head += struct.pack("<H", 0x20B) + bytes(110) + directories
    head += struct.pack("<8sIIIIIIHHI", b".rsrc", len(tree), section_rva, len(tree), raw_at, 0, 0, 0, 0, 0x40000040)
    return head.ljust(raw_at, b"\0") + tree


def zipped(members):
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w") as z:
        for name, data in members.items():
            z.writestr(name, data)
    return out.getvalue()


DATE = "Sun, 13 Dec 2026 12:00:00 +0000"
X86_64, AARCH64 = 62, 183
GOOD = {
    "colvane3d_1.0_amd64.deb": deb("1.0", "amd64", X86_64),
    "colvane3d_1.0_arm64.deb": deb("1.0", "arm64", AARCH64),
    "changelog": CHANGELOG.format(v="1.0", date=DATE),
    "org.colvane.colvane3d.metainfo.xml": METAINFO.format(v="1.0", d="2026-12-13"),
    "index.html": PAGE.format(v="1.0"),
    "manifest.webmanifest": json.dumps({"name": "Colvane 3D", "description": "A puzzle (version 1.0)"}),
    "EBOOT.PBP": eboot("1.00"),
    "colvane3d-1.0-web.zip": zipped({"index.html": PAGE.format(v="1.0"), "index.js": ""}),
    "colvane3d-1.0-console.zip": zipped(
        {"PSP/GAME/COLVANE3D/EBOOT.PBP": eboot("1.00"), "README.txt": "Colvane 3D 1.0 for the handheld console\n"}
    ),
    "colv-desktop.exe": exe(),
    "colvane3d-1.0-windows-x64.zip": zipped({"colv-desktop.exe": exe(), "README.txt": "Colvane 3D 1.0 for Windows\r\n"}),
}

# One file changed from GOOD, and what the check must say about it.
CASES = [
    ("colvane3d_1.0_amd64.deb", deb("0.9", "amd64", X86_64), "Version is '0.9'"),
    ("colvane3d_1.0_arm64.deb", deb("1.0", "amd64", AARCH64), "Architecture is 'amd64', its name says arm64"),
    ("colvane3d_1.0_arm64.deb", deb("1.0", "arm64", X86_64), "ELF machine 62, not arm64's 183"),
    ("changelog", CHANGELOG.format(v="1.1", date=DATE) + "\n" + CHANGELOG.format(v="1.0", date=DATE),
     "latest entry is 1.1"),
    ("org.colvane.colvane3d.metainfo.xml", METAINFO.format(v="0.9", d="2026-12-13"), "latest release is '0.9'"),
    ("org.colvane.colvane3d.metainfo.xml", METAINFO.format(v="1.0", d="2026-12-12"), "dated '2026-12-12'"),
    ("org.colvane.colvane3d.metainfo.xml", "<component/>", "no <release"),
    ("index.html", PAGE.format(v="1.0.1"), "'Colvane 3D version 1.0.1'"),
    ("index.html", "<p>Colvane 3D version 1.0</p>", 'no element with id="version"'),
    ("manifest.webmanifest", json.dumps({"description": "A puzzle (version 0.9)"}), "manifest's version is '0.9'"),
    ("manifest.webmanifest", json.dumps({"name": "Colvane 3D"}), "manifest's version is None"),
    ("EBOOT.PBP", eboot("1.0"), "DISC_VERSION is '1.0', not '1.00'"),
    ("EBOOT.PBP", eboot("1.00", cut=60), "outside"),
    ("EBOOT.PBP", b"\0PBX" + bytes(60), "does not start with \\0PBP"),
    ("colvane3d-1.0-web.zip", zipped({"index.html": PAGE.format(v="0.9")}), "'Colvane 3D version 0.9'"),
    ("colvane3d-1.0-web.zip", zipped({"site/index.html": PAGE.format(v="1.0")}), "no index.html at its top"),
    ("colvane3d-1.0-web.zip", zipped({"index.html": PAGE.format(v="1.0"), "app.webmanifest": "{}"}),
     "manifest's version is None"),
    ("colvane3d-1.0-console.zip", zipped({"PSP/GAME/COLVANE3D/EBOOT.PBP": eboot("1.01"), "README.txt": "Colvane 3D 1.0 "}),
     "DISC_VERSION is '1.01'"),
    ("colvane3d-1.0-console.zip", zipped({"EBOOT.PBP": eboot("1.00")}), "no PSP/GAME/COLVANE3D/EBOOT.PBP"),
    ("colvane3d-1.0-console.zip", zipped({"PSP/GAME/COLVANE3D/EBOOT.PBP": eboot("1.00"), "README.txt": "Colvane 3D 0.9 "}),
     "README.txt does not begin"),
    ("colv-desktop.exe", exe(numbers=(1, 1)), "file version is '1.1.0.0', not '1.0.0.0'"),
    ("colv-desktop.exe", exe(text="1.0.1"), "FileVersion string is '1.0.1', not '1.0'"),
    ("colv-desktop.exe", b"MZ" + bytes(100), "not a PE program"),
    ("colvane3d-1.0-windows-x64.zip", zipped({"colv-desktop.exe": exe((0, 9), "0.9"), "README.txt": "Colvane 3D 1.0 "}),
     "file version is '0.9.0.0'"),
    ("colvane3d-1.0-windows-x64.zip", zipped({"bin/colv-desktop.exe": exe(), "README.txt": "Colvane 3D 1.0 "}),
     "no colv-desktop.exe at its top"),
    ("colvane3d-1.0-windows-x64.zip", zipped({"colv-desktop.exe": exe(), "README.txt": "Colvane 3D 0.9 "}),
     "README.txt does not begin"),
]


def check(version, files):
    with tempfile.TemporaryDirectory(prefix="colv-versions-test-") as d:
        paths = []
        for name, content in files.items():
            path = os.path.join(d, name)
            with open(path, "wb") as f:
                f.write(content.encode() if isinstance(content, str) else content)
            paths.append(path)
        done = subprocess.run([sys.executable, CHECK, version, *paths], capture_output=True, text=True)
    return done.returncode, done.stderr


class CheckVersionsTest(unittest.TestCase):
    def test_agreeing_files_pass(self):
        status, said = check("1.0", GOOD)
        self.assertEqual((status, said), (0, ""))

    def test_each_disagreement_is_named(self):
        for name, content, message in CASES:
            with self.subTest(file=name, message=message):
                status, said = check("1.0", dict(GOOD, **{name: content}))
                self.assertEqual(status, 1, said)
                self.assertIn(message, said)
                # Only the changed file is blamed.
                self.assertEqual({line.split(":")[0] for line in said.splitlines()}, {f"FAIL {name}"}, said)

    def test_a_bumped_version_fails_every_file_that_still_says_the_old_one(self):
        status, said = check("1.1", GOOD)
        self.assertEqual(status, 1)
        self.assertEqual({line.split(":")[0] for line in said.splitlines()}, {f"FAIL {n}" for n in GOOD})


if __name__ == "__main__":
    unittest.main()
