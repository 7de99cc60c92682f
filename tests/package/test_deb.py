"""Builds the Debian package, has Debian's checkers judge it, installs it, plays the installed game, removes it.

    test_deb.py BUILD_DIR [EMULATOR...]

A cross build's package is for another architecture: EMULATOR (the build's
qemu-user command) runs its program, installed here beside that
architecture's libraries as dpkg installs any foreign package.

Before installing: lintian must report no error and no warning (and no
informational tag but those named in ACCEPTED_TAGS), and hardening-check must
pass every item on the package's program; after installing, again on the
installed program.

Installing needs root (or sudo without a password). Without it the test is
skipped (exit 77) with a message, except on CI (CI set), where it fails: there
the package must really be tried. Runs under one machine-wide lock, since every
build folder's test installs the same package into the same /usr.
"""

import fcntl
import gzip
import os
import re
import shutil
import subprocess
import sys
import tempfile

from colvpage import board
from colvpage.display import VirtualDisplay
from colvpage.wait import wait_until

PACKAGE = "colvane3d"
APP_ID = "org.colvane.colvane3d"
SKIP = 77

# Exactly what the package puts on the machine.
PROGRAM = "/usr/games/colv-desktop"
FILES = {
    PROGRAM,
    f"/usr/share/applications/{APP_ID}.desktop",
    f"/usr/share/metainfo/{APP_ID}.metainfo.xml",
    f"/usr/share/icons/hicolor/scalable/apps/{APP_ID}.svg",
    f"/usr/share/icons/hicolor/128x128/apps/{APP_ID}.png",
    "/usr/share/man/man6/colv-desktop.6.gz",
    f"/usr/share/doc/{PACKAGE}/copyright",
    f"/usr/share/doc/{PACKAGE}/changelog.gz",
}
# Debian's PATH for users (/etc/profile), on which the menu's Exec finds the program.
USER_PATH = "/usr/local/bin:/usr/bin:/bin:/usr/local/games:/usr/games"
# lintian's informational tags the package may carry, each with the reason; it has none.
ACCEPTED_TAGS = {}
# The libraries the program links, by the package that ships each on Debian 12.
# GL comes either whole (libgl1) or split by the vendor-neutral dispatch
# (libopengl0 and libglx0); dpkg-shlibdeps names whichever the program uses.
NEEDED = [
    ("GLUT", r"\blibglut3\.12\b"),
    ("GLU", r"\blibglu1-mesa\b"),
    ("GL", r"\b(libgl1|libopengl0)\b"),
]


def run(*argv, **kw):
    done = subprocess.run(argv, capture_output=True, text=True, **kw)
    assert done.returncode == 0, f"{' '.join(argv)} failed ({done.returncode}):\n{done.stdout}{done.stderr}"
    return done.stdout


def lintian_tags(deb):
    """Every tag lintian gives the package, informational ones included, as (severity letter, tag, context)."""
    done = subprocess.run(["lintian", "--display-info", "--fail-on", "none", deb], capture_output=True, text=True)
    assert done.returncode == 0, f"lintian failed ({done.returncode}):\n{done.stdout}{done.stderr}"
    tags = []
    for line in done.stdout.splitlines():
        m = re.match(r"([EWIPXCO]): \S+: (\S+)(.*)", line)
        assert m, f"lintian printed a line that is not a tag: {line!r}"
        tags.append((m.group(1), m.group(2), m.group(3).strip()))
    return tags


def check_lintian(deb):
    tags = lintian_tags(deb)
    wrong = [t for t in tags if t[0] != "I" or t[1] not in ACCEPTED_TAGS]
    assert not wrong, "lintian: " + "; ".join(" ".join(t) for t in wrong)
    print(f"lintian: no error, no warning; informational tags: {sorted({t[1] for t in tags}) or 'none'}")


def host_architecture():
    return run("dpkg", "--print-architecture").strip()


def start_files_mark_cet():
    """Whether the C library's start files, which every program links, carry the IBT and SHSTK marks.

    The linker marks a program for control-flow protection only when every
    object in it is marked. Debian 12's glibc does not mark Scrt1.o, crti.o
    and crtn.o, so no program linked there (the system's own included) can
    pass hardening-check's "Control flow integrity", whatever it is compiled
    with. Forcing the mark (-z ibt -z shstk) would claim what _init, without
    its endbr64, does not keep.
    """
    for name in ("Scrt1.o", "crti.o", "crtn.o"):
        path = run("g++", f"-print-file-name={name}").strip()
        if "IBT, SHSTK" not in run("readelf", "--notes", path):
            return False
    return True


