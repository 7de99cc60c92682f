"""Boots a console program in the console's emulator (WebAssembly, in headless Chromium) for a test and reads its log and screen.

    from harness.emulator import ConsoleEmulator, run_booted

    def checks(emu):
        emu.wait_line(r"fixture: main on (\\S+)")     # a regex match on the core's log
        emu.hold("cross"); ...; emu.release("cross")
        pic = emu.screenshot()                       # the canvas as a Picture

    run_booted("build/handheld-psp/tests/platform/psp/console/console-fixture.elf", checks)

The tests' page (page/index.html beside the console tests) starts the
emulator with the player's page scripts (platform/psp/console/play), the
pinned frontend and the core, all served from 127.0.0.1 by colvpage.console,
which scripts/console-page shares. Every request for another host is failed
and listed; any such request the guard did not fail makes the boot fail. The
known boot fault of the core is worked around by the page itself (threads.js:
the workers idle at the first frame never start another thread); nothing here
pauses or holds the core's workers. If the core still crashes, with its own
signature (an aborted worker, an out-of-bounds read in its WebAssembly, an
error thrown in one of its workers), run_booted boots again; a failed check
is never retried, and neither is an emulator that stalls (EmulatorStall says so).
Standard library only; every wait has a deadline (env COLV_E2E_DEADLINE).
"""

import json
import os
import sys
import time
import urllib.parse

from colvpage.console import (  # noqa: F401  (the tests take these names from here)
    ATTEMPTS, BOOT_DEADLINE, BUTTONS, CRASH_SIGNATURES, EXPECTED_BLOCKED, EmulatorCrash, EmulatorPage,
    EmulatorStall, PLAY, ServedPage, check_installed, emulator_files)
from colvpage import board
from colvpage.cdp import Browser
from colvpage.serve import StaticServer

# The tests' own page, which shows nothing but the emulator.
PAGE = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "platform", "psp", "console", "page")


class ConsoleEmulator(EmulatorPage):
    """The tests' page in a browser of the test's own, served by a server of its own."""

    def __enter__(self):
        self.server = StaticServer(PAGE, isolated=True, extra=emulator_files(self.program, self.core_dir)).start()
        try:
            self.browser = Browser()
        except Exception:
            self.server.stop()
            raise
        try:
            self._load(self.server.url + "index.html?program=" + urllib.parse.quote(os.path.basename(self.program)))
        except Exception:
            self.__exit__(None, None, None)
            raise
        return self

    def __exit__(self, *exc):
        try:
            self.browser.close()
        finally:
            self.server.stop()


def record(entry):
    """Appends one boot's figures to the file COLV_CONSOLE_STATS names, if any."""
    path = os.environ.get("COLV_CONSOLE_STATS")
    if path:
        with open(path, "a") as f:
            f.write(json.dumps(entry) + "\n")


def run_booted(program, checks, core_dir=None, name=None):
    """Boots `program` and runs checks(emulator); boots again only if the emulator itself crashed."""
    core_dir = core_dir or os.environ["COLV_CONSOLE_CORE"]
    for attempt in range(1, ATTEMPTS + 1):
        started = time.monotonic()
        emu = ConsoleEmulator(program, core_dir)
        try:
            with emu:
                emu.boot()
                checks(emu)
                unguarded = emu.unblocked_outside_requests()
                assert not unguarded, f"requests left the machine's loopback unblocked: {unguarded}"
                unexpected = [u for u in emu.browser.blocked if u not in EXPECTED_BLOCKED]
                assert not unexpected, f"the page asked the outside for {unexpected}"
                record({"test": name, "attempt": attempt, "result": "pass",
                        "boot_seconds": round(emu.boot_seconds, 1), "workers_settled": emu.settled,
                        "seconds": round(time.monotonic() - started, 1)})
                return
        except EmulatorCrash as crash:
            record({"test": name, "attempt": attempt, "result": "crash", "detail": str(crash)[:200],
                    "seconds": round(time.monotonic() - started, 1)})
            print(f"attempt {attempt}: {crash}\n{emu.report()}", file=sys.stderr)
            if attempt == ATTEMPTS:
                raise
        except BaseException as failure:
            # A stalled emulator is not booted again: unlike the crash, its
            # cause is not known to lie outside the program.
            result = "stall" if isinstance(failure, EmulatorStall) else "fail"
            record({"test": name, "attempt": attempt, "result": result, "detail": str(failure)[:200],
                    "seconds": round(time.monotonic() - started, 1)})
            print(f"attempt {attempt} failed; the emulator's log until then:\n{emu.report()}", file=sys.stderr)
            raise


def run_steps(program, steps, core_dir=None, name=None, first=None):
    """One boot for several checks that leave each other alone: runs each
    (name, check(emulator)) in order and reports every failed one with its own
    message. A failed check does not stop the next; the emulator's own
    failures do: its crash boots again (the checks run again, and one that
    failed on an earlier boot stays failed), a stall ends the test.
    first(emulator), if given, readies the page for every check; its failure
    ends the test at once."""
    failed = {}

    def checks(emu):
        if first:
            first(emu)
        for step, check in steps:
            started = time.monotonic()
            try:
                check(emu)
            except (EmulatorCrash, EmulatorStall):
                raise
            except AssertionError as failure:
                failed.setdefault(step, f"{step}: {failure}")
                print(f"{step}: FAILED after {time.monotonic() - started:.1f} s: {failure}", file=sys.stderr, flush=True)
            else:
                print(f"{step}: ok in {time.monotonic() - started:.1f} s", flush=True)
        if failed:
            raise AssertionError("\n".join(failed.values()))

    run_booted(program, checks, core_dir, name)


