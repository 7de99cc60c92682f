"""colv-desktop.exe as Windows sees it before it runs: a 64-bit console program that needs only Windows' own DLLs.

    check_executable.py --objdump OBJDUMP --version VERSION [--no-path PATH...] colv-desktop.exe

Checks, from the mingw-w64 objdump's reading of the headers and our own of the
resources: x86-64, subsystem CUI (a console program, whose console shows the
game-over lines), no build time in the header (two builds are the same
bytes), ASLR and DEP on, every imported DLL one that comes with every Windows,
the icon group freeglut gives its windows (GLUT_ICON, also the program's
icon in Explorer) with every size from 16 to 256 pixels, the version resource
(project()'s version), and no build folder or source folder named in it.
"""

import argparse
import re
import subprocess
import sys

from harness.windows import check


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--objdump", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--no-path", action="append", default=[], help="a folder the program must not name")
    parser.add_argument("program")
    args = parser.parse_args()
    headers = subprocess.run([args.objdump, "-p", args.program], capture_output=True, text=True, check=True).stdout
    with open(args.program, "rb") as f:
        data = f.read()
    wrong = check(headers, data, args.version, args.no_path)
    for w in wrong:
        print(f"FAIL {args.program}: {w}", file=sys.stderr)
    if not wrong:
        dlls = ", ".join(re.findall(r"^\s+DLL Name: (\S+)$", headers, re.M))
        print(f"{args.program}: {len(data)} bytes, console program, imports {dlls}")
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
