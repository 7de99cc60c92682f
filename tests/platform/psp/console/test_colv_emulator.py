"""EBOOT.PBP, the handheld program's package, played in the console's emulator: the screen read from the canvas, the pad held as a player holds it.

Run one case:  test_colv_emulator.py --program build/handheld-psp/EBOOT.PBP \\
                   --core build/handheld-psp/console-emulator/core \\
                   --desktop-picture build/handheld-psp/desktop-picture/colv-desktop-picture \\
                   ColvTest.test_boot_and_pad

The board is read from the screen's pixels exactly as tests/frame/test_desktop.py reads the
desktop program's window: both programs draw the same picture. Each boot
takes a while, so each test makes several checks on one boot.
"""

import os
import re
import time
import unittest

from colvpage import board
from harness.emulator import (BUTTONS, Screen, paused, run_booted, run_steps, show_screen, step, step_frames,
                              step_until)
from harness.likeness import desktop_picture, difference_picture, differences
from harness.main import ARGS, main


def set_buttons(emu, buttons, value):
    """Holds (1) or lets go (0) of several buttons in one step of the page, so
    no frame of the core sees only some of them."""
    calls = "".join(f"EJS_emulator.gameManager.simulateInput(0, {BUTTONS[b]}, {value});" for b in buttons)
    emu.page.evaluate(f"(() => {{ {calls} return true; }})()")


def keep_pictures(first, desktop):
    """Saves the console's first picture, the desktop's and their difference in
    the working (build) folder and says what each shows, for a failed comparison."""
    stem = f"colv-first-against-desktop-{os.getpid()}"
    paths = {which: os.path.join(os.getcwd(), f"{stem}-{which}.png") for which in ("console", "desktop", "difference")}
    first.picture.save(paths["console"])
    desktop.save(paths["desktop"])
    comparable = (desktop.width, desktop.height) == (first.picture.width, first.picture.height)
    if comparable:
        difference_picture(first.picture, desktop).save(paths["difference"])
    for which, picture, piece in (
        ("console", first.picture, first.piece()),
        ("desktop", desktop, board.piece(board.read_board(desktop)) if comparable else None),
    ):
        print(f"the {which}'s picture: {paths[which]}: {picture.width} x {picture.height}, "
              f"piece (column, row, colours) {piece}, lit {picture.bbox(lambda rgb: max(rgb) > 8)}", flush=True)
    if comparable:
        print(f"their difference (red on edges, white inside faces): {paths['difference']}", flush=True)


# The canvas's drawing size and laid-out box, which decide whether the
# screenshot is its pixels as drawn or scaled.
CANVAS = """(() => { const c = document.querySelector('#game canvas'); const r = c.getBoundingClientRect();
  return {drawn: [c.width, c.height], box: [r.left, r.top, r.width, r.height], scale: devicePixelRatio}; })()"""


# What the page shows over the canvas at a few points, for a failure's report.
OVER_THE_CANVAS = """(() => { const r = document.querySelector('#game canvas').getBoundingClientRect();
  const name = n => n.tagName + (n.className && n.className.baseVal === undefined ? '.' + n.className : '');
  return [[240, 50], [240, 150], [120, 200]].map(([x, y]) =>
    document.elementsFromPoint(r.left + x, r.top + y).slice(0, 4).map(name).join(' > ')); })()"""


def rotations(colours):
    return {colours[k:] + colours[:k] for k in (1, 2)}


