"""scripts/python/deb_src_lines.py: deb-src lines for Debian's archive and nothing else, from apt source files as machines have them.

    test_deb_src_lines.py --script scripts/python/deb_src_lines.py
"""

import os
import subprocess
import sys
import tempfile
import unittest

from harness.main import ARGS, main

DEBIAN = """Types: deb
URIs: http://mirror.example/debian
Suites: bookworm bookworm-updates
Components: main contrib
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
"""
SECURITY = """Types: deb
# a comment inside the stanza
URIs: http://mirror.example/debian-security
Suites: bookworm-security
Components: main
"""
OTHER = """Types: deb
URIs: http://vendor.example/node
Suites: nodistro
Components: main
Signed-By: /usr/share/keyrings/vendor.gpg
"""
FOREIGN_KEY = DEBIAN.replace("debian-archive-keyring.gpg", "vendor.gpg")
DISABLED = DEBIAN + "Enabled: no\n"
OTHER_RELEASE = DEBIAN.replace("bookworm bookworm-updates", "trixie")

# (files {name: text}, the stanzas wanted as (URIs, Suites, Components, Signed-By or None))
CASES = [
    ("a deb822 file of two Debian stanzas and a vendor's",
     {"debian.sources": DEBIAN + "\n" + SECURITY + "\n" + OTHER},
     [("http://mirror.example/debian", "bookworm bookworm-updates", "main contrib",
       "/usr/share/keyrings/debian-archive-keyring.gpg"),
      ("http://mirror.example/debian-security", "bookworm-security", "main", None)]),
    ("one-line entries, options, a vendor's line and deb-src lines already there",
     {"sources.list": "deb http://mirror.example/debian bookworm main\n"
                      "deb [arch=amd64 signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] "
                      "http://mirror.example/debian-security bookworm-security main non-free-firmware\n"
                      "# deb http://mirror.example/debian bookworm-backports main\n"
                      "deb [signed-by=/etc/apt/keyrings/vendor.gpg] http://vendor.example/apt bookworm main\n"
                      "deb-src http://mirror.example/debian sid main\n"},
     [("http://mirror.example/debian", "bookworm", "main", None),
      ("http://mirror.example/debian-security", "bookworm-security", "main non-free-firmware",
       "/usr/share/keyrings/debian-archive-keyring.gpg")]),
    ("a stanza signed by another key, a disabled one, another release's",
     {"a.sources": FOREIGN_KEY, "b.sources": DISABLED, "c.sources": OTHER_RELEASE}, []),
]


def stanzas(text):
    got = []
    for block in text.split("\n\n"):
        fields = dict(line.split(": ", 1) for line in block.splitlines() if line and not line.startswith("#"))
        if fields:
            assert fields.pop("Types") == "deb-src", block
            got.append((fields.pop("URIs"), fields.pop("Suites"), fields.pop("Components"), fields.pop("Signed-By", None)))
            assert not fields, fields
    return got


class DebSrcLinesTest(unittest.TestCase):
    def test_cases(self):
        for what, files, want in CASES:
            with self.subTest(what), tempfile.TemporaryDirectory() as folder:
                paths = []
                for name, text in files.items():
                    paths.append(os.path.join(folder, name))
                    with open(paths[-1], "w") as f:
                        f.write(text)
                out = subprocess.run([sys.executable, ARGS.script, "bookworm", *paths, os.path.join(folder, "none.list")],
                                     capture_output=True, text=True, check=True).stdout
                self.assertEqual(stanzas(out), want)


if __name__ == "__main__":
    main("script", description=__doc__)
