"""The web page in headless Chromium: the page, its picture, its keys, its standard output and its end.

Run one case:  test_web.py --root build/web WebTest.test_page
"""

import re
import unittest

from harness import board
from harness.cdp import Browser
from harness.main import ARGS, main
from harness.serve import StaticServer
from harness.wait import wait_until

# Counts the frames the page draws, from outside the game: each frame clears
# the WebGL canvas exactly once. Installed before any of the page's scripts.
COUNT_CLEARS = """
(() => {
  const clear = WebGLRenderingContext.prototype.clear;
  window.colvClears = 0;
  WebGLRenderingContext.prototype.clear = function (mask) {
    window.colvClears++;
    return clear.call(this, mask);
  };
})();
"""

SCORE = re.compile(r"game over\nyour score: (\d+)\n")


class Page:
    """The game's page in one browser tab, read the way a player sees it."""

    def __init__(self, browser, url):
        self.tab = browser.open("about:blank")
        self.tab.send("Page.addScriptToEvaluateOnNewDocument", {"source": COUNT_CLEARS})
        self.tab.navigate(url)

    def text(self, element_id):
        return self.tab.evaluate(f"document.getElementById({element_id!r}).textContent")

    def picture(self):
        return self.tab.screenshot("canvas")

    def piece(self):
        """The lone piece on an empty board as (column, top row, colours), or None."""
        return board.piece(board.read_board(self.picture()))

    def wait_piece(self, what, accept=lambda p: True):
        def seen():
            p = self.piece()
            return p if p and accept(p) else None

        return wait_until(seen, what)

    def next_frames(self, count=2):
        """Returns once the browser has shown `count` more frames, so every key
        sent before has reached a drawn picture."""
        self.tab.evaluate(
            "new Promise(done => { let left = %d;"
            " const step = () => (--left ? requestAnimationFrame(step) : done(true));"
            " requestAnimationFrame(step); })" % count
        )

    def fresh_piece(self):
        """A new piece at the top (up arrow), far from landing for the next seconds."""
        self.tab.key("ArrowUp")
        self.next_frames()
        return self.wait_piece("a fresh piece at the top", lambda p: p[0] == 3 and p[1] <= 2)


class PageCase(unittest.TestCase):
    """A fresh server, browser and page for each case."""

    window = (800, 600)

    def setUp(self):
        self.server = StaticServer(ARGS.root).__enter__()
        self.addCleanup(self.server.__exit__, None, None, None)
        self.browser = Browser(width=self.window[0], height=self.window[1]).__enter__()
        self.addCleanup(self.browser.__exit__, None, None, None)
        self.page = Page(self.browser, self.server.url + "index.html")
        self.tab = self.page.tab

    def tearDown(self):
        # Whatever a case did, the page asked for nothing beyond 127.0.0.1
        # and found everything it asked for there.
        self.assertEqual(self.browser.blocked, [])
        self.assertEqual(self.server.missing, [])

    def wait_playing(self):
        self.tab.wait_for(
            "document.getElementById('status').textContent.startsWith('Playing')", what="the game running"
        )
        return self.page.wait_piece("the first piece")

    def assert_no_exception(self):
        self.assertEqual(self.tab.exceptions, [], "uncaught exceptions on the page")


