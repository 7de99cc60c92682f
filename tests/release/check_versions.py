"""Checks that every file we hand out carries the project's version, in the form its reader expects.

    check_versions.py VERSION FILE...

VERSION is the CMake project version. Each FILE is judged by its name:

    colvane3d_V_ARCH.deb      the package's Version; inside, the changelog's
                              latest entry and the software-centre release
                              (version, and the date of the changelog entry);
                              and that the package and its program are for
                              ARCH (amd64, arm64), which its name promises
    colvane3d-V-web.zip       index.html's small print; the version at the end of the manifest's description
    colvane3d-V-console.zip   EBOOT.PBP's DISC_VERSION (x.yy); README.txt's title
    colvane3d-V-windows-x64.zip
                              colv-desktop.exe's version resource (the numbers
                              and the strings); README.txt's title
    index.html, *.metainfo.xml, changelog, EBOOT.PBP, colv-desktop.exe
                              the same checks on a build's own files

Prints one line per file checked; exits 1 naming every disagreement.
"""

import email.utils
import gzip
import json
import os
import re
import struct
import subprocess
import sys
import tempfile
import zipfile
from html.parser import HTMLParser


def disc_version(version):
    """The console package's x.yy form: 1.0 is 1.00, 1.2 is 1.02."""
    major, minor = version.split(".")
    return f"{int(major)}.{int(minor):02d}"


def changelog_entries(text):
    """(version, YYYY-MM-DD) of each entry of a Debian changelog, latest first."""
    entries, version = [], None
    for line in text.splitlines():
        head = re.match(r"^[a-z0-9.+-]+ \(([^)]+)\)", line)
        if head:
            version = head.group(1)
        trailer = re.match(r"^ -- .+?  (.+)$", line)
        if trailer and version:
            when = email.utils.parsedate_to_datetime(trailer.group(1))
            entries.append((version, when.strftime("%Y-%m-%d")))
            version = None
    return entries


def check_changelog(text, version):
    entries = changelog_entries(text)
    if not entries:
        return ["the changelog has no complete entry"]
    if entries[0][0] != version:
        return [f"the changelog's latest entry is {entries[0][0]}, not {version}"]
    return []


def check_metainfo(xml, version, changelog):
    """The <releases> entry: this version, dated as the changelog dates it."""
    releases = re.findall(r'<release\s+version="([^"]*)"\s+date="([^"]*)"', xml)
    if not releases:
        return ["the software-centre description has no <release version=... date=...>"]
    wrong = []
    shown, date = releases[0]
    if shown != version:
        wrong.append(f"the software-centre description's latest release is {shown!r}, not {version}")
    dated = dict(changelog_entries(changelog))
    if dated.get(version) != date:
        wrong.append(f"the software-centre release is dated {date!r}, the changelog dates {version} {dated.get(version)!r}")
    return wrong


class _SmallPrint(HTMLParser):
    def __init__(self):
        super().__init__()
        self.depth, self.text = 0, None

    def handle_starttag(self, tag, attrs):
        if self.depth:
            self.depth += 1
        elif ("id", "version") in attrs:
            self.depth, self.text = 1, ""

    def handle_endtag(self, tag):
        if self.depth:
            self.depth -= 1

    def handle_data(self, data):
        if self.depth:
            self.text += data


def check_page(html, version):
    parser = _SmallPrint()
    parser.feed(html)
    if parser.text is None:
        return ['the page has no element with id="version"']
    if not re.search(rf"\bversion {re.escape(version)}$", parser.text.strip()):
        return [f"the page's small print says {parser.text.strip()!r}, not 'version {version}'"]
    return []


def check_manifest(text, version):
    # A manifest has no version member of its own: the page states it at the
    # end of the description, which an installing browser shows.
    found = re.search(r"\(version ([^)]*)\)$", json.loads(text).get("description", ""))
    shown = found.group(1) if found else None
    return [] if shown == version else [f"the web manifest's version is {shown!r}, not {version}"]


# The console package's own reader, which checks every offset against the file.
PBP_TOOL = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "platform", "psp", "console", "pbp.py")


def check_eboot(pbp, version):
    listing = subprocess.run([sys.executable, PBP_TOOL, "--list", "/dev/stdin"], input=pbp, capture_output=True)
    if listing.returncode != 0:
        return [listing.stderr.decode().strip()]
    found = re.search(r'^  DISC_VERSION +"([^"]*)"$', listing.stdout.decode(), re.M)
    shown = found.group(1) if found else None
    want = disc_version(version)
    return [] if shown == want else [f"EBOOT.PBP's DISC_VERSION is {shown!r}, not {want!r}"]


