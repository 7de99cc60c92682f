"""The web page in Chromium, Firefox or WebKit: the page, its picture fitted to the screen, keys, touch and gamepad, its standard output, its end, and play offline.

Run one case:  test_web.py --root build/web --cmake cmake --engine firefox WebTest.test_page
(--engine chromium, the default, firefox or webkit; PYTHONPATH=tests:scripts/python)
"""

import json
import os
import re
import shutil
import subprocess
import tempfile
import unittest

from colvpage import board
from colvpage.cdp import Browser
from colvpage.serve import StaticServer
from colvpage.wait import wait_until
from harness.browsers import ENGINES, NO_TOUCH, NO_TOUCH_SCROLL, open_tab
from harness.main import ARGS, main

OFFLINE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "platform", "web", "offline.cmake")
# The bar under the picture: a viewport this much taller than 272, whose
# scrollbar takes no room, shows the picture at 480 x 272.
BAR = 40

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

# What reaches GLUT's key listener, seen from the window: each key down and
# up with its key and code, in order.
WATCH_KEYS = """
(() => {
  window.colvKeys = [];
  for (const type of ['keydown', 'keyup'])
    window.addEventListener(type, e => window.colvKeys.push([type, e.key, e.keyCode]), true);
})();
"""

# Every viewport the page hands WebGL: the game's glViewport, through our GL kit.
WATCH_VIEWPORT = """
(() => {
  const viewport = WebGLRenderingContext.prototype.viewport;
  window.colvViewports = [];
  WebGLRenderingContext.prototype.viewport = function (x, y, w, h) {
    window.colvViewports.push([x, y, w, h]);
    return viewport.call(this, x, y, w, h);
  };
})();
"""

# The game's clock: time() reads Date.now, and here it stands still until the
# test moves it (colvClock(seconds)), so the piece falls only when a case
# says so, never because the machine was slow between two of its steps.
HELD_CLOCK = """
(() => {
  let now = Date.now();
  Date.now = () => now;
  window.colvClock = seconds => ((now += seconds * 1000), true);
})();
"""

# A gamepad supplied where the browser would: navigator.getGamepads answers
# with window.colvPad, which the test connects, presses and takes away.
FAKE_PAD = """
(() => {
  window.colvPad = null;
  window.colvNewPad = () => ({ connected: true, mapping: 'standard', axes: [0, 0, 0, 0],
    buttons: Array.from({ length: 17 }, () => ({ pressed: false, value: 0 })) });
  navigator.getGamepads = () => [window.colvPad, null, null, null];
})();
"""


class NotYet:
    """A wait's answer that is not there yet, shown in the failure message as what was seen."""

    def __init__(self, seen):
        self.seen = seen

    def __bool__(self):
        return False

    def __repr__(self):
        return repr(self.seen)


SCORE = re.compile(r"game over\nyour score: (\d+)\n")


class Page:
    """The game's page in one browser tab, read the way a player sees it."""

    def __init__(self, tab):
        self.tab = tab

    def resize(self, width, height, ratio, overlay_scrollbars=None):
        """The viewport in CSS pixels at a pixel ratio; a phone's scrollbars take no room."""
        self.tab.resize(width, height, ratio, overlay_scrollbars)

    def box(self, element_id):
        """An element's box in CSS pixels: left, top, width, height."""
        return self.tab.box("#" + element_id)

    def text(self, element_id):
        return self.tab.evaluate(f"document.getElementById({element_id!r}).textContent")

    def picture(self):
        """The canvas as shown, brought to the game's 480 x 272 whatever its size on the screen."""
        left, top, width, height = box = self.box("canvas")
        ratio = self.tab.evaluate("devicePixelRatio")
        # The screenshot's rounding may leave a row or column more or less:
        # each pixel is the shot's at x * width // 480, y * height // 272.
        return self.tab.screenshot(box, scale=480 / width / ratio).scaled(480, 272)

    def keys(self):
        return self.tab.evaluate("window.colvKeys")

    def piece(self):
        """The lone piece on an empty board as (column, top row, colours), or None."""
        return board.piece(board.read_board(self.picture()))

    def wait_piece(self, what, accept=lambda p: True):
        def seen():
            rows = board.read_board(self.picture())
            p = board.piece(rows)
            # Not yet: a failure names the last piece read, or the board without one.
            return p if p and accept(p) else NotYet(p or "|".join(rows))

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
        """A new piece at the top (up arrow), with the whole well below it."""
        self.tab.key("ArrowUp")
        self.next_frames()
        return self.wait_piece("a fresh piece at the top", lambda p: p[0] == 3 and p[1] <= 2)