class WebTest(PageCase):
    def test_page(self):
        self.wait_playing()
        self.assertEqual(self.tab.evaluate("document.title"), "Colvane 3D")
        # The canvas at its native size: 480 x 272 pixels drawn, 480 x 272 shown.
        size = self.tab.evaluate(
            "(() => { const c = document.getElementById('canvas'), r = c.getBoundingClientRect();"
            " return [c.width, c.height, r.width, r.height]; })()"
        )
        self.assertEqual(size, [480, 272, 480, 272])
        pic = self.page.picture()
        self.assertEqual((pic.width, pic.height), (480, 272))
        self.assertEqual(self.tab.evaluate("document.activeElement.id"), "canvas")
        controls = self.tab.evaluate("document.querySelector('table').innerText")
        for words in ("left / right arrow", "cycle the colours upward", "Escape"):
            self.assertIn(words, controls)
        self.assertEqual(self.page.text("output"), "")
        self.assertEqual(sorted(self.server.requests), ["/index.html", "/index.js", "/index.wasm"])
        self.assert_no_exception()

    def test_first_piece_at_column_three(self):
        col, top, colours = self.wait_playing()
        self.assertEqual(col, 3)
        self.assertLessEqual(top, 2, "the first piece enters at the top")
        self.assertNotIn("?", colours)
        self.assertGreater(len(set(colours)), 1, "a piece is never of one colour")
        # Exactly the three boxes are lit, where the projection puts them,
        # each face in its own colour: no walls, grid, text or stray pixels.
        pic = self.page.picture()
        now = board.piece(board.read_board(pic))
        self.assertIsNotNone(now)
        want = board.box_bbox([(now[1] + k, now[0]) for k in range(3)])
        got = pic.bbox()
        for g, w, side in zip(got, want, ("left", "top", "right", "bottom")):
            self.assertLessEqual(abs(g - w), 1, f"{side}: lit {got}, boxes {want}")
        # The front faces are flat: one colour each, edge to edge. Colours
        # given per face, not per vertex, would shade them.
        for k in range(3):
            row = now[1] + k
            x0, y0 = board.project((3.0 * now[0] - 0.8, -2.0 * row + 0.85, 1.0))
            x1, y1 = board.project((3.0 * now[0] + 0.8, -2.0 * row - 0.35, 1.0))
            front = board.COLOURS[now[2][k]]
            for x, y in ((x0, y0), (x1, y0), (x0, y1), (x1, y1)):
                got = pic.pixel(int(x), int(y))
                self.assertTrue(
                    all(abs(a - b) <= 6 for a, b in zip(got, front)), f"box {k} at {x:.0f},{y:.0f}: {got} != {front}"
                )

    def test_arrows_move_and_stop_at_the_walls(self):
        self.wait_playing()
        self.page.fresh_piece()
        for key, steps, wall in (("ArrowLeft", 3, 0), ("ArrowRight", 7, 7)):
            for _ in range(steps):
                self.tab.key(key)
            self.page.wait_piece(f"the piece at column {wall}", lambda p, wall=wall: p[0] == wall)
            # Against the wall more presses change nothing.
            self.tab.key(key, repeat=3)
            self.page.next_frames()
            self.assertEqual(self.page.wait_piece("the piece")[0], wall)

    def caps_lock_key(self, letter):
        """A letter key pressed with Caps Lock on: the capital typed, no Shift held."""
        fields = {"key": letter, "code": "Key" + letter, "windowsVirtualKeyCode": ord(letter)}
        self.tab.send("Input.dispatchKeyEvent", {"type": "keyDown", "text": letter, **fields})
        self.tab.send("Input.dispatchKeyEvent", {"type": "keyUp", **fields})

    def test_letters_cycle_the_colours(self):
        self.wait_playing()
        # x and A cycle upward, d and S downward, a does nothing. The game
        # gets the character typed, so with Caps Lock on x comes as X, which
        # does nothing, and s as S, which cycles downward.
        up = lambda c: c[1:] + c[0]  # noqa: E731
        down = lambda c: c[2] + c[:2]  # noqa: E731
        same = lambda c: c  # noqa: E731
        for key, change, caps in (
            ("x", up, False),
            ("A", up, False),
            ("d", down, False),
            ("S", down, False),
            ("a", same, False),
            ("X", same, True),
            ("S", down, True),
        ):
            with self.subTest(key=key, caps_lock=caps):
                _, _, colours = self.page.fresh_piece()
                if caps:
                    self.caps_lock_key(key)
                else:
                    self.tab.key(key)
                want = change(colours)
                self.page.next_frames()
                got = self.page.wait_piece(f"{key}: colours {colours} -> {want}")[2]
                self.assertEqual(got, want)

    def test_letters_turn_the_view_and_back(self):
        _, _, _ = self.wait_playing()

        def near(a, b):
            return a and all(abs(p - q) <= 1 for p, q in zip(a, b))

        def drawn_at(rquad, r_quad):
            # The piece may fall while the keys arrive: try every row it can be in.
            def seen():
                got = self.page.picture().bbox()
                for top in range(0, 15):
                    if near(got, board.box_bbox([(top + k, 3) for k in range(3)], rquad, r_quad)):
                        return got
                return None

            return seen

        for turn, back, angles in (("l", "r", (60.0, 0.0)), ("s", "o", (0.0, 60.0))):
            with self.subTest(keys=turn + back):
                self.page.fresh_piece()
                self.tab.key(turn, repeat=120)  # 120 half degrees
                wait_until(drawn_at(*angles), f"{turn}: the piece drawn turned by {angles}")
                self.tab.key(back, repeat=120)
                wait_until(drawn_at(0.0, 0.0), f"{back}: the piece drawn unturned again")

    def test_game_over_line_in_the_pane_and_the_console(self):
        self.wait_playing()
        scores = []
        for _ in range(2):
            before = len(SCORE.findall(self.page.text("output")))

            def over():
                found = SCORE.findall(self.page.text("output"))
                if len(found) > before:
                    return found
                self.tab.key("ArrowDown", repeat=4)
                return None

            found = wait_until(over, "a game over in the page's pane")
            scores.append(int(found[-1]))
            # The board is emptied and play goes on with a piece on it.
            self.page.wait_piece("a lone piece on the emptied board")
        self.assertLessEqual(scores[0], scores[1], "the score went down")
        self.assertEqual(self.page.text("output"), "".join(f"game over\nyour score: {s}\n" for s in scores))
        # The same lines, one message each, in the console.
        for s in scores:
            self.assertIn("game over", self.tab.console)
            self.assertIn(f"your score: {s}", self.tab.console)
        self.assertEqual(self.tab.console.count("game over"), 2)
        self.assert_no_exception()

    def test_escape_ends_the_game(self):
        self.wait_playing()
        self.page.next_frames()
        self.assertGreater(self.tab.evaluate("window.colvClears"), 0)
        self.tab.key("Escape")
        self.tab.wait_for(
            "document.getElementById('status').textContent.includes('The game has ended (status 0)')",
            what="the page saying the game has ended with status 0",
        )
        # No frame is drawn after the end, and the last picture stays.
        drawn = self.tab.evaluate("window.colvClears")
        last = self.page.picture()
        self.assertIsNotNone(board.piece(board.read_board(last)), "the last picture is gone")
        self.page.next_frames(30)
        for key in ("ArrowLeft", "x", "l"):
            self.tab.key(key)
        self.page.next_frames(30)
        self.assertEqual(self.tab.evaluate("window.colvClears"), drawn, "frames went on after Escape")
        self.assertEqual(self.page.picture().rgb, last.rgb)
        # exit prints nothing.
        self.assertEqual(self.page.text("output"), "")
        self.assert_no_exception()


