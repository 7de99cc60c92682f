"""Builds the release of HEAD twice, in two clones at different paths and times, and compares the bytes.

    test_reproducible.py SOURCE_DIR VERSION

Then checks the first release as its users would: sha256sum -c over
SHA256SUMS, each Debian package as tests/package judges one (fields, files,
hardening, lintian clean), the web zip's files, the console zip's layout, the
Windows zip's files and times and its program as tests/platform/windows
judges one (naming neither clone's folder).
"""

import concurrent.futures
import os
import subprocess
import sys
import tempfile
import time
import zipfile

from package import test_deb
from harness import windows

DEB_ARCHITECTURES = ["amd64", "arm64"]
WINDOWS_FILES = ["LICENSE.txt", "README.txt", "colv-desktop.exe", "freeglut-COPYING.txt"]
WEB_FILES = {"index.html", "index.js", "index.wasm", "manifest.webmanifest", "sw.js", "icon-192.png", "icon-512.png"}


def run(argv, **kw):
    done = subprocess.run(argv, capture_output=True, text=True, **kw)
    assert done.returncode == 0, f"{' '.join(argv)} failed ({done.returncode}):\n{done.stdout}{done.stderr}"
    return done.stdout


def release(source, head, where, umask, tz):
    """Clones the source at HEAD into `where` and runs scripts/release there; returns its dist/."""
    # Different default permissions (of the checkout too) and time zone from
    # the other run, as another packager's machine would have.
    run(["git", "clone", "--quiet", "--no-checkout", source, where], umask=umask)
    run(["git", "-C", where, "checkout", "--quiet", "--detach", head], umask=umask)
    done = subprocess.run(["scripts/release"], cwd=where, capture_output=True, text=True,
                          env=dict(os.environ, TZ=tz), umask=umask)
    said = done.stdout + done.stderr
    assert done.returncode == 0, f"scripts/release in {where} failed ({done.returncode}):\n{said}"
    for name in sorted(os.listdir(os.path.join(where, "dist"))):
        assert f"dist/{name}" in said, f"scripts/release did not print dist/{name}:\n{said}"
    return os.path.join(where, "dist"), said[said.index("=== dist/"):].rstrip()


def sums(dist):
    with open(os.path.join(dist, "SHA256SUMS")) as f:
        return f.read()


def main():
    source, version = sys.argv[1:3]
    head = run(["git", "-C", source, "rev-parse", "HEAD"]).strip()
    with tempfile.TemporaryDirectory(prefix="colv-release-") as first, \
            tempfile.TemporaryDirectory(prefix="colv-release-other-") as second:
        # Both at once: each release's configure steps, packing and
        # compressing run on one core, so two side by side keep both busy.
        with concurrent.futures.ThreadPoolExecutor(2) as both:
            first_run = both.submit(release, source, head, os.path.join(first, "colvane3d"), 0o022, "UTC")
            second_run = both.submit(release, source, head, os.path.join(second, "a", "deeper", "clone"), 0o077,
                                     "Pacific/Auckland")
            (one, said), (two, _) = first_run.result(), second_run.result()
        print(said)

        names = sorted(line.split()[1] for line in sums(one).splitlines())
        debs = [f"colvane3d_{version}_{arch}.deb" for arch in DEB_ARCHITECTURES]
        want = sorted([f"colvane3d-{version}-console.zip", f"colvane3d-{version}-web.zip",
                       f"colvane3d-{version}-windows-x64.zip", *debs])
        assert names == want, f"SHA256SUMS lists {names}, not {want}"

        if sums(one) != sums(two):
            differ = sorted(set(sums(one).splitlines()) ^ set(sums(two).splitlines()))
            raise AssertionError("two releases of one commit differ:\n" + "\n".join(differ))
        print(f"two releases of {head[:12]} give the same SHA256SUMS:\n{sums(one).rstrip()}")

        print(run(["sha256sum", "-c", "SHA256SUMS"], cwd=one).rstrip())

        for deb in debs:
            test_deb.check_package(os.path.join(one, deb))

        with zipfile.ZipFile(os.path.join(one, f"colvane3d-{version}-web.zip")) as z:
            assert set(z.namelist()) >= WEB_FILES, f"the web zip holds {z.namelist()}"
        with zipfile.ZipFile(os.path.join(one, f"colvane3d-{version}-console.zip")) as z:
            assert sorted(z.namelist()) == ["PSP/GAME/COLVANE3D/EBOOT.PBP", "README.txt"], z.namelist()
            # The package as its own reader sees it: every member and key, no complaint.
            eboot = z.extract("PSP/GAME/COLVANE3D/EBOOT.PBP", os.path.join(first, "unzipped"))
            print(run([sys.executable, os.path.join(source, "platform", "psp", "console", "pbp.py"), "--list", eboot]).rstrip())
        with zipfile.ZipFile(os.path.join(one, f"colvane3d-{version}-windows-x64.zip")) as z:
            assert sorted(z.namelist()) == WINDOWS_FILES, z.namelist()
            stamp = time.gmtime(int(run(["git", "-C", source, "log", "-1", "--format=%ct", head])))[:6]
            # The zip's times have two-second steps.
            stamp = stamp[:5] + (stamp[5] // 2 * 2,)
            assert all(i.date_time == stamp for i in z.infolist()), [(i.filename, i.date_time) for i in z.infolist()]
            exe = z.extract("colv-desktop.exe", os.path.join(first, "unzipped"))
            headers = run(["x86_64-w64-mingw32-objdump", "-p", exe])
            with open(exe, "rb") as f:
                wrong = windows.check(headers, f.read(), version, [source, first, second])
            assert not wrong, "the Windows program:\n" + "\n".join(wrong)
    print("the release is reproducible and checks out")
    return 0


if __name__ == "__main__":
    sys.exit(main())