def skipped_in(reasons):
    """Marks a case that the drivers of some engines cannot play: {engine: the driver's reason}."""

    def mark(case):
        case.skipped_in = reasons
        return case

    return mark


class PageCase(unittest.TestCase):
    """A fresh server, browser and page for each case, in the engine the command line names."""

    viewport = (480, 272 + BAR, 1, True)
    touch = False
    scripts = ()

    def served_root(self):
        return ARGS.root

    def setUp(self):
        # Before any browser starts: a case the engine's driver cannot play is skipped at once.
        reasons = {**(NO_TOUCH if self.touch else {}), **getattr(getattr(self, self._testMethodName), "skipped_in", {})}
        if ARGS.engine in reasons:
            self.skipTest(reasons[ARGS.engine])
        self.expected_blocked = []
        self.server = StaticServer(self.served_root()).__enter__()
        self.addCleanup(self.server.__exit__, None, None, None)
        tabs = open_tab(ARGS.engine, self.server, self.viewport, self.touch)
        self.tab = tabs.__enter__()
        self.addCleanup(tabs.__exit__, None, None, None)
        # The tests' own scripts, first in the page, before any of its own.
        scripts = (*self.tab.first_scripts, COUNT_CLEARS, WATCH_KEYS, WATCH_VIEWPORT, HELD_CLOCK, *self.scripts)
        self.server.head = "".join(f"<script>{source}</script>" for source in scripts).encode()
        self.page = Page(self.tab)
        self.tab.navigate(self.server.url + "index.html")

    def tearDown(self):
        # Whatever a case did, the page asked for nothing beyond 127.0.0.1
        # and found everything it asked for there.
        self.assertEqual(self.tab.blocked(), self.expected_blocked)
        self.assertEqual(self.server.missing, [])

    def wait_playing(self):
        self.tab.wait_for(
            "document.getElementById('status').textContent.startsWith('Playing')", what="the game running"
        )
        return self.page.wait_piece("the first piece")

    def assert_no_exception(self):
        self.assertEqual(self.tab.errors(), [], "uncaught errors on the page")

    def only_in_chromium(self, why):
        """What the case reads is Chromium's own (its DevTools): in another engine it is skipped."""
        if self.tab.engine != "chromium":
            self.skipTest(why)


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
        # One table: each action with its key, touch button and gamepad button.
        self.assertEqual(self.tab.evaluate("document.querySelectorAll('table').length"), 1)
        controls = self.tab.evaluate("document.querySelector('table').innerText")
        for words in ("keyboard", "touch", "gamepad", "left / right arrow", "cycle the colours upward", "Escape"):
            self.assertIn(words, controls)
        for label in self.tab.evaluate("[...document.querySelectorAll('.pad button')].map(b => b.textContent)"):
            self.assertIn(label, controls)
        self.assertEqual(self.page.text("output"), "")
        # Every file of the page is asked for, and nothing that is not one.
        page = {"/index.html", "/index.js", "/index.wasm", "/sw.js", "/manifest.webmanifest"}
        self.tab.wait_for("navigator.serviceWorker.ready.then(() => true)", what="the service worker")
        wait_until(lambda: page <= set(self.server.requests), "the page's files requested")
        icons = {"/icon.svg", "/icon-180.png", "/icon-192.png", "/icon-512.png"}
        self.assertLessEqual(set(self.server.requests), page | icons)
        # The full-screen button is there where the browser has full screen, and only there.
        self.assertEqual(self.tab.evaluate("document.getElementById('fullscreen').hidden"),
                         not self.tab.evaluate("document.fullscreenEnabled"))
        # Without a touch screen the touch buttons are not there.
        self.assertEqual(self.tab.evaluate("document.querySelector('.pad button').getClientRects().length"), 0)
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

    def test_the_piece_falls_with_the_games_clock(self):
        self.wait_playing()
        # The page's time() is the browser's clock: the piece falls a row when a
        # second has gone by, and stays while no time passes, however many frames.
        _, top, _ = self.page.fresh_piece()
        self.page.next_frames(10)
        self.assertEqual(self.page.wait_piece("the piece")[1], top)
        self.tab.evaluate("colvClock(1)")
        self.page.wait_piece("the piece one row lower", lambda p: p[1] == top + 1)
        self.page.next_frames(10)
        self.assertEqual(self.page.wait_piece("the piece")[1], top + 1)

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

    def test_a_dropped_piece_locks_and_a_fresh_one_comes(self):
        self.wait_playing()
        self.page.fresh_piece()
        self.tab.key("ArrowLeft", repeat=3)
        _, top, colours = self.page.wait_piece("the piece at column 0", lambda p: p[0] == 0)
        # Dropped to the floor: still the falling piece, the well's last three rows.
        self.tab.key("ArrowDown", repeat=14 - top)
        self.page.wait_piece("the piece on the floor", lambda p: p == (0, 14, colours))
        # One drop more locks it where it lies, and a fresh piece comes in at column 3.
        self.tab.key("ArrowDown")

        def locked():
            rows = board.read_board(self.page.picture())
            cells = board.occupied(rows)
            fresh = board.piece([line[1:] and "." + line[1:] for line in rows])
            ok = cells[-3:] == [(14, 0, colours[0]), (15, 0, colours[1]), (16, 0, colours[2])]
            return rows if ok and fresh and fresh[0] == 3 and fresh[1] <= 2 else NotYet("|".join(rows))

        wait_until(locked, f"{colours} locked at the bottom of column 0 and a fresh piece at column 3")
        self.assert_no_exception()

    def test_a_request_off_the_machine_is_failed_and_seen(self):
        self.wait_playing()
        self.tab.wait_for("navigator.serviceWorker.ready.then(() => !!navigator.serviceWorker.controller)",
                          what="the page kept by its worker, which passes on what it does not keep")
        for url in ("http://colvane.example/page", "https://colvane.example/secure"):
            with self.subTest(url=url):
                got = self.tab.evaluate("fetch(%r, {mode: 'no-cors'}).then(() => 'fetched', e => 'failed')" % url)
                self.assertEqual(got, "failed")
        wait_until(lambda: sum("colvane.example" in b for b in self.tab.blocked()) >= 2, "both requests seen")
        self.expected_blocked = self.tab.blocked()
        self.assertTrue(all("colvane.example" in b for b in self.expected_blocked), self.expected_blocked)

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
                    self.tab.caps_key(key)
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
                # Nearly a piece's whole fall between two looks at the pane, but
                # one short of the 15 drops that lock a piece from the top: the
                # drops left after a game over never lock the piece that goes on.
                self.tab.key("ArrowDown", repeat=14)
                return None

            found = wait_until(over, "a game over in the page's pane")
            scores.append(int(found[-1]))
            # The bar under the picture says it in one line.
            self.assertEqual(self.page.text("status"), f"game over · your score: {found[-1]}")
            # The board is emptied and play goes on with a piece on it.
            self.page.wait_piece("a lone piece on the emptied board")
        self.assertLessEqual(scores[0], scores[1], "the score went down")
        self.assertEqual(self.page.text("output"), "".join(f"game over\nyour score: {s}\n" for s in scores))
        # The same lines, one message each, in the console.
        for s in scores:
            self.assertIn("game over", self.tab.console())
            self.assertIn(f"your score: {s}", self.tab.console())
        self.assertEqual(self.tab.console().count("game over"), 2)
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

    viewport = (800, 400, 1)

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
            self.assertFalse({"/index.js", "/index.wasm"} & set(server.requests))
            self.assertEqual(browser.blocked, [])

