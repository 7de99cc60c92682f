"""The page's drawing on boards put into the running game: one WebGL draw a frame on a full board, none while the picture stays, a quiet console, and the desktop program's picture of the same board.

Run one case:  test_webgl.py --root build/web --desktop-picture build/web/desktop-picture/colv-desktop-picture \\
                   WebGLTest.test_one_draw_a_frame_on_a_full_board
"""

import unittest

from colvpage import board, webgl
from colvpage.cdp import Browser
from colvpage.serve import StaticServer
from colvpage.wait import wait_until
from harness.likeness import desktop_picture, differences
from harness.main import ARGS, main

# Every colour, a full bottom half and the falling piece at the top.
KNOWN = ["...r....", "...g....", "...b...."] + ["........"] * 5 + webgl.FULL[8:]


class WebGLTest(unittest.TestCase):
    """A fresh server and browser, the page at the game's own 480 x 272, the game's clock held."""

    def setUp(self):
        server = StaticServer(ARGS.root).__enter__()
        self.addCleanup(server.__exit__, None, None, None)
        browser = Browser().__enter__()
        self.addCleanup(browser.__exit__, None, None, None)
        self.tab = browser.open("about:blank")
        for source in (webgl.PROBE, webgl.HELD_CLOCK):
            self.tab.send("Page.addScriptToEvaluateOnNewDocument", {"source": source})
        self.tab.send(
            "Emulation.setDeviceMetricsOverride", {"width": 480, "height": 312, "deviceScaleFactor": 1, "mobile": True}
        )
        self.tab.navigate(server.url + "index.html")
        self.tab.wait_for("document.getElementById('status').textContent.startsWith('Playing')", what="the game")
        wait_until(lambda: board.piece(board.read_board(self.tab.screenshot("canvas"))), "the first piece")
        self.board = webgl.Board(self.tab)

    def test_one_draw_a_frame_on_a_full_board(self):
        self.board.load(webgl.FULL)
        # The view turned every frame, so each has a new picture to draw.
        work = webgl.per_frame(self.tab, webgl.turning(20))
        self.assertGreaterEqual(work["drawn"], 20, work)
        self.assertLessEqual(work["most_draws"], 2, work)
        self.assertLessEqual(work["most_uploads"], 1, work)
        # The board is drawn: every cell lit in the picture.
        self.assertEqual(len(board.occupied(board.read_board(self.tab.screenshot("canvas")))), 136)
        # The page says nothing at start (the game prints only at a game over).
        self.assertEqual(self.tab.console, [])
        self.assertEqual(self.tab.exceptions, [])

    def test_no_webgl_call_while_the_picture_stays_and_each_change_at_once(self):
        self.board.load(KNOWN)
        webgl.wait_frames(self.tab, 2)
        self.assertEqual(webgl.per_frame(self.tab, frames=30)["drawn"], 0)
        picture = self.tab.screenshot("canvas")
        self.assertEqual(board.read_board(picture), [row.upper() for row in KNOWN])

        # The picture's next frame shows each change: no waiting beyond it.
        def changed(key=None, metrics=None):
            def change(tab):
                if key:
                    tab.key(key)
                if metrics:
                    tab.send("Emulation.setDeviceMetricsOverride", {**metrics, "deviceScaleFactor": 1, "mobile": True})
                webgl.wait_frames(tab, 2)

            work = webgl.per_frame(self.tab, change)
            self.assertEqual((work["drawn"], work["most_draws"]), (1, 1), work)
            return self.tab.screenshot("canvas")

        moved = [row.replace("r", ".").replace("g", ".").replace("b", ".").upper() for row in KNOWN]
        for r, ch in enumerate("RGB"):
            moved[r] = "..%s....." % ch
        left = changed("ArrowLeft")
        self.assertEqual(board.read_board(left), moved)
        # Half a degree's turn and back.
        self.assertNotEqual(changed("s").rgb, left.rgb)
        self.assertEqual(changed("o").rgb, left.rgb)
        # A new size clears the canvas: the picture is drawn again at once,
        # and again at the size before.
        larger = changed(metrics={"width": 960, "height": 584})
        self.assertGreater(larger.width, left.width)
        self.assertIsNotNone(larger.bbox())
        self.assertEqual(changed(metrics={"width": 480, "height": 312}).rgb, left.rgb)
        self.assertEqual(self.tab.exceptions, [])

    def test_picture_as_the_desktop_draws_it(self):
        self.board.load(KNOWN)
        webgl.wait_frames(self.tab, 2)
        page = self.tab.screenshot("canvas")
        self.assertEqual(board.read_board(page), [row.upper() for row in KNOWN])
        desktop = desktop_picture(ARGS.desktop_picture, KNOWN)
        self.assertEqual((desktop.width, desktop.height), (page.width, page.height))
        inside, on_edges, edges, samples = differences(page, desktop)
        print(f"against the desktop: {inside} pixels differ inside faces, {on_edges} of {edges} on edges", flush=True)
        self.assertEqual(inside, 0, f"the page's picture differs from the desktop's inside faces: {samples}")
        self.assertLess(on_edges, edges // 8, "the page's boxes are not where the desktop's are")


if __name__ == "__main__":
    main("root", "desktop-picture", description=__doc__)