def check_hardening(program, arch):
    """hardening-check on a program; every item must pass (control-flow integrity as far as the libc allows).

    hardening-check knows only x86's control-flow marks; an arm64 program's
    are its own code's landing pads (check_own_code_cf_protected), and Debian
    12's arm64 start files carry no BTI mark either."""
    argv = ["hardening-check", program]
    if arch != "amd64":
        argv.insert(1, "--nocfprotection")
        why = f"x86's control-flow marks only; {arch}'s landing pads checked on their own"
    elif not start_files_mark_cet():
        argv.insert(1, "--nocfprotection")
        why = "C library start files unmarked"
    report = run(*argv)
    print(f"hardening-check{f' ({why}: --nocfprotection)' if len(argv) > 2 else ''}:\n{report.rstrip()}")


# The largest page size each architecture's kernels run with: arm64 ones use
# 4, 16 (Raspberry Pi 5's) or 64 KiB pages, and a program whose segments are
# aligned to less than the page does not load. qemu-user runs the program
# with this machine's 4 KiB pages, so only this check can see it.
PAGE_SIZES = {"amd64": 0x1000, "arm64": 0x10000}


def check_segment_alignment(program, arch):
    table = run("readelf", "--program-headers", "--wide", program)
    aligns = [int(a, 16) for a in re.findall(r"^\s+LOAD\s.*\s(0x[0-9a-f]+)$", table, re.M)]
    assert aligns and min(aligns) >= PAGE_SIZES[arch], \
        f"segments aligned to {[hex(a) for a in aligns]}, less than {arch}'s {PAGE_SIZES[arch]:#x} pages"


# The instructions an indirect call may land on, by architecture: endbr64
# under -fcf-protection; under -mbranch-protection=standard "bti c", or
# paciasp, which signs the return address and is a landing pad itself.
LANDING_PADS = {"amd64": {"endbr64"}, "arm64": {"bti", "paciasp"}}


def check_own_code_cf_protected(build_dir, arch):
    """The frame callback, which GLUT calls through a pointer, begins with a landing pad: the program's own
    code is compiled with control-flow protection even where the C library keeps the whole from being marked."""
    gnu_type = run("dpkg-architecture", "-a", arch, "-qDEB_HOST_GNU_TYPE").strip()
    listing = run(f"{gnu_type}-objdump", "--disassemble=_Z6renderv", "--no-show-raw-insn",
                  os.path.join(build_dir, "colv-desktop"))
    code = re.findall(r"^\s+[0-9a-f]+:\s+(\S+)", listing, re.M)
    assert code and code[0] in LANDING_PADS[arch], f"render begins with {code[:1]}, not one of {LANDING_PADS[arch]}"


def build_package(build_dir, out_dir):
    run("cpack", "-G", "DEB", "--config", os.path.join(build_dir, "CPackConfig.cmake"), "-B", out_dir)
    debs = [f for f in os.listdir(out_dir) if f.endswith(".deb")]
    assert len(debs) == 1, f"cpack made {debs}, not one .deb"
    return os.path.join(out_dir, debs[0])


def check_package(deb):
    field = lambda name: run("dpkg-deb", "--field", deb, name).strip()  # noqa: E731
    assert field("Package") == PACKAGE, field("Package")
    assert "-" not in field("Version"), f"version {field('Version')} is not a native package's"
    assert field("Section") == "games", f"Section is {field('Section')!r}"
    assert re.fullmatch(r".+ <[^@\s]+@[^@\s]+>", field("Maintainer")), f"Maintainer is {field('Maintainer')!r}"
    summary, *long = field("Description").splitlines()
    assert summary and long, "the description needs a summary line and a long description"
    depends = field("Depends")
    for lib, pattern in NEEDED:
        assert re.search(pattern, depends), f"Depends lacks the {lib} library: {depends}"

    listing = run("dpkg-deb", "--contents", deb)
    files = {line.split()[-1].lstrip(".") for line in listing.splitlines() if not line.startswith("d")}
    assert files == FILES, f"missing {sorted(FILES - files)}, unexpected {sorted(files - FILES)}"
    print(f"{os.path.basename(deb)}: Section games, Depends: {depends}")

    with tempfile.TemporaryDirectory(prefix="colv-deb-root-") as root:
        run("dpkg-deb", "--extract", deb, root)
        # The changelog's latest entry is this very version.
        with gzip.open(os.path.join(root, f"usr/share/doc/{PACKAGE}/changelog.gz"), "rt") as f:
            first = f.readline()
        assert first.startswith(f"{PACKAGE} ({field('Version')}) "), f"changelog begins {first!r}"
        check_hardening(os.path.join(root, PROGRAM.lstrip("/")), field("Architecture"))
        check_segment_alignment(os.path.join(root, PROGRAM.lstrip("/")), field("Architecture"))
    check_lintian(deb)