# Viewports as (name, CSS width, CSS height, pixel ratio, touch screen).
VIEWPORTS = (
    ("phone upright", 390, 844, 3, True),
    ("phone on its side", 844, 390, 3, True),
    ("laptop", 1366, 768, 1, False),
    ("4K screen", 1920, 1080, 2, False),
)


class LayoutTest(PageCase):
    def test_picture_fits_each_screen(self):
        self.only_in_chromium("screens with a pixel ratio and a touch screen are Chromium's emulation")
        touch = None
        for name, width, height, ratio, with_touch in VIEWPORTS:
            with self.subTest(viewport=name):
                # Turning the phone and resizing the window keep the page; a
                # touch screen is known when the page loads, so that loads it again.
                self.page.resize(width, height, ratio)
                if with_touch != touch:
                    touch = with_touch
                    self.tab.cdp.send("Emulation.setTouchEmulationEnabled", {"enabled": touch, "maxTouchPoints": 5})
                    self.tab.reload()
                    self.wait_playing()
                # The page hears of the new size in the next frame; its layout
                # is done before the one after.
                self.tab.wait_for("innerWidth == %d && innerHeight == %d" % (width, height), what="the new size")
                self.page.next_frames(2)
                left, top, w, h = self.page.box("canvas")
                self.assertGreaterEqual(min(left, top), 0)
                self.assertLessEqual(left + w, width)
                self.assertLessEqual(top + h, height - BAR)
                self.assertLessEqual(abs(w * 272 / 480 - h), 1, f"{w} x {h} is not 480:272")
                # As large as the screen allows: it meets the stage on two sides,
                # or the touch buttons on the other two.
                if not touch:
                    self.assertTrue(w >= width - 1 or h >= height - BAR - 1, f"{w} x {h} in {width} x {height}")
                else:
                    for pad in ("pad-left", "pad-right"):
                        pl, pt, pw, ph = self.page.box(pad)
                        apart = pl + pw <= left or pl >= left + w or pt + ph <= top or pt >= top + h
                        self.assertTrue(apart, f"{pad} covers the picture")
                # The drawing buffer is the CSS size at the pixel ratio, and the
                # game's reshape got exactly that size.
                buffer = [round(w * ratio), round(h * ratio)]
                self.tab.wait_for(
                    "(() => { const c = document.getElementById('canvas'), v = window.colvViewports;"
                    " return c.width == %d && c.height == %d && v.length"
                    " && v[v.length - 1].join() == '0,0,%d,%d'; })()" % (*buffer, *buffer),
                    what=f"a {buffer} drawing buffer and glViewport",
                )
                # The game still draws the board where it belongs in the picture.
                col, _, colours = self.page.wait_piece("the piece read from the scaled picture")
                self.assertNotIn("?", colours)
        self.assert_no_exception()


