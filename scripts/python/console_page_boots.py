#!/usr/bin/env python3
"""Boots the player's console page (scripts/console-page) again and again in plain headless Chromium and reports every boot.

    scripts/console-page-boots [--boots 20] [--program build/handheld-psp/EBOOT.PBP]

Nothing holds or pauses the page's workers: the browser is driven only to
open the page, read its frame counter, its uncaught errors and its canvas.
A boot plays when the first piece is seen one row lower than where it was
first seen. Each boot takes /tmp/colv-emulator.lock for itself, so other
emulator boots on the machine wait for it and it for them. One JSON line per
boot, then the count; exits 1 if fewer than --need boots played. Installs
nothing and builds nothing: run scripts/setup --dev and build the handheld-psp
preset first.
"""

import fcntl
import json
import os
import re
import subprocess
import sys
import time

from cli import Parser
from colvpage.cdp import BrowserPage, CdpError
from colvpage.wait import WaitTimeout
# A measuring tool, not a player's: it reads the board as the tests do.
from harness.emulator import Screen, show_screen

ROOT = os.path.realpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))

LOCK = "/tmp/colv-emulator.lock"
# The page refuses the frontend's update check itself; that refusal is the
# one error a good boot shows.
REFUSED_UPDATE_CHECK = "checkForUpdates"


class PlainBoot(BrowserPage):
    """One page in one browser, read the way the colv tests read theirs."""

    def __init__(self, url, deadline):
        self.url = url
        self.deadline = deadline
        self.started = time.monotonic()

    def open_page(self):
        self.page = self.browser.open(self.url, attach_workers=False)

    def errors(self):
        # A worker's failure reaches the page as an uncaught ErrorEvent.
        return [e.splitlines()[0][:200] for e in self.page.exceptions if REFUSED_UPDATE_CHECK not in e]

    def frames(self):
        return self.page.evaluate(
            "window.EJS_emulator && EJS_emulator.gameManager && EJS_emulator.started"
            " ? EJS_emulator.gameManager.getFrameNum() : 0", timeout=10)

    def screenshot(self):
        return self.page.screenshot(clip_selector="#game canvas")

    def wait(self, condition, what, timeout=None):
        end = time.monotonic() + (timeout or self.deadline)
        while True:
            if self.errors():
                raise RuntimeError(f"the page failed while waiting for {what}: {self.errors()[0]}")
            try:
                value = condition()
                if value:
                    return value
            except CdpError:
                pass
            if time.monotonic() > end:
                raise WaitTimeout(f"no {what} in {timeout or self.deadline:.0f} s")
            time.sleep(0.2)


def boot_once(url, deadline):
    """(result, figures) of one boot: 'plays', 'failed' or 'stalled'."""
    with PlainBoot(url, deadline) as boot:
        figures = {}
        try:
            boot.wait(lambda: boot.frames() > 0, "first frame")
            figures["first_frame_s"] = round(time.monotonic() - boot.started, 1)
            # The page's picture is twice the screen; the board is read at the console's size.
            boot.page.evaluate("document.querySelector('#game').style.width = '480px';"
                               "document.querySelector('#game').style.height = '272px'; true")
            show_screen(boot)
            top = boot.wait(lambda: Screen(boot).piece(), "piece")[1]
            boot.wait(lambda: (Screen(boot).piece() or (0, -1))[1] > top, "fall of the piece")
            figures["falls_s"] = round(time.monotonic() - boot.started, 1)
            # The core's boot fault struck up to 4 s after its first picture:
            # a boot that plays keeps drawing, without an error, well past that.
            fell = boot.frames()
            boot.wait(lambda: boot.frames() > fell + 600, "ten more seconds of frames")
            figures.update(boot.page.evaluate(
                "({settled: window.colvSettledWorkers, held: (window.colvHeldThreadStarts || []).length})",
                timeout=10))
            return "plays", figures
        except RuntimeError as failure:
            figures["detail"] = str(failure)
            return "failed", figures
        except WaitTimeout as stall:
            figures["detail"] = str(stall)
            figures["frames"] = boot.frames()
            return "stalled", figures


def main():
    parser = Parser("console-page-boots", __doc__)
    parser.add_argument("--boots", type=int, default=20)
    parser.add_argument("--need", type=int, default=19, help="boots that must play")
    parser.add_argument("--deadline", type=float, default=240, help="seconds each step of a boot may take")
    parser.add_argument("--program", default=os.path.join(ROOT, "build", "handheld-psp", "EBOOT.PBP"))
    parser.add_argument("--core", default=os.path.join(ROOT, "build", "handheld-psp", "console-emulator", "core"))
    args = parser.parse_args()

    server = subprocess.Popen([os.path.join(ROOT, "scripts", "console-page"),
                               "--program", args.program, "--core", args.core],
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    try:
        line = server.stdout.readline()
        found = re.search(r"open (http://127\.0\.0\.1:\d+/\S+)", line)
        if not found:
            sys.exit(f"scripts/console-page gave no address: {line!r}")
        played = 0
        for n in range(1, args.boots + 1):
            with open(LOCK, "w") as lock:
                fcntl.flock(lock, fcntl.LOCK_EX)
                started = time.monotonic()
                result, figures = boot_once(found.group(1), args.deadline)
            played += result == "plays"
            print(json.dumps({"boot": n, "result": result, "seconds": round(time.monotonic() - started, 1),
                              **figures}), flush=True)
        print(f"{played} of {args.boots} boots played")
    finally:
        server.terminate()
        server.wait(timeout=30)
    sys.exit(0 if played >= args.need else 1)


if __name__ == "__main__":
    main()