def privilege():
    """The prefix that runs a command as root, or None."""
    if os.geteuid() == 0:
        return []
    if shutil.which("sudo") and subprocess.run(["sudo", "-n", "true"], capture_output=True).returncode == 0:
        return ["sudo", "-n"]
    return None


def installed():
    """The architecture the package is installed for, or None."""
    status = subprocess.run(
        ["dpkg-query", "--show", "--showformat=${db:Status-Status} ${Architecture}", PACKAGE],
        capture_output=True, text=True
    )
    state = status.stdout.split()
    return state[1] if status.returncode == 0 and state[:1] == ["installed"] else None


def apt(as_root, *args):
    # Waits for the package database rather than failing when apt is busy elsewhere.
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    run(*as_root, "apt-get", "-o", "DPkg::Lock::Timeout=300", "-y", "-q", *args, env=env)


def play_installed(emulator):
    """Starts the game the way the menu does and reads its first piece from the screen."""
    with open(f"/usr/share/applications/{APP_ID}.desktop") as f:
        command = re.search(r"^Exec=(.*)$", f.read(), re.M).group(1).split()
    found = shutil.which(command[0], path=USER_PATH)
    assert found == PROGRAM, f"the menu's {command[0]!r} starts {found}"

    with VirtualDisplay() as display:
        # Started as a desktop session would, with Debian's PATH for users.
        app = display.start([*emulator, found, *command[1:]], {"PATH": USER_PATH})
        win = app.wait_window("Colvane 3D")
        # The first piece appears in the spawn column and may already have
        # fallen a row or two by the time the picture is read.
        col, row, letters = wait_until(
            lambda: board.piece(board.read_board(win.capture())), "the first piece on the screen"
        )
        assert col == 3 and "?" not in letters, f"piece {letters!r} at column {col}, row {row}"
        print(f"installed colv-desktop shows its first piece {letters!r} in column {col}, row {row}")
        win.key("Escape")
        assert app.wait_exit() == 0, "Escape did not end the program with status 0"
        assert app.stdout() == b"", app.stdout()


def main():
    build_dir, emulator = sys.argv[1], sys.argv[2:]
    with tempfile.TemporaryDirectory(prefix="colv-deb-") as out:
        # apt reads the file as its own unprivileged user.
        os.chmod(out, 0o755)
        deb = build_package(build_dir, out)
        check_package(deb)
        arch = run("dpkg-deb", "--field", deb, "Architecture").strip()
        check_own_code_cf_protected(build_dir, arch)
        assert (arch != host_architecture()) == bool(emulator), f"a package for {arch} needs an emulator here"

        as_root = privilege()
        if as_root is None:
            if os.environ.get("CI"):
                print("FAIL: installing the package needs root or sudo -n on CI", file=sys.stderr)
                return 1
            print(f"SKIP: installing {PACKAGE} needs root or password-less sudo; the package itself checked out")
            return SKIP

        with open(os.path.join(tempfile.gettempdir(), f"{PACKAGE}-package-test.lock"), "w") as lock:
            fcntl.flock(lock, fcntl.LOCK_EX)
            was_installed = installed()
            if was_installed not in (None, arch):
                # Installing would replace it with a program this machine runs only under emulation.
                print(f"SKIP: {PACKAGE} is installed for {was_installed}; the {arch} package itself checked out")
                return SKIP
            try:
                apt(as_root, "install", "--no-install-recommends", deb)
                assert installed() == arch, f"{PACKAGE} is not installed for {arch} after apt-get install"
                listed = set(run("dpkg-query", "--listfiles", PACKAGE).split())
                assert FILES <= listed, f"dpkg does not list {sorted(FILES - listed)}"
                page = run("man", "-w", "6", "colv-desktop").strip()
                assert page == "/usr/share/man/man6/colv-desktop.6.gz", f"man finds {page!r}"
                check_hardening(PROGRAM, arch)
                play_installed(emulator)
            finally:
                if was_installed:
                    print(f"{PACKAGE} was installed before this test; it stays installed, now from this build")
                else:
                    apt(as_root, "purge", f"{PACKAGE}:{arch}")
            if not was_installed:
                assert not installed(), f"{PACKAGE} is still installed after apt-get purge"
                assert not os.path.exists(PROGRAM), f"{PROGRAM} is left behind"
    print("package built, installed, played and removed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