class ColvTest(unittest.TestCase):
    def boot(self, checks):
        def with_screen(emu):
            show_screen(emu)
            checks(emu)

        run_booted(ARGS.program, with_screen, core_dir=ARGS.core, name=self.id().split(".")[-1])

    def boot_steps(self, steps):
        run_steps(ARGS.program, steps, core_dir=ARGS.core, name=self.id().split(".")[-1], first=show_screen)

    def hold_until(self, emu, buttons, condition, what):
        set_buttons(emu, buttons, 1)
        try:
            return emu.wait(condition, what)
        finally:
            set_buttons(emu, buttons, 0)

    def hold_frames(self, emu, buttons, frames):
        start = emu.frames()
        self.hold_until(emu, buttons, lambda: emu.frames() >= start + frames, f"{frames} frames")

    def test_first_screen_drop_and_pad(self):
        """One boot of the package for four checks, each reported on its own.
        The first screen must come first, and the drop right after it, while
        the first piece is still high (drawing the desktop's picture takes
        seconds, and the piece falls meanwhile even with the game paused);
        the game over leaves an empty board and a new piece at the top for
        the pad's checks, which need room to move it; the first picture is
        compared with the desktop's last, as that needs the game no more."""
        first = []
        self.boot_steps([
            ("the first screen", lambda emu: first.append(self.first_screen(emu))),
            ("down held and the game over", self.drop_and_game_over),
            ("the pad", self.pad),
            ("the first screen against the desktop's, the loader and the threads",
             lambda emu: self.first_screen_elsewhere(emu, first)),
        ])

    def first_screen(self, emu):
        """The first piece, and nothing else on the screen; returns that picture."""
        # The first piece: column 3, near the top, and nothing else on the screen.
        # Looked for with the console's time stopped (show_screen stops it
        # too), one frame of play between two looks, so it is the game a few
        # frames after the boot however slow a look is. A picture taken while
        # the game ran caught the piece a row or more lower on a loaded
        # machine, and how many edge pixels differ from the desktop's depends
        # on that row: from row 2 on, three or four of the boxes' thin top
        # and bottom faces are a pixel off on the console.
        looks = []

        def look():
            screen = Screen(emu)
            looks.append(screen.frame)
            if screen.cells:
                return screen
            step(emu, 1)
            return None

        with paused(emu):
            first = emu.wait(look, "the first picture")
        # A piece already there at the first look was caught as late as the
        # boot and the screen's set-up let it be.
        print(f"the first picture after {len(looks)} looks at frames {looks[:3]} ... {looks[-3:]}", flush=True)
        first.canvas = emu.page.evaluate(CANVAS)
        print(f"the first picture: frame {first.frame:.0f}, piece (column, row, colours) {first.piece()}, "
              f"canvas {first.canvas}", flush=True)
        try:
            piece = first.piece()
            self.assertIsNotNone(piece, first)
            column, row, colours = piece
            self.assertEqual(column, 3, first)
            self.assertLessEqual(row, 4, first)
            self.assertEqual(len(first.cells), 3, first)
            self.assertNotIn("?", colours, first)
            self.assertTrue(first.unturned(), "something lit beyond the piece's boxes")
        except AssertionError:
            # Kept for the report: the picture and what the page shows over
            # the canvas (the frontend's own elements, should they show).
            first.picture.save(f"colv-first-screen-{os.getpid()}.png")
            print(f"the first picture: {os.getcwd()}/colv-first-screen-{os.getpid()}.png", flush=True)
            print("over the canvas:", emu.page.evaluate(OVER_THE_CANVAS), flush=True)
            raise
        return first

    def first_screen_elsewhere(self, emu, first):
        """The first picture against the desktop's of the same board; what the
        loader and the threads left in the log."""
        self.assertTrue(first and first[0], "no first picture to compare")
        first = first[0]
        column, row, _ = first.piece()

        # The same board on the desktop: same camera, boxes and colours.
        rows = [
            "".join(ch.lower() if c == column and row <= r < row + 3 else ch for c, ch in enumerate(line))
            for r, line in enumerate(first.rows)
        ]
        desktop = desktop_picture(ARGS.desktop_picture, rows)
        if (desktop.width, desktop.height) != (480, 272):
            keep_pictures(first, desktop)
        self.assertEqual((desktop.width, desktop.height), (480, 272))
        inside, on_edges, edges, samples = differences(first.picture, desktop)
        print(f"against the desktop: {inside} pixels differ inside faces, "
              f"{on_edges} of {edges} on edges", flush=True)
        # COLV_KEEP_PICTURES=1 keeps them from a passing run too, to set beside a failed one's.
        if inside or on_edges >= edges // 8 or os.environ.get("COLV_KEEP_PICTURES"):
            keep_pictures(first, desktop)
        self.assertEqual(inside, 0, f"the console's picture differs from the desktop's inside faces: {samples}")
        self.assertLess(on_edges, edges // 8, "the console's boxes are not where the desktop's are")

        # Booted from the package: the loader names it by the id and
        # title in its PARAM.SFO and says where it placed the module.
        log = "\n".join(emu.log())
        self.assertRegex(log, r"CLVN00001 : Colvane 3D")
        placed = re.search(r"Module colv: .*", log)
        self.assertIsNotNone(placed, "no line saying where the module was placed")
        print(f"the emulator's loader: {placed.group(0)}", flush=True)

        # The threads, by name: "update_thread" from the set-up's
        # constructor, then "user_main" for main.
        update = log.find("sceKernelCreateThread(update_thread, ")
        user_main = log.find("sceKernelCreateThread(user_main, ")
        self.assertGreaterEqual(update, 0, "no update_thread")
        self.assertGreater(user_main, update, "user_main before update_thread")

    def drop_and_game_over(self, emu):
        """Down held drops the piece at the poll's pace, pieces pile up to a game over, and play goes on."""
        # Down held: about 15 rows a second (a poll every fourth frame at
        # 60 frames a second), measured on the emulator's frame count.
        samples = []
        last = []
        emu.hold("down")
        try:
            def fallen():
                screen = Screen(emu)
                last[:] = [screen]
                # Something on the bottom row: the piece is down.
                if screen.rows[16] != "........":
                    return True
                piece = screen.piece()
                if piece and 2 <= piece[1] <= 12 and (not samples or piece[1] >= samples[-1][1]):
                    samples.append((screen.frame, piece[1]))
                return False

            # With the console's time stopped but for a pad poll between two
            # pictures, every row the piece passes is seen with its frame, so
            # the rate spans the whole fall: over a few frames a row of
            # gravity would weigh as much as the polls. Counted in frames of
            # play: 20 s of play is time enough even for gravity alone, so a
            # down the game missed fails the rate below, not this wait.
            try:
                with paused(emu):
                    step_until(emu, fallen, "the piece dropped to the bottom", 1200)
            except AssertionError as failed:
                raise AssertionError(f"{failed}; {last[0] if last else 'no picture'} samples {samples}") from None
            self.assertGreaterEqual(len(samples), 2, f"too few pictures of the falling piece: {samples}")
            (f0, r0), (f1, r1) = samples[0], samples[-1]
            self.assertGreater(f1, f0)
            rate = (r1 - r0) / (f1 - f0) * 60
            print(f"down held: {rate:.1f} rows a second over {f1 - f0:.0f} frames", flush=True)
            self.assertGreater(rate, 10, samples)
            self.assertLess(rate, 20, samples)

            # Still held: pieces pile up in column 3 until one locks before
            # its first step down, which is a game over.
            emu.wait_line(r"game over", timeout=300)
        finally:
            emu.release("down")
        score = emu.wait_line(r"your score: (\d+)")
        self.assertGreaterEqual(int(score.group(1)), 0)
        # Play goes on: an empty board under a falling piece.
        after = Screen(emu)
        self.assertIsNotNone(after.piece(), after)
        self.assertEqual(len(after.cells), 3, after)
        frames, started = emu.frames(), time.monotonic()
        emu.wait(lambda: emu.frames() > frames + 120, "two more seconds of play")
        print(f"emulator: {(emu.frames() - frames) / (time.monotonic() - started):.1f} frames "
              "a wall-clock second", flush=True)
        later = Screen(emu).piece()
        self.assertIsNotNone(later)
        self.assertEqual(len(emu.lines(r"game over")), 1, "a second game over on an empty board")


    def pad(self, emu):
        """The pad as a player holds it, with the console's time stopped but
        for the frames each step gives the game: the piece falls a row a
        second of the console's time, so on a slow machine a check that let
        the game run while it looked could see the piece lock and a new one
        come in the middle of a hold."""
        with paused(emu):
            self.pad_stepped(emu)

    def pad_stepped(self, emu):
        def piece_now():
            return Screen(emu).piece()

        # The game reads the pad a frame or so after the page sets it, so a
        # poll just after a change still sees the buttons before it: with the
        # game's time stopped, a new hold would start with the last one's
        # buttons. Two polls with nothing held after each hold let the game
        # see every button let go before the next is pressed.
        def let_go(buttons):
            set_buttons(emu, buttons, 0)
            step_frames(emu, 8)

        def hold_until(buttons, condition, what, frames=240, per_look=4):
            set_buttons(emu, buttons, 1)
            try:
                return step_until(emu, condition, what, frames, per_look)
            finally:
                let_go(buttons)

        def hold_frames(buttons, frames):
            set_buttons(emu, buttons, 1)
            try:
                step_frames(emu, frames)
            finally:
                let_go(buttons)

        colours = step_until(emu, piece_now, "a falling piece", 240)[2]

        # Right held: one column a poll up to the wall, and there it stays.
        hold_until(["right"], lambda: (piece_now() or (0,))[0] == 7, "the piece at the right wall")
        hold_frames(["right"], 20)
        at_wall = piece_now()
        self.assertEqual(at_wall[0], 7)
        self.assertEqual(at_wall[2], colours, "moving changed the colours")
        # Left held: to the left wall.
        hold_until(["left"], lambda: (piece_now() or (7,))[0] == 0, "the piece at the left wall")
        hold_frames(["left"], 20)
        self.assertEqual(piece_now()[0], 0)
        # Both at once: left then right in each poll, free both ways from column 1.
        hold_frames(["right"], 4)
        hold_until(["right"], lambda: (piece_now() or (0,))[0] >= 1, "the piece off the wall")
        column = piece_now()[0]
        hold_frames(["left", "right"], 40)
        self.assertEqual(piece_now()[0], column, "left and right together moved the piece")

        # Cross cycles the colours; square undoes it in the same poll.
        colours = piece_now()[2]
        hold_frames(["cross", "square"], 40)
        self.assertEqual(piece_now()[2], colours, "cross and square together changed the colours")
        def cycled_from(colours):
            piece = piece_now()
            return piece if piece and piece[2] != colours else None

        cycled = hold_until(["cross"], lambda: cycled_from(colours), "the colours cycled by cross")
        self.assertIn(cycled[2], rotations(colours))
        colours = piece_now()[2]
        cycled = hold_until(["square"], lambda: cycled_from(colours), "the colours cycled by square")
        self.assertIn(cycled[2], rotations(colours))

        # Up, start and select do nothing: no new piece, no move, no turn.
        # The piece falls a row each second of play meanwhile: take one with
        # room to fall, so it cannot lock during the hold.
        step_until(emu, lambda: (piece_now() or (0, 99))[1] <= 6, "a piece with room to fall", 1200, per_look=30)
        before = Screen(emu)
        hold_frames(["up", "start", "select"], 60)
        after = Screen(emu)
        self.assertEqual(after.piece()[0], before.piece()[0], after)
        self.assertEqual(after.piece()[2], before.piece()[2], after)
        self.assertTrue(after.unturned(), "up, start or select turned the view")

        # The turns: each trigger undoes the other within a poll, and so do
        # circle and triangle; alone, each turns the view.
        for pair in (["ltrigger", "rtrigger"], ["circle", "triangle"]):
            hold_frames(pair, 40)
            self.assertTrue(Screen(emu).unturned(), f"{' and '.join(pair)} together turned the view")
        hold_until(["circle"], lambda: not Screen(emu).unturned(), "the view turned by circle")
        hold_until(["triangle"], lambda: Screen(emu).unturned(), "the view turned back by triangle", per_look=1)
        hold_until(["rtrigger"], lambda: not Screen(emu).unturned(), "the view turned by the right trigger")
        hold_until(["ltrigger"], lambda: Screen(emu).unturned(), "the view turned back by the left trigger",
                   per_look=1)


    def test_quit_request(self):
        """The program built with the home button of tests/platform/psp/console/fixture:
        start and select held together are the system's quit request."""
        def checks(emu):
            first = emu.wait(lambda: (lambda s: s if s.piece() else None)(Screen(emu)), "the first piece")
            # Play is on: the piece falls a row a second.
            emu.wait(lambda: (Screen(emu).piece() or (0, 0))[1] > first.piece()[1], "the piece's first step down")

            set_buttons(emu, ["start", "select"], 1)
            try:
                emu.wait_line(r"home button: quit request to callback \d+ of update_thread")
            finally:
                set_buttons(emu, ["start", "select"], 0)
            emu.wait_line(r"\[SCEKERNEL\] sceKernelExitGame")

            # The program has ended: while the emulator runs on, the piece
            # that fell a row a second no longer moves, and no score was printed.
            frames = emu.frames()
            emu.wait(lambda: emu.frames() >= frames + 30, "frames after the exit")
            ended = emu.screenshot()
            emu.wait(lambda: emu.frames() >= frames + 180, "three seconds of frames after the exit")
            self.assertEqual(emu.screenshot().rgb, ended.rgb, "the game still draws after the exit")
            self.assertEqual(emu.lines(r"game over|your score"), [], "the quit request printed a score")
            self.assertEqual(emu.lines(r"no exit callback"), [])

        self.boot(checks)


if __name__ == "__main__":
    main("program", "core", "desktop-picture", description=__doc__)