# The ELF machine of each Debian architecture's programs (e_machine).
ELF_MACHINES = {"amd64": 62, "arm64": 183}


def check_architecture(control, root, arch):
    """The control file's Architecture and colv-desktop's processor are the ARCH of the file's name."""
    wrong = []
    if control.get("Architecture") != arch:
        wrong.append(f"the package's Architecture is {control.get('Architecture')!r}, its name says {arch}")
    program = os.path.join(root, "usr/games/colv-desktop")
    with open(program, "rb") as f:
        head = f.read(20)
    machine = struct.unpack_from("<H", head, 18)[0] if head[:4] == b"\x7fELF" and len(head) == 20 else None
    if machine != ELF_MACHINES.get(arch):
        wrong.append(f"its colv-desktop is for ELF machine {machine}, not {arch}'s {ELF_MACHINES.get(arch)}")
    return wrong


def check_deb(path, version, arch):
    fields = subprocess.run(["dpkg-deb", "--field", path, "Version", "Architecture"], capture_output=True,
                            text=True, check=True).stdout
    control = dict(re.findall(r"^(\S+): (.*)$", fields, re.M))
    wrong = []
    if control.get("Version") != version:
        wrong.append(f"the package's Version is {control.get('Version')!r}, not {version}")
    with tempfile.TemporaryDirectory(prefix="colv-versions-") as root:
        subprocess.run(["dpkg-deb", "--extract", path, root], check=True)
        with gzip.open(os.path.join(root, "usr/share/doc/colvane3d/changelog.gz"), "rt") as f:
            changelog = f.read()
        with open(os.path.join(root, "usr/share/metainfo/org.colvane.colvane3d.metainfo.xml")) as f:
            metainfo = f.read()
        wrong += check_architecture(control, root, arch)
    return wrong + check_changelog(changelog, version) + check_metainfo(metainfo, version, changelog)


def check_web_zip(path, version):
    with zipfile.ZipFile(path) as z:
        names = z.namelist()
        if "index.html" not in names:
            return ["the web zip has no index.html at its top"]
        wrong = check_page(z.read("index.html").decode(), version)
        for name in names:
            if name.endswith((".webmanifest", "manifest.json")):
                wrong += check_manifest(z.read(name).decode(), version)
    return wrong


def check_console_zip(path, version):
    eboot = "PSP/GAME/COLVANE3D/EBOOT.PBP"
    with zipfile.ZipFile(path) as z:
        names = z.namelist()
        if eboot not in names:
            return [f"the console zip has no {eboot}"]
        wrong = check_eboot(z.read(eboot), version)
        readme = z.read("README.txt").decode() if "README.txt" in names else ""
        if not readme.startswith(f"Colvane 3D {version} "):
            wrong.append(f"the console zip's README.txt does not begin with 'Colvane 3D {version}'")
    return wrong


RT_ICON, RT_GROUP_ICON, RT_VERSION = 3, 14, 16


def pe_resources(data):
    """{(type, name): [each language's bytes]} of a PE program's resources; a name is a number or a string."""
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[:2] != b"MZ" or data[pe : pe + 4] != b"PE\0\0":
        raise ValueError("not a PE program")
    sections, optional_size = struct.unpack_from("<H", data, pe + 6)[0], struct.unpack_from("<H", data, pe + 20)[0]
    optional = pe + 24
    directories = optional + (112 if struct.unpack_from("<H", data, optional)[0] == 0x20B else 96)
    rsrc = struct.unpack_from("<I", data, directories + 8 * 2)[0]

    def offset(rva):
        for k in range(sections):
            size, start, raw_size, raw = struct.unpack_from("<IIII", data, optional + optional_size + 40 * k + 8)
            if start <= rva < start + max(size, raw_size):
                return rva - start + raw
        raise ValueError(f"address {rva:#x} is in no section")

    base = offset(rsrc) if rsrc else None

    def entries(at):
        named, numbered = struct.unpack_from("<HH", data, base + at + 12)
        for k in range(named + numbered):
            name, target = struct.unpack_from("<II", data, base + at + 16 + 8 * k)
            if name & 0x80000000:
                n = base + (name & 0x7FFFFFFF)
                name = data[n + 2 : n + 2 + 2 * struct.unpack_from("<H", data, n)[0]].decode("utf-16-le")
            yield name, target & 0x7FFFFFFF

    found = {}
    if base is None:
        return found
    for kind, names in entries(0):
        for name, languages in entries(names):
            for _, leaf in entries(languages):
                rva, size = struct.unpack_from("<II", data, base + leaf)
                found.setdefault((kind, name), []).append(data[offset(rva) : offset(rva) + size])
    return found