class TouchCase(PageCase):
    """A phone on its side, played by touch."""

    viewport = (844, 390, 3)
    touch = True

    def wait_playing(self):
        playing = super().wait_playing()
        # A browser that says it has no touch screen (Firefox on this desktop)
        # shows the buttons at the first touch, as on such a screen.
        if not self.tab.evaluate("document.documentElement.classList.contains('touch')"):
            self.tab.tap(*self.tab.centre("#status"))
            self.tab.wait_for("document.documentElement.classList.contains('touch')", what="the touch buttons")
            self.page.next_frames(2)
        return playing

    def touch_at(self, kind, selector=None, at=None):
        """One touch event for one finger: at the middle of `selector`'s box, or at a point."""
        if kind != "touchEnd" and at is None:
            at = self.tab.centre(selector)
        if kind == "touchStart":
            self.tab.touch_down(*at)
        elif kind == "touchMove":
            self.tab.touch_move(*at)
        else:
            self.tab.touch_up()
        return at

    def count(self, key):
        return sum(1 for k in self.page.keys() if k[0] == "keydown" and k[1] == key)

    def tap(self, selector, count=1):
        """A tap, or `count` taps: every press and release reaches the browser back to back.
        Sent one after another, a loaded machine could hold a press past the first repeat."""
        self.tab.tap(*self.tab.centre(selector), count)


