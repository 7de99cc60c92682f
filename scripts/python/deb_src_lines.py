"""Writes apt's deb-src lines for Debian's archive, made from the machine's own deb lines (run by scripts/setup).

    deb_src_lines.py CODENAME FILE...

Reads each apt source file (one-line .list files and deb822 .sources files)
and prints, in deb822 form, a deb-src entry for each deb entry of Debian's
archive: its suites are the release CODENAME's (bookworm, bookworm-updates,
bookworm-security) and, where the entry names a keyring, it is Debian's. The
URIs, suites, components and keyring are copied as they are, so no host name
is written by us. Prints nothing when there is no such entry.
"""

import os
import re

from cli import Parser


def debian_suites(suites, codename):
    return bool(suites) and all(s.split("-")[0] == codename for s in suites)


def stanzas(text):
    """The deb822 stanzas of a .sources file as dicts with lower-case keys (comments dropped)."""
    for block in re.split(r"\n\s*\n", text):
        fields, key = {}, None
        for line in block.splitlines():
            if line.startswith("#"):
                continue
            if line[:1] in (" ", "\t") and key:
                fields[key] += "\n" + line
            elif ":" in line:
                key, value = line.split(":", 1)
                key = key.strip().lower()
                fields[key] = value.strip()
        if fields:
            yield fields


def entries(path, text, codename):
    """(uris, suites, components, signed_by or None) for each Debian deb entry in one file."""
    if path.endswith(".sources"):
        for f in stanzas(text):
            if f.get("enabled", "yes").lower() == "no" or "deb" not in f.get("types", "").split():
                continue
            signed = f.get("signed-by")
            if signed and "debian-archive-keyring" not in signed:
                continue
            if debian_suites(f.get("suites", "").split(), codename):
                yield f["uris"], f["suites"], f.get("components", "main"), signed
    else:
        for line in text.splitlines():
            m = re.match(r"deb(?:\s+\[([^]]*)\])?\s+(\S+)\s+(\S+)\s+(.+)$", line.strip())
            if not m:
                continue
            options = dict(o.split("=", 1) for o in (m.group(1) or "").split() if "=" in o)
            signed = options.get("signed-by")
            if signed and "debian-archive-keyring" not in signed:
                continue
            if debian_suites([m.group(3)], codename):
                yield m.group(2), m.group(3), m.group(4), signed


def main():
    parser = Parser("deb_src_lines.py", __doc__)
    parser.add_argument("codename", help="the Debian release whose suites count (bookworm)")
    parser.add_argument("files", nargs="*", help="apt source files; those that do not exist are passed over")
    args = parser.parse_args()
    codename, paths = args.codename, args.files
    out = []
    for path in paths:
        if os.path.isfile(path):
            with open(path) as f:
                for uris, suites, components, signed in entries(path, f.read(), codename):
                    entry = f"Types: deb-src\nURIs: {uris}\nSuites: {suites}\nComponents: {components}\n"
                    if signed:
                        entry += f"Signed-By: {signed}\n"
                    out.append(entry)
    if out:
        print("# deb-src lines for apt-get source, made by Colvane 3D's scripts/setup from this machine's deb lines.")
        print("\n".join(out), end="")


if __name__ == "__main__":
    main()
