"""Two soaks at once, each on its own virtual display, each judged on its own.

    side_by_side.py NAME [--must-fail REGEX] -- SOAK ARGS... -- NAME [--must-fail REGEX] -- SOAK ARGS...

One soak keeps about one core busy (the program, its X server and the key
flood); alone, it left the other core idle for its whole run. Two together
keep both busy for the time of one. They run beside nothing else (the test's
RUN_SERIAL), as a soak's share of the machine decides how much of the flood
it gets through.

A run named with --must-fail must end with status 1 and print a line that
matches REGEX (the planted leak's soak: it must fail on its memory and on
nothing else); every other run must pass. Each run's whole output is printed
under its name, then one verdict line per run.
"""

import os
import re
import subprocess
import sys

SOAK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "soak.py")


def parse(argv):
    """[(name, must_fail or None, soak args)] from NAME [--must-fail REGEX] -- ARGS... -- ..."""
    runs = []
    rest = list(argv)
    while rest:
        name = rest.pop(0)
        must_fail = None
        if rest[:1] == ["--must-fail"]:
            must_fail = rest[1]
            rest = rest[2:]
        if rest[:1] != ["--"]:
            raise SystemExit(f"side_by_side.py: expected -- after {name}")
        rest.pop(0)
        end = rest.index("--") if "--" in rest else len(rest)
        runs.append((name, must_fail, rest[:end]))
        rest = rest[end + 1:]
    if len(runs) != 2:
        raise SystemExit(f"side_by_side.py: two runs, not {len(runs)}")
    return runs


def verdict(name, must_fail, status, out):
    if must_fail is None:
        return None if status == 0 else f"{name}: failed (status {status})"
    if status == 1 and re.search(must_fail, out, re.MULTILINE):
        return None
    return f"{name}: did not fail as it must (status {status}, no line matching {must_fail!r})"


def main():
    if sys.argv[1:2] in (["--help"], ["-h"]):
        print(__doc__)
        return 0
    runs = parse(sys.argv[1:])
    procs = [subprocess.Popen([sys.executable, SOAK, *args], stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
             for _, _, args in runs]
    outputs = [proc.communicate()[0].decode(errors="replace") for proc in procs]
    problems = []
    for (name, must_fail, _), proc, out in zip(runs, procs, outputs):
        print(f"===== {name}\n{out.rstrip()}\n", flush=True)
        problem = verdict(name, must_fail, proc.returncode, out)
        if problem:
            problems.append(problem)
    for (name, must_fail, _), proc in zip(runs, procs):
        if not any(p.startswith(name + ":") for p in problems):
            print(f"{name}: " + ("failed as it must" if must_fail else "passed"))
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
