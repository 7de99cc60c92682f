"""colv-desktop on a virtual display: its window, its picture, its keys and its exit.

Run one case:  test_desktop.py --program build/default/colv-desktop DesktopTest.test_window

The same cases play colv-desktop.exe under Wine: --program is then a command
that starts it there, and --windows says what a Windows program does its own
way (where its window's drawing area lies, its line ends, standard error).
"""

import re
import time
import unittest

from colvpage import board
from colvpage.display import VirtualDisplay
from colvpage.wait import wait_until
from harness.main import ARGS, main


def shown_piece(win):
    """The lone piece as the window shows it now, or None (see board.piece)."""
    return board.piece(board.read_board(win.capture()))


class DesktopTest(unittest.TestCase):
    def setUp(self):
        self.display = VirtualDisplay().__enter__()
        self.addCleanup(self.display.__exit__, None, None, None)
        self.started = time.monotonic()
        self.app = self.display.start([ARGS.program])
        self.win = self.app.wait_window("Colvane 3D")

    def wait_piece(self, what, accept=lambda p: True):
        return wait_until(
            lambda: (lambda p: p if p and accept(p) else None)(shown_piece(self.win)), what
        )

    def test_window(self):
        self.assertEqual(self.win.title(), "Colvane 3D")
        x, y, width, height = self.win.geometry()
        self.assertEqual((width, height), (480, 272))
        if ARGS.windows:
            # freeglut on Windows puts the window's outer corner, not its
            # drawing area, at the position asked for (0, 0), so the drawing
            # area lies inside the frame's left border and below its title
            # bar. With no window manager on the virtual display, Wine draws
            # no frame but still places the drawing area's X window there.
            # The frame's size is the theme's (Wine's 4 and 23, Windows 11's
            # 8 and 31), so only its bounds are checked.
            self.assertTrue(0 < x <= 16 and x < y <= 64, f"the drawing area at {x}, {y}")
        else:
            self.assertEqual((x, y), (0, 0))
        pic = self.win.capture()
        self.assertEqual((pic.width, pic.height), (480, 272))

    def test_first_piece_at_column_three(self):
        col, top, colours = self.wait_piece("the first piece on an empty board")
        seconds = time.monotonic() - self.started
        self.assertEqual(col, 3)
        # It enters at rows 0-2 and falls a row per second of the clock.
        self.assertLessEqual(top, int(seconds) + 1)
        self.assertNotIn("?", colours)
        self.assertGreater(len(set(colours)), 1, "a piece is never of one colour")

        # The lit pixels are exactly the three boxes: where the projection puts
        # them, and nothing else on the screen (no walls, grid or text).
        pic = self.win.capture()
        now = board.piece(board.read_board(pic))
        self.assertIsNotNone(now)
        cells = [(now[1] + k, now[0]) for k in range(3)]
        want = board.box_bbox(cells)
        got = pic.bbox()
        for g, w, side in zip(got, want, ("left", "top", "right", "bottom")):
            self.assertLessEqual(abs(g - w), 1, f"{side}: lit {got}, boxes {want}")

        # Below each front face its bottom shows, brighter by 0.3 of full. The
        # bottom faces stand high enough above the eye to be sampled only in
        # rows 0-2, and the piece may have fallen by now on a slow machine, so
        # bring fresh pieces in (up arrow) until one is caught at the top.
        def caught_at_top():
            self.win.key("Up")
            pic = self.win.capture()
            p = board.piece(board.read_board(pic))
            return (pic, p) if p and p[1] == 0 else None

        pic, now = wait_until(caught_at_top, "a fresh piece caught in rows 0-2")
        cells = [(now[1] + k, now[0]) for k in range(3)]
        for k, (row, c) in enumerate(cells):
            x, _ = board.front_centre(row, c)
            _, bottom = board.project((3.0 * c, -2.0 * row - 0.5, 1.0))
            front = board.COLOURS[now[2][k]]
            below = pic.pixel(x, int(bottom) + 2)
            for f, b in zip(front, below):
                self.assertLessEqual(abs(b - min(255, f + 77)), 3, f"box {k}: {front} {below}")

    def test_right_arrow_moves_the_piece_one_column(self):
        self.wait_piece("the first piece in column 3", lambda p: p[0] == 3)
        self.win.key("Right")
        self.wait_piece("the piece in column 4", lambda p: p[0] == 4)
        self.win.key("Left", repeat=2)
        self.wait_piece("the piece in column 2", lambda p: p[0] == 2)

    def test_l_turns_the_view(self):
        col, _, _ = self.wait_piece("the first piece")
        self.win.key("l", repeat=120)  # 120 half degrees about X

        def near(a, b):
            return all(abs(p - q) <= 1 for p, q in zip(a, b))

        def turned():
            got = self.win.capture().bbox()
            if not got:
                return None
            # The piece may fall while the keys arrive: try every row it can be in.
            tops = range(0, 15)
            if any(near(got, board.box_bbox([(t + k, col) for k in range(3)])) for t in tops):
                return None  # still drawn unturned
            for top in tops:
                if near(got, board.box_bbox([(top + k, col) for k in range(3)], rquad=60.0)):
                    return got
            return None

        wait_until(turned, "the piece drawn 60 degrees turned about X")

    def test_x_cycles_the_colours(self):
        col, _, colours = self.wait_piece("the first piece")
        self.win.key("x")
        cycled = colours[1:] + colours[0]
        self.wait_piece(f"colours {colours} cycled to {cycled}", lambda p: p[2] == cycled)
        self.win.key("d")
        self.wait_piece(f"colours back to {colours}", lambda p: p[2] == colours)

    def test_down_drops_and_locks_the_piece_and_a_full_well_ends_the_game(self):
        _, top, colours = self.wait_piece("the first piece")
        # Gravity: left alone, the piece falls a row a second.
        self.wait_piece("the piece a row lower by itself", lambda p: p[1] > top)

        def down_until(condition, what):
            def step():
                got = condition()
                if not got:
                    self.win.key("Down", repeat=2)
                return got

            return wait_until(step, what)

        # Down moves it a row at a time; resting on the floor it locks there,
        # and the next piece enters above it.
        floor = range(board.ROWS - 3, board.ROWS)

        def locked():
            rows = board.read_board(self.win.capture())
            shown = "".join(rows[r][3] for r in floor)
            return shown == colours and board.piece(rows[: floor[0]])

        down_until(locked, f"{colours} locked on the floor of column 3, a new piece above")

        # Every piece now stacks in column 3 until one locks where it
        # entered: the game is over, the well empties and play goes on.
        # Windows' C library writes a text-mode line end as CR LF.
        end = rb"\r\n" if ARGS.windows else rb"\n"
        lines = re.compile(rb"game over" + end + rb"your score: (\d+)" + end)
        down_until(lambda: lines.fullmatch(self.app.stdout()), "the game-over lines, once")
        wait_until(lambda: len(board.occupied(board.read_board(self.win.capture()))) <= 3, "the well emptied")
        self.assertTrue(self.app.running())

    def test_escape_ends_with_status_zero_and_prints_nothing(self):
        self.wait_piece("the first piece")
        self.win.key("Escape")
        self.assertEqual(self.app.wait_exit(), 0)
        self.assertEqual(self.app.stdout(), b"")
        if ARGS.windows:
            # freeglut's Windows side warned here about an X display name
            # (platform/windows/display.cpp).
            self.assertEqual(self.app.stderr(), b"")


if __name__ == "__main__":
    main("program", description=__doc__, flags={
        "windows": "the program is the Windows build: its window's frame, not its drawing area, is at (0, 0), "
                   "its lines end in CR LF and it writes nothing to standard error"})