class TouchTest(TouchCase):
    def test_a_tap_moves_one_column(self):
        self.wait_playing()
        col, _, _ = self.page.fresh_piece()
        self.tap("[data-key=right]")
        self.page.wait_piece("the piece one column right", lambda p: p[0] == col + 1)
        self.page.next_frames(20)
        self.assertEqual(self.page.wait_piece("the piece")[0], col + 1, "a tap repeated")
        self.assertEqual(self.count("ArrowRight"), 1)
        self.assertEqual(self.page.keys()[-1][:2], ["keyup", "ArrowRight"])

    def test_a_held_button_repeats_until_released(self):
        self.wait_playing()
        _, _, colours = self.page.fresh_piece()
        # The colours turn round in three presses and never lock the piece, so
        # every press is seen in the picture however long the hold lasts.
        self.touch_at("touchStart", selector="[data-key=x]")
        wait_until(lambda: self.count("x") >= 6, "six colour cycles from one held button")
        self.touch_at("touchEnd")
        self.tab.wait_for("window.colvKeys[window.colvKeys.length - 1][0] == 'keyup'", what="the release")
        pressed = self.count("x")
        want = colours[pressed % 3 :] + colours[: pressed % 3]
        self.page.next_frames()
        self.assertEqual(self.page.wait_piece(f"colours {colours} cycled {pressed} times")[2], want)
        self.page.next_frames(30)
        self.assertEqual(self.count("x"), pressed, "cycles went on after the release")
        self.assertEqual(self.page.keys()[-1][:2], ["keyup", "x"])

    def test_each_button_says_and_does_its_action(self):
        self.wait_playing()
        self.page.fresh_piece()
        up = lambda c: c[1:] + c[0]  # noqa: E731
        down = lambda c: c[2] + c[:2]  # noqa: E731
        # (data-key, accessible name, key sent, the piece after it from the piece before), in an
        # order that keeps the piece near the top; the view turns show in the keys alone.
        for button, name, key, effect in (
            ("down", "drop one row", "ArrowDown", lambda p: (p[0], p[1] + 1, p[2])),
            ("up", "replace the piece with a fresh one", "ArrowUp", lambda p: (3, 0, None)),
            ("left", "move left", "ArrowLeft", lambda p: (p[0] - 1, p[1], p[2])),
            ("right", "move right", "ArrowRight", lambda p: (p[0] + 1, p[1], p[2])),
            ("x", "cycle the colours upward", "x", lambda p: (p[0], p[1], up(p[2]))),
            ("d", "cycle the colours downward", "d", lambda p: (p[0], p[1], down(p[2]))),
            ("l", "tilt the well toward you", "l", None),
            ("r", "tilt the well away from you", "r", None),
            ("s", "turn the well to the right", "s", None),
            ("o", "turn the well to the left", "o", None),
        ):
            with self.subTest(button=button):
                selector = f"[data-key={button}]"
                self.assertEqual(self.accessible_name(selector), ("button", name))
                # What it shows needs no keyboard: no single letter anywhere in it.
                shown = self.tab.evaluate(f"document.querySelector({selector!r}).innerText")
                self.assertFalse([w for w in shown.split() if len(w) == 1 and w.isalpha()], shown)
                before = self.page.wait_piece("the piece")
                seen = len(self.page.keys())
                self.tap(selector)
                self.tab.wait_for(f"window.colvKeys.length >= {seen + 2}", what=f"{key} from the button")
                self.assertEqual([k[:2] for k in self.page.keys()[seen:]], [["keydown", key], ["keyup", key]])
                if effect:
                    self.page.next_frames()
                    got = self.page.wait_piece("the piece")
                    want = effect(before)
                    self.assertEqual(got if want[2] else got[:2] + (None,), want)

    def accessible_name(self, selector):
        """The role and name a screen reader says: from Chromium's accessibility tree, elsewhere
        from the element's own role and aria-label."""
        if self.tab.engine != "chromium":
            return tuple(self.tab.evaluate(
                "(b => [b.getAttribute('role') || b.localName, b.getAttribute('aria-label')])"
                "(document.querySelector(%r))" % selector
            ))
        root = self.tab.cdp.send("DOM.getDocument", {"depth": 0})["root"]["nodeId"]
        node = self.tab.cdp.send("DOM.querySelector", {"nodeId": root, "selector": selector})
        ax = self.tab.cdp.send("Accessibility.getPartialAXTree", {"nodeId": node["nodeId"], "fetchRelatives": False})
        return (ax["nodes"][0]["role"]["value"], ax["nodes"][0]["name"]["value"])

    def swipe_up(self, selector):
        """A finger from the middle of an element upward, 30 px a step for seven steps, on the screen."""
        x, y = self.touch_at("touchStart", selector=selector)
        for step in range(1, 8):
            self.touch_at("touchMove", at=(x, max(y - 30 * step, 1)))
        self.touch_at("touchEnd")

    @skipped_in(NO_TOUCH_SCROLL)
    def test_a_swipe_scrolls_on_the_bar_and_not_on_the_game(self):
        self.wait_playing()
        self.assertGreater(self.tab.evaluate("document.scrollingElement.scrollHeight - innerHeight"), 50)
        self.swipe_up("#canvas")
        self.page.next_frames()
        self.assertEqual(self.tab.evaluate("scrollY"), 0)
        # The bar under the game scrolls, so the pane and the controls are a swipe away.
        self.swipe_up("#status")
        self.tab.wait_for("scrollY > 0", what="the page scrolled by a swipe on the bar")
        self.assert_no_exception()