class ShortWindowTest(PageCase):
    """A window shorter than the page, so the page can scroll."""

    window = (800, 400)

    def test_arrows_do_not_scroll_the_page(self):
        self.wait_playing()
        self.assertGreater(
            self.tab.evaluate("document.scrollingElement.scrollHeight - innerHeight"), 50, "the page cannot scroll"
        )
        for key in ("ArrowDown", " ", "ArrowDown", "ArrowRight"):
            self.tab.key(key)
        self.page.next_frames()
        self.assertEqual(self.tab.evaluate("scrollY"), 0)
        # Also once the game has ended and no longer takes the keys.
        self.tab.key("Escape")
        self.tab.wait_for("document.getElementById('status').textContent.includes('ended')", what="the end")
        self.tab.key("ArrowDown", repeat=3)
        self.page.next_frames()
        self.assertEqual(self.tab.evaluate("scrollY"), 0)


class NoWebGLTest(unittest.TestCase):
    def test_message_without_webgl(self):
        with StaticServer(ARGS.root) as server, Browser(extra_args=["--disable-webgl"]) as browser:
            tab = browser.open(server.url + "index.html")
            status = tab.wait_for(
                "document.readyState == 'complete' && document.getElementById('status').textContent",
                what="the page loaded",
            )
            self.assertIn("no WebGL", status)
            self.assertEqual(tab.exceptions, [])
            # The game is not even fetched.
            self.assertEqual(server.requests, ["/index.html"])
            self.assertEqual(browser.blocked, [])


if __name__ == "__main__":
    main("root", description=__doc__)
