"""colv, the handheld program on this machine's stand-in for the console: start-up order, quit path and play.

The keyboard is the pad (arrows the direction pad, z cross, x circle, a
square, s triangle, q and w the triggers); Escape is the console's home
button, the system's quit request.

Run one case:  test_stand_in.py --program build/default/colv PlayTest.test_holding_right
"""

import json
import os
import signal
import subprocess
import tempfile
import unittest

from colvpage import board
from colvpage.display import VirtualDisplay
from colvpage.wait import wait_until
from harness.main import ARGS, main

HERE = os.path.dirname(os.path.abspath(__file__))


def shown_piece(win):
    """The lone piece as the window shows it now, or None (see board.piece)."""
    return board.piece(board.read_board(win.capture()))


def rotations_down(colours):
    """The colourings that cross (one or more steps down, top to middle) can give."""
    out = []
    now = colours
    for _ in range(2):
        now = now[2] + now[0:2]
        out.append(now)
    return out


class StartupTest(unittest.TestCase):
    """The real colv under gdb: what runs before main, and where the quit request goes."""

    def run_under_gdb(self, quit_how):
        with VirtualDisplay(480, 272) as display, tempfile.TemporaryDirectory() as tmp:
            log = os.path.join(tmp, "notes.json")
            gdb = display.start(
                ["gdb", "-batch", "-nx", "-x", os.path.join(HERE, "gdb_stand_in.py"), "--args", ARGS.program],
                env={"COLV_GDB_QUIT": quit_how, "COLV_GDB_LOG": log},
            )
            status = gdb.wait_exit()
            output = gdb.stdout().decode(errors="replace") + gdb.stderr().decode(errors="replace")
            self.assertEqual(status, 0, output)
            with open(log, encoding="utf-8") as notes:
                return json.load(notes)["notes"], output

    def first(self, notes, at, **match):
        for k, note in enumerate(notes):
            if note["at"] == at and all(note.get(key) == want for key, want in match.items()):
                return k, note
        self.fail(f"{at} {match} never seen in {[n['at'] for n in notes]}")

    def check_start(self, notes):
        init, _ = self.first(notes, "_GLOBAL__sub_I_tiles")
        setup, _ = self.first(notes, "setup_callbacks")
        create, created = self.first(notes, "sceKernelCreateThread", name="update_thread")
        started, _ = self.first(notes, "sceKernelStartThread")
        asleep, sleeping = self.first(notes, "sceKernelSleepThreadCB")
        main, entered = self.first(notes, "main")
        user_main, _ = self.first(notes, "sceKernelCreateThread", name="user_main")

        # The game's initialiser, then setup_callbacks, which creates and
        # starts "update_thread"; both before main, which runs on "user_main".
        self.assertLess(init, setup)
        self.assertLess(setup, create)
        self.assertEqual(
            {k: created[k] for k in ("initPriority", "stackSize", "attr")},
            {"initPriority": 17, "stackSize": 4000, "attr": 0},
        )
        self.assertLess(create, started)
        self.assertLess(started, main)
        self.assertEqual(entered["thread"], "user_main")
        # "update_thread" is more urgent than the start: it has registered the
        # exit callback and fallen asleep before the start-up goes on.
        self.assertEqual(sleeping["thread"], "update_thread")
        self.assertLess(asleep, user_main)
        self.assertLess(self.first(notes, "sceKernelRegisterExitCallback")[0], asleep)

    def check_quit(self, notes, output):
        asked, _ = self.first(notes, "quit request")
        answered, callback = self.first(notes, "exit_callback")
        ended, exiting = self.first(notes, "sceKernelExitGame")
        self.assertLess(asked, answered)
        self.assertEqual(callback["thread"], "update_thread")
        self.assertLess(answered, ended)
        self.assertEqual(exiting["thread"], "update_thread")
        # The exit service itself ends colv, with status 0.
        self.assertEqual(
            notes[ended + 1:ended + 2],
            [{"at": "exit_group", "thread": "update_thread", "status": 0}],
            f"notes after the exit service: {notes[ended:]}\ngdb said:\n{output}",
        )
        self.assertNotIn("your score", output)

    def test_sigterm_is_answered_by_the_exit_callback(self):
        notes, output = self.run_under_gdb("sigterm")
        self.check_start(notes)
        self.check_quit(notes, output)

    def test_escape_is_answered_by_the_exit_callback(self):
        notes, output = self.run_under_gdb("escape")
        self.check_start(notes)
        self.check_quit(notes, output)


