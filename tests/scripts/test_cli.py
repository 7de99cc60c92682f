#!/usr/bin/env python3
"""Every command in scripts/ answers --help and -h with its help and exit 0, and refuses an unknown option in one line with exit 2, doing no work either way.

"No work" is checked by the tools any work would start first: apt-get, sudo,
npm, cmake, ctest, make, Xvfb, chromium, git and dpkg-query are replaced on
PATH by stand-ins that write their name to a log; the log must stay empty.

    test_cli.py --scripts scripts
"""

import os
import stat
import subprocess
import tempfile
import unittest

from harness.main import ARGS, main

WORK = ["apt-get", "sudo", "npm", "cmake", "ctest", "make", "Xvfb", "chromium", "git", "dpkg-query", "valgrind"]


def commands():
    """Every executable file directly in scripts/: a new script is checked without being named here."""
    found = []
    for name in sorted(os.listdir(ARGS.scripts)):
        path = os.path.join(ARGS.scripts, name)
        if os.path.isfile(path) and os.access(path, os.X_OK):
            found.append(path)
    return found


class CommandLineTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)
        bin_dir = os.path.join(self.tmp.name, "bin")
        os.mkdir(bin_dir)
        self.log = os.path.join(self.tmp.name, "work.log")
        for tool in WORK:
            fake = os.path.join(bin_dir, tool)
            with open(fake, "w") as f:
                f.write(f'#!/bin/sh\necho "{tool} $*" >>"{self.log}"\nexit 1\n')
            os.chmod(fake, os.stat(fake).st_mode | stat.S_IEXEC)
        self.env = dict(os.environ, PATH=bin_dir + os.pathsep + os.environ["PATH"])
        self.env.pop("DISPLAY", None)

    def run_script(self, script, *args):
        return subprocess.run(
            [script, *args], env=self.env, cwd=self.tmp.name, capture_output=True, text=True, timeout=120
        )

    def work_done(self):
        if not os.path.exists(self.log):
            return ""
        with open(self.log) as f:
            return f.read()

    def test_scripts_found(self):
        self.assertIn("test", [os.path.basename(s) for s in commands()])

    def test_help(self):
        for script in commands():
            for flag in ("--help", "-h"):
                with self.subTest(script=os.path.basename(script), flag=flag):
                    run = self.run_script(script, flag)
                    self.assertEqual(run.returncode, 0, run.stderr)
                    # The help's first line is the script's own one-line summary.
                    self.assertGreater(len(run.stdout.strip().splitlines()), 1, run.stdout)
                    self.assertEqual(run.stderr, "")
                    self.assertEqual(self.work_done(), "")

    def test_unknown_option(self):
        for script in commands():
            name = os.path.basename(script)
            with self.subTest(script=name):
                run = self.run_script(script, "--no-such-option")
                self.assertEqual(run.returncode, 2, run.stdout + run.stderr)
                self.assertEqual(run.stdout, "")
                lines = run.stderr.splitlines()
                self.assertEqual(len(lines), 1, run.stderr)
                self.assertTrue(lines[0].startswith(name + ":"), lines[0])
                self.assertEqual(self.work_done(), "")


if __name__ == "__main__":
    main("scripts", description=__doc__)
