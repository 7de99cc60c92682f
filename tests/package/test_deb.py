"""Builds the Debian package, installs it on this machine, plays the installed game on a virtual display, removes it.

    test_deb.py BUILD_DIR

Installing needs root (or sudo without a password). Without it the test is
skipped (exit 77) with a message, except on CI (CI set), where it fails: there
the package must really be tried. Runs under one machine-wide lock, since every
build folder's test installs the same package into the same /usr.
"""

import fcntl
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))

import board_view  # noqa: E402
from harness import VirtualDisplay, wait_until  # noqa: E402

PACKAGE = "colvane3d"
APP_ID = "org.colvane.colvane3d"
SKIP = 77

# Exactly what the package puts on the machine.
FILES = {
    "/usr/bin/colv-desktop",
    f"/usr/share/applications/{APP_ID}.desktop",
    f"/usr/share/metainfo/{APP_ID}.metainfo.xml",
    f"/usr/share/icons/hicolor/scalable/apps/{APP_ID}.svg",
    f"/usr/share/icons/hicolor/128x128/apps/{APP_ID}.png",
    "/usr/share/man/man6/colv-desktop.6.gz",
}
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


def build_package(build_dir, out_dir):
    run("cpack", "-G", "DEB", "--config", os.path.join(build_dir, "CPackConfig.cmake"), "-B", out_dir)
    debs = [f for f in os.listdir(out_dir) if f.endswith(".deb")]
    assert len(debs) == 1, f"cpack made {debs}, not one .deb"
    return os.path.join(out_dir, debs[0])


def check_package(deb):
    field = lambda name: run("dpkg-deb", "--field", deb, name).strip()  # noqa: E731
    assert field("Package") == PACKAGE, field("Package")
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


def privilege():
    """The prefix that runs a command as root, or None."""
    if os.geteuid() == 0:
        return []
    if shutil.which("sudo") and subprocess.run(["sudo", "-n", "true"], capture_output=True).returncode == 0:
        return ["sudo", "-n"]
    return None


def installed():
    status = subprocess.run(
        ["dpkg-query", "--show", "--showformat=${db:Status-Status}", PACKAGE], capture_output=True, text=True
    )
    return status.returncode == 0 and status.stdout == "installed"


def apt(as_root, *args):
    # Waits for the package database rather than failing when apt is busy elsewhere.
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    run(*as_root, "apt-get", "-o", "DPkg::Lock::Timeout=300", "-y", "-q", *args, env=env)


def play_installed():
    """Starts the game the way the menu does and reads its first piece from the screen."""
    with open(f"/usr/share/applications/{APP_ID}.desktop") as f:
        command = re.search(r"^Exec=(.*)$", f.read(), re.M).group(1).split()
    found = shutil.which(command[0], path="/usr/local/bin:/usr/bin:/bin")
    assert found == "/usr/bin/colv-desktop", f"the menu's {command[0]!r} starts {found}"

    with VirtualDisplay() as display:
        app = display.start(command)
        win = app.wait_window("Colvane 3D")
        # The first piece appears in the spawn column and may already have
        # fallen a row or two by the time the picture is read.
        col, row, letters = wait_until(
            lambda: board_view.piece(board_view.read_board(win.capture())), "the first piece on the screen"
        )
        assert col == 3 and "?" not in letters, f"piece {letters!r} at column {col}, row {row}"
        print(f"installed colv-desktop shows its first piece {letters!r} in column {col}, row {row}")
        win.key("Escape")
        assert app.wait_exit() == 0, "Escape did not end the program with status 0"
        assert app.stdout() == b"", app.stdout()


def main():
    build_dir = sys.argv[1]
    with tempfile.TemporaryDirectory(prefix="colv-deb-") as out:
        # apt reads the file as its own unprivileged user.
        os.chmod(out, 0o755)
        deb = build_package(build_dir, out)
        check_package(deb)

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
            try:
                apt(as_root, "install", "--no-install-recommends", deb)
                assert installed(), f"{PACKAGE} is not installed after apt-get install"
                listed = set(run("dpkg-query", "--listfiles", PACKAGE).split())
                assert FILES <= listed, f"dpkg does not list {sorted(FILES - listed)}"
                page = run("man", "-w", "6", "colv-desktop").strip()
                assert page == "/usr/share/man/man6/colv-desktop.6.gz", f"man finds {page!r}"
                play_installed()
            finally:
                if was_installed:
                    print(f"{PACKAGE} was installed before this test; it stays installed, now from this build")
                else:
                    apt(as_root, "purge", PACKAGE)
            if not was_installed:
                assert not installed(), f"{PACKAGE} is still installed after apt-get purge"
                assert not os.path.exists("/usr/bin/colv-desktop"), "/usr/bin/colv-desktop is left behind"
    print("package built, installed, played and removed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
