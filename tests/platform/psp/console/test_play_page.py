"""scripts/console-page, the page scripts/play --console serves: the package boots from this machine alone, and the keys its table names drive the pad.

    test_play_page.py --program build/handheld-psp/EBOOT.PBP --core build/handheld-psp/console-emulator/core \\
        [PlayPageTest | PlayWindowTest]

PlayWindowTest plays the page as scripts/play --console opens it on a
display: the script's own Chromium window on a virtual X display, a click
and keys through the X server, pixels read back from the window, Ctrl-C.
"""

import os
import re
import signal
import subprocess
import sys
import unittest

# The colv.elf screen reader, from the script beside this one.
import test_colv_emulator
from colvpage.display import VirtualDisplay
from colvpage.wait import wait_until
from harness.emulator import ATTEMPTS, EmulatorCrash, ServedPage
from harness.main import ARGS, main

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "..", "..", "..", "..", "scripts", "console-page")


class PlayPageTest(unittest.TestCase):
    def test_page_boots_colv_and_its_keys_drive_the_pad(self):
        server = subprocess.Popen(
            [SCRIPT, "--program", ARGS.program, "--core", ARGS.core],
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        try:
            line = server.stdout.readline()
            found = re.search(r"open (http://127\.0\.0\.1:\d+/\S+)", line)
            self.assertTrue(found, f"no address in {line!r}")
            for attempt in range(1, ATTEMPTS + 1):
                try:
                    with ServedPage(found.group(1), ARGS.program, ARGS.core) as emu:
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
        test_colv_emulator.show_screen(emu)
        first = emu.wait(lambda: (lambda s: s if s.piece() else None)(test_colv_emulator.Screen(emu)), "the piece")
        self.assertEqual(first.piece()[0], 3, first)

        # The keys the page and the script name for the pad.
        emu.page.key_down("ArrowRight")
        try:
            emu.wait(lambda: (test_colv_emulator.Screen(emu).piece() or (0,))[0] == 7, "the right arrow as the pad's right")
        finally:
            emu.page.key_up("ArrowRight")
        colours = test_colv_emulator.Screen(emu).piece()[2]
        emu.page.key_down("x")
        try:
            emu.wait(lambda: (test_colv_emulator.Screen(emu).piece() or (0, 0, colours))[2] != colours, "x as cross")
        finally:
            emu.page.key_up("x")

        # Nothing left the machine: the page refused the frontend's update
        # check itself, so no request for another host was even made.
        self.assertEqual(emu.browser.blocked, [], "the page asked the outside for something")
        self.assertEqual(emu.attempted_outside, [], "a request for another host")


class PlayWindowTest(unittest.TestCase):
    # The page's picture of the screen (960 x 544, twice the console's) lies
    # left of its keys table, below the browser's tab strip and toolbar; the
    # frontend's menu bar takes its bottom 60 rows when the pointer is over it.
    GAME = (16, 120, 976, 600)

    def blocks(self, window):
        """The pixels the piece's boxes light in the window's picture of the screen."""
        left, top, right, bottom = self.GAME
        picture = window.capture()
        return [(x, y) for y in range(top, bottom, 2) for x in range(left, right, 2)
                if max(picture.pixel(x, y)) > 60]

    def test_window_boots_colv_plays_and_closes(self):
        with VirtualDisplay(1600, 900) as display:
            app = display.start([SCRIPT, "--window", "--program", ARGS.program, "--core", ARGS.core])
            # The emulator's boot, boots again included, under the harness's deadlines.
            wait_until(lambda: b"Playing:" in app.stdout() or not app.running(), "the emulator playing",
                       timeout=1200)
            self.assertIn(b"Playing:", app.stdout(), app.stdout().decode(errors="replace"))
            window = app.wait_window("Colvane 3D on the console's emulator - Chromium")
            first = wait_until(lambda: self.blocks(window), "the piece in the window")
            column = sum(x for x, _ in first) / len(first)

            # As the page asks: a click on the picture gives it the keyboard;
            # then the right arrow held, as a player holds it, moves the piece.
            display.run("xdotool", "mousemove", "--window", window.wid, "496", "380", "click", "1")
            window.keydown("Right")
            try:
                wait_until(lambda: (lambda b: b and sum(x for x, _ in b) / len(b) > column + 30)(self.blocks(window)),
                           "the piece moved right in the window")
            finally:
                window.keyup("Right")

            # Ctrl-C in the terminal ends the script and closes the window.
            app.proc.send_signal(signal.SIGINT)
            self.assertEqual(app.wait_exit(), 0, app.stderr().decode(errors="replace"))
            self.assertEqual(app.windows("Colvane 3D on the console's emulator - Chromium"), [])


if __name__ == "__main__":
    main("program", "core", description=__doc__)