def paused(emu):
    """The console's time stopped while a check looks elsewhere (the frontend's own pause)."""
    class Paused:
        def __enter__(self):
            emu.page.evaluate("(() => { EJS_emulator.gameManager.toggleMainLoop(0); return true; })()")

        def __exit__(self, *exc):
            emu.page.evaluate("(() => { EJS_emulator.gameManager.toggleMainLoop(1); return true; })()")

    return Paused()


def step(emu, frames):
    """With the console's time stopped (inside paused()): lets it play `frames`
    frames and stops it again, in one step of the page, so a slow look in
    between never lets the game run on. After 5 s without those frames it
    stops anyway; the caller's wait then sees the stall."""
    emu.page.evaluate(
        "(() => new Promise(done => { const gm = EJS_emulator.gameManager, from = gm.getFrameNum(),"
        " started = performance.now();"
        " const look = () => { const now = gm.getFrameNum();"
        "  if (now >= from + %d || performance.now() - started > 5000) { gm.toggleMainLoop(0); done(now); }"
        "  else requestAnimationFrame(look); };"
        " gm.toggleMainLoop(1); requestAnimationFrame(look); }))()" % frames
    )


def step_until(emu, condition, what, frames, per_look=4):
    """With the console's time stopped (inside paused()): lets the game play
    one pad poll (4 frames) at a time, or `per_look` frames, until
    condition() is true, and returns its value. A step may run a frame over,
    so a check that must see the state after every single poll (a view
    turned back to exactly where it was) steps one frame at a time. The game
    gets only the frames the check gives it, so a slow look never lets the
    piece fall on meanwhile; past `frames` frames of play
    the game has failed the check. The emulator's crash and stall are told
    apart as in EmulatorPage.wait."""
    start = emu.frames()
    progress = emu.progress()
    while True:
        crashed = emu.crash()
        if crashed:
            raise EmulatorCrash(f"the emulator crashed while stepping to {what}: {crashed}")
        value = condition()
        if value:
            return value
        now = emu.frames()
        if now - start > frames:
            raise AssertionError(f"{what}: not within {frames} frames of play (frames {start} to {now}); "
                                 f"last seen: {value!r}")
        step(emu, per_look)
        progress.check(what)


def step_frames(emu, frames):
    """With the console's time stopped: lets the game play at least `frames` frames, a pad poll at a time."""
    start = emu.frames()
    step_until(emu, lambda: emu.frames() >= start + frames, f"{frames} frames of play", frames + 8)


# The screen as the game draws it: the canvas made the console's 480 x 272
# and read as a board.


def show_screen(emu):
    """Makes the canvas the console's screen, pixel for pixel: 480 x 272, with
    nothing of the frontend's (its menu bar, its focus ring) over it.

    Without a screen size of its own the headless page gives the core a
    300 x 150 canvas; the frontend follows the canvas's size from the next frame.
    """
    # The console's time stays stopped while the page is set up, however long
    # that takes on a loaded machine, so the first check sees the game a few
    # frames after the boot left it, not seconds of play later.
    with paused(emu):
        _resize_canvas(emu)
        # The frontend follows the canvas's size from the next frame.
        step(emu, 3)

        def sized():
            if emu.screenshot().width == 480:
                return True
            step(emu, 1)
            return False

        emu.wait(sized, "a 480 x 272 picture")


def _resize_canvas(emu):
    emu.page.evaluate(
        "(() => { const c = document.querySelector('#game canvas');"
        " c.width = 480; c.height = 272; c.style.width = '480px'; c.style.height = '272px';"
        " const style = document.createElement('style');"
        " style.textContent = '#game *:not(.ejs_canvas_parent):not(canvas) { display: none !important; }"
        " #game, #game canvas { outline: none !important; }';"
        " document.head.appendChild(style); return true; })()"
    )


def lit(picture):
    """Every pixel that is not black."""
    return {
        (x, y)
        for y in range(picture.height)
        for x in range(picture.width)
        if max(picture.pixel(x, y)) > 8
    }


def inside_boxes(cells):
    """The pixels the boxes of these unturned cells may light, edges included."""
    area = set()
    for cell in cells:
        left, top, right, bottom = board.box_bbox([cell])
        area |= {(x, y) for x in range(left - 1, right + 2) for y in range(top - 1, bottom + 2)}
    return area


class Screen:
    """One picture of the screen and what it shows."""

    def __init__(self, emu):
        before = emu.frames()
        self.picture = emu.screenshot()
        self.frame = (before + emu.frames()) / 2
        self.rows = board.read_board(self.picture)
        self.cells = board.occupied(self.rows)

    def piece(self):
        """(column, top row, colours) of the falling piece: the topmost three cells
        stacked in one column; None if there is none."""
        if not self.cells:
            return None
        row, col, _ = self.cells[0]
        stack = [(r, c, ch) for r, c, ch in self.cells if c == col and row <= r < row + 3]
        if [r for r, _, _ in stack] != [row, row + 1, row + 2]:
            return None
        return col, row, "".join(ch for _, _, ch in stack)

    def unturned(self):
        """Nothing lit beyond the boxes of the cells read: the view is not turned."""
        return not (lit(self.picture) - inside_boxes([(r, c) for r, c, _ in self.cells]))

    def __repr__(self):
        # A canvas the frontend has resized is not the console's screen: say so.
        size = (self.picture.width, self.picture.height)
        note = "" if size == (480, 272) else f" (the canvas is {size[0]} x {size[1]}, not the console's 480 x 272)"
        return f"frame {self.frame:.0f}{note}\n" + "\n".join(self.rows)