def exe_versions(data):
    """(file version numbers as "a.b.c.d", {string name: value}) from a program's version resource."""
    blobs = [b for (kind, _), each in pe_resources(data).items() if kind == RT_VERSION for b in each]
    if not blobs:
        return None, {}
    blob = blobs[0]
    fixed = blob.find(struct.pack("<I", 0xFEEF04BD))
    ms, ls = struct.unpack_from("<II", blob, fixed + 8)
    numbers = f"{ms >> 16}.{ms & 0xFFFF}.{ls >> 16}.{ls & 0xFFFF}"
    strings = {}
    for key in ("FileVersion", "ProductVersion"):
        at = blob.find((key + "\0").encode("utf-16-le"))
        if at >= 0:
            at += 2 * len(key) + 2
            at += -at % 4  # values start on a 32-bit boundary
            end = blob.find(b"\0\0", at)
            end += (end - at) % 2
            strings[key] = blob[at:end].decode("utf-16-le")
    return numbers, strings


def check_exe(data, version):
    try:
        numbers, strings = exe_versions(data)
    except (ValueError, struct.error) as e:
        return [f"colv-desktop.exe: {e}"]
    major, minor = version.split(".")
    want = f"{int(major)}.{int(minor)}.0.0"
    wrong = [] if numbers == want else [f"colv-desktop.exe's file version is {numbers!r}, not {want!r}"]
    for key in ("FileVersion", "ProductVersion"):
        if strings.get(key) != version:
            wrong.append(f"colv-desktop.exe's {key} string is {strings.get(key)!r}, not {version!r}")
    return wrong


def check_windows_zip(path, version):
    with zipfile.ZipFile(path) as z:
        names = z.namelist()
        if "colv-desktop.exe" not in names:
            return ["the Windows zip has no colv-desktop.exe at its top"]
        wrong = check_exe(z.read("colv-desktop.exe"), version)
        readme = z.read("README.txt").decode() if "README.txt" in names else ""
        if not readme.startswith(f"Colvane 3D {version} "):
            wrong.append(f"the Windows zip's README.txt does not begin with 'Colvane 3D {version}'")
    return wrong


def check_file(path, version, changelog):
    name = os.path.basename(path)
    read = lambda: open(path, encoding="utf-8").read()  # noqa: E731
    if name.endswith(".deb"):
        named = re.fullmatch(rf"colvane3d_{re.escape(version)}_([a-z0-9]+)\.deb", name)
        wrong = check_deb(path, version, named.group(1) if named else name[:-4].split("_")[-1])
        if not named:
            wrong.append(f"{name} is not named colvane3d_{version}_ARCH.deb")
        return wrong
    if name.endswith("-web.zip"):
        wrong = check_web_zip(path, version)
        return wrong + ([] if name == f"colvane3d-{version}-web.zip" else [f"{name} does not name version {version}"])
    if name.endswith("-console.zip"):
        wrong = check_console_zip(path, version)
        return wrong + ([] if name == f"colvane3d-{version}-console.zip" else [f"{name} does not name version {version}"])
    if name.endswith("-windows-x64.zip"):
        wrong = check_windows_zip(path, version)
        return wrong + ([] if name == f"colvane3d-{version}-windows-x64.zip" else [f"{name} does not name version {version}"])
    if name.endswith(".exe"):
        with open(path, "rb") as f:
            return check_exe(f.read(), version)
    if name == "index.html":
        return check_page(read(), version)
    if name.endswith(".metainfo.xml"):
        if changelog is None:
            return ["a metainfo file needs the changelog among the files, for its date"]
        return check_metainfo(read(), version, changelog)
    if name == "changelog":
        return check_changelog(read(), version)
    if name == "EBOOT.PBP":
        with open(path, "rb") as f:
            return check_eboot(f.read(), version)
    if name.endswith((".webmanifest", "manifest.json")):
        return check_manifest(read(), version)
    return [f"{name}: not a file whose version this check knows how to read"]


def main(argv):
    if len(argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    version, paths = argv[1], argv[2:]
    changelog = next((open(p).read() for p in paths if os.path.basename(p) == "changelog"), None)
    failed = False
    for path in paths:
        wrong = check_file(path, version, changelog)
        for w in wrong:
            print(f"FAIL {os.path.basename(path)}: {w}", file=sys.stderr)
        if not wrong:
            print(f"{os.path.basename(path)}: version {version}")
        failed |= bool(wrong)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
