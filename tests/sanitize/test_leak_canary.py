"""A leak in the game's own frame callback is reported under the sanitize preset's suppressions.

    test_leak_canary.py --program build/sanitize/tests/sanitize/colv-desktop-leak-canary

The program is colv-desktop with its frame callback wrapped to leak one
block. Escape must end it with LeakSanitizer's report of that block (and so
a non-zero status), while Mesa's own blocks stay suppressed.
"""

import unittest

from colvpage.display import VirtualDisplay
from colvpage.wait import wait_until
from harness.main import ARGS, main


class LeakCanaryTest(unittest.TestCase):
    def test_own_leak_is_reported_and_only_it(self):
        with VirtualDisplay() as display:
            app = display.start([ARGS.program])
            win = app.wait_window("Colvane 3D")
            wait_until(lambda: win.capture().bbox(), "the first picture")
            win.key("Escape")
            status = app.wait_exit()
            err = app.stderr().decode(errors="replace")
        self.assertNotEqual(status, 0, err)
        self.assertIn("ERROR: LeakSanitizer: detected memory leaks", err)
        self.assertIn("Direct leak of 4096 byte(s) in 1 object(s)", err)
        self.assertIn("__wrap__Z6renderv", err)
        self.assertIn("SUMMARY: AddressSanitizer: 4096 byte(s) leaked in 1 allocation(s).", err)
        self.assertNotIn("<unknown module>", err)


if __name__ == "__main__":
    main("program", description=__doc__)
