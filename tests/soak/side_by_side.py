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
import tempfile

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
    # Each run writes to a file, not a pipe: read one after the other, a pipe
    # could fill and hold the second soak up while the first still runs.
    with tempfile.TemporaryFile() as first, tempfile.TemporaryFile() as second:
        logs = (first, second)
        procs = [subprocess.Popen([sys.executable, SOAK, *args], stdout=log, stderr=subprocess.STDOUT)
                 for (_, _, args), log in zip(runs, logs)]
        for proc in procs:
            proc.wait()
        outputs = []
        for log in logs:
            log.seek(0)
            outputs.append(log.read().decode(errors="replace"))
    problems = [verdict(name, must_fail, proc.returncode, out)
                for (name, must_fail, _), proc, out in zip(runs, procs, outputs)]
    for (name, _, _), out in zip(runs, outputs):
        print(f"===== {name}\n{out.rstrip()}\n", flush=True)
    for (name, must_fail, _), problem in zip(runs, problems):
        print(problem or f"{name}: " + ("failed as it must" if must_fail else "passed"))
    return 1 if any(problems) else 0


if __name__ == "__main__":
    sys.exit(main())
