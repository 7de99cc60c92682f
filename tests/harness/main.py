"""The test scripts' one command line: the paths a script needs, then unittest's own arguments.

    from harness.main import ARGS, main

    class DesktopTest(unittest.TestCase):
        def test_window(self):
            display.start([ARGS.program])

    if __name__ == "__main__":
        main("program", description=__doc__)

    test_desktop.py --program build/default/colv-desktop DesktopTest.test_window
"""

import argparse
import os
import sys
import unittest

# Filled in by main() before any test runs; a script imported by another
# script shares the one command line through it.
ARGS = argparse.Namespace()


def main(*paths, flags=None, description=None, choices=None):
    """Reads --NAME PATH for each name in `paths` (required, made absolute), each optional --FLAG of
    `flags` ({flag: help}; ARGS.flag_name is True when given) and --NAME VALUE for each name in
    `choices` (one of its values, the first unless given) into ARGS, then runs the calling script's
    tests with the rest of the command line (case names, -k patterns)."""
    parser = argparse.ArgumentParser(description=description, formatter_class=argparse.RawDescriptionHelpFormatter)
    for name in paths:
        parser.add_argument("--" + name, required=True, type=os.path.abspath)
    for flag, text in (flags or {}).items():
        parser.add_argument("--" + flag, action="store_true", help=text)
    for name, values in (choices or {}).items():
        parser.add_argument("--" + name, choices=values, default=values[0])
    args, rest = parser.parse_known_args()
    vars(ARGS).update(vars(args))
    unittest.main(module="__main__", argv=[sys.argv[0], "-v", *rest])
