"""scripts/console-page, the page scripts/play --console serves: colv.elf boots from this machine alone, and the keys its table names drive the pad.

    test_play_page.py --program build/handheld-psp/colv.elf --core build/handheld-psp/console-emulator/core
"""

import argparse
import os
import re
import subprocess
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "browser"))
from cdp import Browser  # noqa: E402
from emulator import ATTEMPTS, ConsoleEmulator, EmulatorCrash  # noqa: E402
import test_colv  # noqa: E402

ARGS = None
SCRIPT = os.path.join(HERE, "..", "..", "scripts", "console-page")


class PlayPage(ConsoleEmulator):
    """The player's page, served by scripts/console-page, in a browser of the test's own.

    The same boot-fault workaround as every emulator test: the core's log is
    switched on in the test's browser only (the player's page stays as it
    is), so the harness sees the point at which it pauses the core's workers.
    """

    def __init__(self, url):
        super().__init__(ARGS.program, ARGS.core)
        self.url = url

    def __enter__(self):
        self.browser = Browser()
        try:
            self.page = self.browser.open("about:blank")
            self.page.on("Runtime.consoleAPICalled", self._on_console)
            self._watch_network(self.page)
            self.page.send("Page.addScriptToEvaluateOnNewDocument", {"source": "window.EJS_DEBUG_XX = true;"})
            self.page.navigate(self.url)
        except Exception:
            self.browser.close()
            raise
        return self

    def __exit__(self, *exc):
        self.browser.close()


class PlayPageTest(unittest.TestCase):
    def test_page_boots_colv_and_its_keys_drive_the_pad(self):
        server = subprocess.Popen(
            [sys.executable, SCRIPT, "--program", ARGS.program, "--core", ARGS.core],
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        try:
            line = server.stdout.readline()
            found = re.search(r"open (http://127\.0\.0\.1:\d+/\S+)", line)
            self.assertTrue(found, f"no address in {line!r}")
            for attempt in range(1, ATTEMPTS + 1):
                try:
                    with PlayPage(found.group(1)) as emu:
                        emu.boot()
                        self.play(emu)
                    return
                except EmulatorCrash as crash:
                    print(f"attempt {attempt}: {crash}", file=sys.stderr)
                    if attempt == ATTEMPTS:
                        raise
        finally:
            server.terminate()
            server.wait(timeout=30)
            server.stdout.close()

    def play(self, emu):
        # The page's picture is twice the screen for a player; the test reads
        # the board at the console's own size.
        emu.page.evaluate("document.querySelector('#game').style.width = '480px';"
                          "document.querySelector('#game').style.height = '272px'; window.scrollTo(0, 0); true")
        test_colv.show_screen(emu)
        first = emu.wait(lambda: (lambda s: s if s.piece() else None)(test_colv.Screen(emu)), "the piece")
        self.assertEqual(first.piece()[0], 3, first)

        # The keys the page and the script name for the pad.
        emu.page.key_down("ArrowRight")
        try:
            emu.wait(lambda: (test_colv.Screen(emu).piece() or (0,))[0] == 7, "the right arrow as the pad's right")
        finally:
            emu.page.key_up("ArrowRight")
        colours = test_colv.Screen(emu).piece()[2]
        emu.page.key_down("x")
        try:
            emu.wait(lambda: (test_colv.Screen(emu).piece() or (0, 0, colours))[2] != colours, "x as cross")
        finally:
            emu.page.key_up("x")

        # Nothing left the machine: the page refused the frontend's update
        # check itself, so no request for another host was even made.
        self.assertEqual(emu.browser.blocked, [], "the page asked the outside for something")
        self.assertEqual(emu.attempted_outside, [], "a request for another host")


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--core", required=True)
    ARGS, rest = parser.parse_known_args()
    test_colv.ARGS = ARGS
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