class PhoneStatusTest(TouchCase):
    """A phone held upright, in full screen: the result is in the bar under the picture."""

    viewport = (390, 844, 3)

    def test_game_over_in_the_bar_in_full_screen(self):
        self.wait_playing()
        self.assertEqual(self.tab.evaluate("document.getElementById('status').getAttribute('role')"), "status")
        # A double tap on the picture, as a player makes it.
        self.tap("#canvas", count=2)
        self.tab.wait_for("document.fullscreenElement && document.fullscreenElement.id == 'play'", what="full screen")
        # Played to a game over on the drop button, held.
        self.touch_at("touchStart", selector="[data-key=down]")
        wait_until(lambda: SCORE.findall(self.page.text("output")), "a game over from the held drop button")
        self.touch_at("touchEnd")
        self.tab.wait_for("window.colvKeys[window.colvKeys.length - 1][0] == 'keyup'", what="the release")
        # However long the hold lasted, the bar has the pane's last score.
        found = SCORE.findall(self.page.text("output"))
        self.assertEqual(self.page.text("status"), f"game over · your score: {found[-1]}")
        # In sight: inside full screen, on the screen, under the picture.
        bar = self.page.box("status")
        canvas = self.page.box("canvas")
        self.assertTrue(self.tab.evaluate("document.fullscreenElement.contains(document.getElementById('status'))"))
        self.assertGreaterEqual(bar[1], canvas[1] + canvas[3])
        self.assertLessEqual(bar[1] + bar[3], self.tab.evaluate("innerHeight"))
        self.assertTrue(self.tab.evaluate("(s => s.scrollWidth <= s.clientWidth)(document.getElementById('status'))"),
                        "the line is cut short")
        # Play goes on: the game's clock a few seconds on, the bar is back to play.
        self.tab.evaluate("colvClock(5)")
        self.tab.wait_for("document.getElementById('status').textContent.startsWith('Playing')", what="the bar back")
        self.assertEqual(SCORE.findall(self.page.text("output")), found)
        self.assert_no_exception()


