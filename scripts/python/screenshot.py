#!/usr/bin/env python3
"""Plays colv-desktop for a few seconds on a virtual display and saves its 480x272 window as a picture.

    scripts/screenshot [--program build/default/colv-desktop] [--out docs/screenshot.png]
    scripts/screenshot --web build/web --out docs/web-page.png

With --web it plays the page (index.html, built by the web preset) in
headless Chromium instead and saves its first screen in an 800 x 500 window:
the picture as large as the window allows and the bar under it (after one
game over, so the pane further down holds its lines).

The program drops a few pieces into different columns with the arrow keys, so
locked blocks show, waits for the next piece to enter, and captures the window.
Colours come from the game's own clock-seeded dice, so every run differs.
Installs nothing: Xvfb comes with scripts/setup, Chromium (for --web) with
scripts/setup --dev.
"""

import os

from cli import Parser, root
from colvpage import board
from colvpage.display import VirtualDisplay
from colvpage.wait import wait_until

ROOT = root()

# Columns to drop pieces into, left to right across the well.
DROPS = [0, 7, 1, 6, 2, 5, 4, 0, 7]


def falling(rows):
    """(column, top row) of the piece near the top: the lit column of three in
    rows 0-5 whose cell below is empty or is the board; None if none is seen."""
    for col in range(board.COLS):
        for top in range(0, 4):
            cells = [rows[top + k][col] for k in range(3)]
            above = rows[top - 1][col] if top > 0 else "."
            if above == "." and all(ch != "." for ch in cells):
                return col, top
    return None


def height(rows, col):
    """How many cells of a column are filled, from the bottom up."""
    h = 0
    for row in range(board.ROWS - 1, -1, -1):
        if rows[row][col] == ".":
            break
        h += 1
    return h


def play(win):
    for target in DROPS:
        col, top = wait_until(
            lambda: falling(board.read_board(win.capture())), "a piece at the top"
        )
        rows = board.read_board(win.capture())
        if target < col:
            win.key("Left", repeat=col - target)
        elif target > col:
            win.key("Right", repeat=target - col)
        # Down to rest on the column, then one more press locks it.
        rest = board.ROWS - height(rows, target) - 3
        if rest < top:
            continue  # the column is full; try the next one
        win.key("Down", repeat=rest - top + 1)
        # Wait for the next piece before steering it.
        wait_until(
            lambda: (lambda f: f and f[0] == 3 and f[1] <= 1)(
                falling(board.read_board(win.capture()))
            ),
            "the next piece to enter",
        )


class PageWindow:
    """The page's canvas, steered and read as play() steers and reads a window."""

    KEYS = {"Left": "ArrowLeft", "Right": "ArrowRight", "Down": "ArrowDown"}

    def __init__(self, tab):
        self.tab = tab

    def capture(self):
        return self.tab.screenshot("canvas")

    def key(self, name, repeat=1):
        self.tab.key(self.KEYS.get(name, name), repeat=repeat)


def web_page(root, out):
    from colvpage.cdp import Browser
    from colvpage.serve import StaticServer

    def screen(width, height):
        # Phone-like scrollbars, which take no room: at 480 x 312 the picture
        # is the game's own 480 x 272 above the 40-pixel bar, read as a window.
        tab.send(
            "Emulation.setDeviceMetricsOverride",
            {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": True},
        )

    with StaticServer(root) as srv, Browser() as browser:
        tab = browser.open("about:blank")
        screen(480, 312)
        tab.navigate(srv.url + "index.html")
        tab.wait_for("document.getElementById('status').textContent.startsWith('Playing')", what="the game")

        # A game over first, so the pane shows the score as a player sees it.
        def over():
            if "game over" in tab.evaluate("document.getElementById('output').textContent"):
                return True
            tab.key("ArrowDown", repeat=4)
            return False

        wait_until(over, "a game over")
        play(PageWindow(tab))
        # The page as a laptop's window shows it: the picture as wide as
        # the window, the bar under it; the pane and the controls follow below.
        screen(800, 500)
        tab.wait_for("innerWidth == 800", what="the wider window")
        tab.wait_for(
            "new Promise(ok => requestAnimationFrame(() => requestAnimationFrame(() => ok(true))))",
            what="the page laid out again",
        )
        return tab.screenshot()


def main():
    parser = Parser("screenshot", __doc__)
    parser.add_argument(
        "--program", default=os.path.join(ROOT, "build", "default", "colv-desktop")
    )
    parser.add_argument("--out", default=os.path.join(ROOT, "docs", "screenshot.png"))
    parser.add_argument("--web", metavar="DIR", help="play the page in DIR in a browser instead")
    args = parser.parse_args()

    if args.web:
        pic = web_page(args.web, args.out)
        os.makedirs(os.path.dirname(os.path.abspath(args.out)), exist_ok=True)
        pic.save(args.out)
        print(args.out)
        return

    with VirtualDisplay() as display:
        app = display.start([os.path.abspath(args.program)])
        win = app.wait_window("Colvane 3D")
        play(win)
        pic = win.capture()
        os.makedirs(os.path.dirname(os.path.abspath(args.out)), exist_ok=True)
        pic.save(args.out)
    print(args.out)


if __name__ == "__main__":
    main()