class PadKeysTest(unittest.TestCase):
    """The controller service's keys, read through a probe that samples the pad on request."""

    # (X key names held, the PSP_CTRL_* bits the game must see)
    TABLE = [
        (["Up"], 0x0010),
        (["Right"], 0x0020),
        (["Down"], 0x0040),
        (["Left"], 0x0080),
        (["z"], 0x4000),  # cross
        (["x"], 0x2000),  # circle
        (["a"], 0x8000),  # square
        (["s"], 0x1000),  # triangle
        (["q"], 0x0100),  # left trigger
        (["w"], 0x0200),  # right trigger
        (["Return"], 0x0008),  # start
        (["space"], 0x0001),  # select
        (["z", "Left", "w"], 0x4000 | 0x0080 | 0x0200),
        (["b"], 0),  # no button
        (["Escape"], 0),  # the home button is the system's, not the pad's
    ]

    def setUp(self):
        self.display = VirtualDisplay(480, 272).__enter__()
        self.addCleanup(self.display.__exit__, None, None, None)
        self.probe = subprocess.Popen(
            [ARGS.probe], env=self.display.env(), stdin=subprocess.PIPE, stdout=subprocess.PIPE,
            text=True,
        )
        self.addCleanup(self.probe.wait)
        self.addCleanup(self.probe.stdin.close)

    def sample(self):
        self.probe.stdin.write("\n")
        self.probe.stdin.flush()
        read, buttons, lx, ly = self.probe.stdout.readline().split()
        return int(read), int(buttons, 16), int(lx), int(ly)

    def test_each_key_holds_its_button(self):
        self.assertEqual(self.sample(), (1, 0, 128, 128), "nothing held, the stick in the middle")
        for keys, bits in self.TABLE:
            with self.subTest(keys=keys):
                # xdotool has ended, so the X server has the keys down.
                self.display.run("xdotool", "keydown", *keys)
                try:
                    self.assertEqual(self.sample()[1], bits)
                finally:
                    self.display.run("xdotool", "keyup", *keys)
                wait_until(lambda: self.sample()[1] == 0, "every key let go")


class PlayTest(unittest.TestCase):
    """colv on a screen the size of the console's, keys held as a player holds buttons."""

    def setUp(self):
        self.display = VirtualDisplay(480, 272).__enter__()
        self.addCleanup(self.display.__exit__, None, None, None)
        self.app = self.display.start([ARGS.program])
        self.win = self.app.wait_window("Colvane 3D")

    def wait_piece(self, what, accept=lambda p: True):
        return wait_until(
            lambda: (lambda p: p if p and accept(p) else None)(shown_piece(self.win)), what
        )

    def assert_ended_quietly(self):
        self.assertEqual(self.app.wait_exit(), 0)
        self.assertEqual(self.app.stdout(), b"")

    def test_the_window_is_the_whole_fixed_screen(self):
        self.assertEqual(self.win.title(), "Colvane 3D")
        self.assertEqual(self.win.geometry(), (0, 0, 480, 272))
        hints = self.display.run("xprop", "-id", self.win.wid, "WM_NORMAL_HINTS")
        self.assertIn("minimum size: 480 by 272", hints)
        self.assertIn("maximum size: 480 by 272", hints)
        self.wait_piece("the first piece in column 3", lambda p: p[0] == 3)

    def test_holding_right_moves_the_piece_to_the_wall(self):
        self.wait_piece("the first piece in column 3", lambda p: p[0] == 3)
        self.win.keydown("Right")
        try:
            self.wait_piece("the piece in column 4 or further", lambda p: p[0] >= 4)
            self.wait_piece("the piece against the right wall", lambda p: p[0] == 7)
        finally:
            self.win.keyup("Right")

    def test_holding_z_cross_cycles_the_colours_down(self):
        _, _, colours = self.wait_piece("the first piece")
        down = rotations_down(colours)
        self.win.keydown("z")
        try:
            seen = self.wait_piece(
                f"colours {colours} cycled down to one of {down}", lambda p: p[2] in down
            )
        finally:
            self.win.keyup("z")
        self.assertIn(seen[2], down)
        # Let go, the colours stay one of the piece's own three orders.
        self.assertIn(self.wait_piece("the piece")[2], down + [colours])

    def test_escape_the_home_button_ends_with_status_zero(self):
        self.wait_piece("the first piece")
        self.win.key("Escape")
        self.assert_ended_quietly()

    def test_sigterm_ends_with_status_zero(self):
        self.wait_piece("the first piece")
        self.app.proc.send_signal(signal.SIGTERM)
        self.assert_ended_quietly()

    def test_sigint_ends_with_status_zero(self):
        self.wait_piece("the first piece")
        self.app.proc.send_signal(signal.SIGINT)
        self.assert_ended_quietly()

    def test_closing_the_window_ends_with_status_zero(self):
        self.wait_piece("the first piece")
        self.display.run("xdotool", "windowclose", self.win.wid)
        self.assert_ended_quietly()


if __name__ == "__main__":
    main("program", "probe", description=__doc__)