class GamepadTest(PageCase):
    scripts = (FAKE_PAD,)

    def pad(self, what):
        self.tab.evaluate("(() => { const pad = window.colvPad; %s; return true; })()" % what)

    def test_pad_plays_as_the_handheld(self):
        self.wait_playing()
        self.page.fresh_piece()
        # Connected mid-game.
        self.tab.evaluate("window.colvPad = colvNewPad(), true")
        up = lambda c: c[1:] + c[0]  # noqa: E731
        down = lambda c: c[2] + c[:2]  # noqa: E731
        left = lambda p: (max(p[0] - 1, 0), p[2])  # noqa: E731
        right = lambda p: (min(p[0] + 1, 7), p[2])  # noqa: E731
        for press, key, change in (
            ("pad.buttons[15].pressed = true", "ArrowRight", right),
            ("pad.buttons[14].pressed = true", "ArrowLeft", left),
            ("pad.axes[0] = 0.9", "ArrowRight", right),
            ("pad.axes[0] = -0.9", "ArrowLeft", left),
            ("pad.buttons[0].pressed = true", "d", lambda p: (p[0], down(p[2]))),
            ("pad.buttons[2].pressed = true", "x", lambda p: (p[0], up(p[2]))),
            ("pad.buttons[12].pressed = true", None, None),
            ("pad.buttons[13].pressed = true", "ArrowDown", None),
            ("pad.axes[1] = 0.9", "ArrowDown", None),
            ("pad.buttons[4].pressed = true", "r", None),
            ("pad.buttons[5].pressed = true", "l", None),
            ("pad.buttons[1].pressed = true", "s", None),
            ("pad.buttons[3].pressed = true", "o", None),
        ):
            with self.subTest(press=press):
                col, _, colours = self.page.fresh_piece() if change else (None, None, None)
                seen = len(self.page.keys())
                self.pad(press)
                if key:
                    wait_until(lambda: len(self.page.keys()) > seen, f"{key} from the pad")
                else:
                    self.page.next_frames(20)
                self.tab.evaluate("window.colvPad = colvNewPad(), true")
                self.page.next_frames(4)
                keys = self.page.keys()[seen:]
                downs = [k[1] for k in keys if k[0] == "keydown"]
                self.assertEqual(set(downs), {key} if key else set())
                # Released: the last event is the key's release.
                if key:
                    self.assertEqual(keys[-1][:2], ["keyup", key])
                if change:
                    want = (col, colours)
                    for _ in downs:
                        want = change((want[0], None, want[1]))
                    got = self.page.wait_piece("the piece")
                    self.assertEqual((got[0], got[2]), want)
                if key in ("r", "l", "s", "o"):
                    # Turned back by the keyboard, for the next case's reading.
                    self.tab.key({"r": "l", "l": "r", "s": "o", "o": "s"}[key], repeat=len(downs))

    def test_a_pad_that_goes_leaves_nothing_held(self):
        self.wait_playing()
        self.tab.evaluate("window.colvPad = colvNewPad(), window.colvPad.buttons[5].pressed = true")
        wait_until(lambda: sum(k[0] == "keydown" for k in self.page.keys()) >= 2, "the shoulder repeating")
        self.tab.evaluate("window.colvPad = null, true")
        self.page.next_frames(4)
        keys = self.page.keys()
        self.assertEqual(keys[-1][:2], ["keyup", "l"])
        self.page.next_frames(30)
        self.assertEqual(self.page.keys(), keys, "keys went on after the pad went")


class FullscreenTest(PageCase):
    viewport = (800, 600, 1)

    def test_escape_leaves_full_screen_and_not_the_game(self):
        self.wait_playing()
        # A double click on the picture, as a player makes it: the page
        # takes two releases within 400 ms for one, so all four events reach
        # the browser back to back (sent one round trip at a time, on a machine
        # at a load of 15 they once came too far apart, and the page rightly
        # saw two single clicks).
        self.tab.double_click(*self.tab.centre("#canvas"))
        self.tab.wait_for("!!document.fullscreenElement", what="full screen")
        self.tab.key("Escape")
        self.tab.wait_for("!document.fullscreenElement", what="full screen left")
        self.page.fresh_piece()
        self.assertTrue(self.page.text("status").startswith("Playing"))
        self.assertNotIn("Escape", [k[1] for k in self.page.keys() if k[0] == "keydown"][-1:])
        # Out of full screen Escape ends the game as before.
        self.tab.key("Escape")
        self.tab.wait_for("document.getElementById('status').textContent.includes('ended')", what="the end")


def regenerate(folder):
    """The build's last step, the manifest and service worker, done again in `folder`."""
    subprocess.run(
        [ARGS.cmake, f"-DDIR={folder}", f"-DSOURCE={os.path.dirname(OFFLINE)}", "-DVERSION=1.0", "-P", OFFLINE], check=True
    )


class OfflineTest(PageCase):
    def setUp(self):
        # A copy of the build, so that a case can rebuild it.
        self.root = tempfile.mkdtemp(prefix="colv-web-")
        self.addCleanup(shutil.rmtree, self.root, True)
        for name in os.listdir(ARGS.root):
            if os.path.isfile(os.path.join(ARGS.root, name)):
                shutil.copy(os.path.join(ARGS.root, name), self.root)
        super().setUp()

    def served_root(self):
        return self.root

    def wait_kept(self):
        self.wait_playing()
        self.tab.wait_for(
            "navigator.serviceWorker.ready.then(() => !!navigator.serviceWorker.controller)", what="the page kept"
        )

    def test_plays_with_no_network(self):
        self.wait_kept()
        self.tab.offline()
        self.server.stop()
        served = len(self.server.requests)
        self.tab.reload()
        col, _, _ = self.wait_playing()
        self.assertEqual(col, 3)
        self.page.fresh_piece()
        self.tab.key("ArrowLeft")
        self.page.wait_piece("the piece moved left", lambda p: p[0] == 2)
        self.assertEqual(len(self.server.requests), served)
        self.server.start = lambda: None  # stopped already
        self.addCleanup(setattr, self.server, "stop", lambda: None)

    def test_a_new_build_replaces_the_kept_one(self):
        # The same files give the same worker, from any folder.
        with open(os.path.join(self.root, "sw.js"), "rb") as f:
            before = f.read()
        regenerate(self.root)
        with open(os.path.join(self.root, "sw.js"), "rb") as f:
            self.assertEqual(f.read(), before)
        old = self.wait_kept() and self.tab.evaluate("caches.keys()")
        # A new build: another page.
        page = os.path.join(self.root, "index.html")
        with open(page) as f:
            html = f.read().replace("<title>Colvane 3D</title>", "<title>Colvane 3D, rebuilt</title>")
        with open(page, "w") as f:
            f.write(html)
        regenerate(self.root)
        self.tab.reload()
        self.tab.wait_for("document.title == 'Colvane 3D, rebuilt'", what="the rebuilt page")
        self.wait_kept()
        kept = self.tab.evaluate("caches.keys()")
        self.assertEqual(len(kept), 1)
        self.assertNotEqual(kept, old)
        self.assertEqual(self.tab.evaluate("caches.open(%r).then(c => c.keys()).then(k => k.length)" % kept[0]), 8)
        self.assert_no_exception()


class ManifestTest(PageCase):
    def test_manifest_as_chromium_reads_it(self):
        self.only_in_chromium("the manifest as read by Chromium's DevTools")
        self.wait_playing()
        got = self.tab.cdp.send("Page.getAppManifest")
        self.assertEqual(got["errors"], [])
        manifest = got["manifest"]
        self.assertEqual(manifest["name"], "Colvane 3D")
        self.assertEqual(json.loads(got["data"])["short_name"], "Colvane")
        self.assertEqual(manifest["orientation"], "LANDSCAPE")
        self.assertIn(manifest["display"], ("kFullscreen", "kStandalone"))
        # Every icon is there and is the size the manifest says.
        sizes = set()
        for icon in json.loads(got["data"])["icons"]:
            size = self.tab.evaluate(
                "new Promise((ok, no) => { const i = new Image(); i.onload = () => ok([i.naturalWidth, i.naturalHeight]);"
                " i.onerror = () => no(new Error('no icon')); i.src = %r; })" % icon["src"]
            )
            if icon["sizes"] != "any":
                self.assertEqual("%dx%d" % tuple(size), icon["sizes"], icon["src"])
                sizes.add(icon["sizes"])
        self.assertLessEqual({"192x192", "512x512"}, sizes)
        self.assertEqual(self.server.missing, [])


if __name__ == "__main__":
    main("root", "cmake", description=__doc__, choices={"engine": ENGINES})
