"""Boots a console program in the console's emulator (WebAssembly, in headless Chromium) and reads its log and screen.

    from harness.emulator import ConsoleEmulator, run_booted

    def checks(emu):
        emu.wait_line(r"fixture: main on (\\S+)")     # a regex match on the core's log
        emu.hold("cross"); ...; emu.release("cross")
        pic = emu.screenshot()                       # the canvas as a Picture

    run_booted("build/handheld-psp/tests/platform/psp/console/console-fixture.elf", checks)

The page (page/), the pinned frontend (node_modules, from `npm ci` at set-up)
and the core unpacked from its 7-zip archive at build time are served from
127.0.0.1 with the cross-origin isolation headers the core's threads need.
Every request for another host is failed and listed; any such request the
guard did not fail makes the boot fail. The known boot fault of the core is
worked around by the page itself (page/threads.js: the workers idle at the
first frame never start another thread); nothing here pauses or holds the
core's workers. If the core still crashes, with its own signature (an aborted worker, an out-of-bounds read in
its WebAssembly, an error thrown in one of its workers), run_booted boots
again; a failed check is never retried.
Standard library only; every wait has a deadline (env COLV_E2E_DEADLINE).
"""

import json
import os
import re
import sys
import threading
import time
import urllib.parse

from harness import board
from harness.cdp import Browser, CdpError
from harness.serve import StaticServer
from harness.wait import DEADLINE, WaitTimeout

# The console's tests: their page (page/) and the pinned frontend and core (node_modules).
HERE = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "platform", "psp", "console")

FRONTEND = os.path.join(HERE, "node_modules", "@emulatorjs", "emulatorjs", "data")
ASSETS = os.path.join(HERE, "node_modules", "@emulatorjs", "core-ppsspp", "ppsspp-assets.zip")
# Boots are slow on a loaded machine: up to about two and a half minutes seen.
BOOT_DEADLINE = float(os.environ.get("COLV_CONSOLE_BOOT_DEADLINE", max(DEADLINE, 240)))
ATTEMPTS = int(os.environ.get("COLV_CONSOLE_ATTEMPTS", "3"))

# The core's own failures, as its page reports them. The last is the core's
# threading runtime failing in one of its workers (seen as "wait.value.then is
# not a function" while it boots on a loaded machine); that thread then serves
# no more requests and the emulated console stalls. The program under test runs
# inside the emulated processor and cannot raise any of these.
CRASH_SIGNATURES = ("Aborted(", "memory access out of bounds", "worker sent an error!")
# What the frontend asks the outside for, and the guard fails: its update check.
EXPECTED_BLOCKED = ("https://cdn.emulatorjs.org/stable/data/version.json",)

# The frontend's pad, by the libretro button numbers it takes, and the console
# button each one is on this core.
BUTTONS = {
    "cross": 0, "square": 1, "select": 2, "start": 3, "up": 4, "down": 5, "left": 6,
    "right": 7, "circle": 8, "triangle": 9, "ltrigger": 10, "rtrigger": 11,
}


class EmulatorCrash(Exception):
    """The emulator itself failed (not the program, not a check)."""


def check_installed(program, core_dir):
    """Fails with what to do if the program, the emulator or its unpacked core is missing."""
    for path in (program, FRONTEND, ASSETS, os.path.join(core_dir, "ppsspp_libretro.wasm")):
        if not os.path.exists(path):
            raise FileNotFoundError(f"{path} is missing: run scripts/setup --dev and build the handheld-psp preset")


def emulator_files(program, core_dir):
    """What an emulator page loads besides the page itself, by the address it asks for."""
    files = {"/program/" + os.path.basename(program): program, "/data/cores/ppsspp-assets.zip": ASSETS}
    for folder, _, names in os.walk(FRONTEND):
        for name in names:
            path = os.path.join(folder, name)
            files["/data/" + os.path.relpath(path, FRONTEND)] = path
    for name in os.listdir(core_dir):
        files["/core/" + name] = os.path.join(core_dir, name)
    return files


class ConsoleEmulator:
    """One browser with one emulator page running one console program."""

    def __init__(self, program, core_dir):
        self.program = os.path.realpath(program)
        self.core_dir = core_dir
        self.started = time.monotonic()
        self.timeline = []  # (seconds since start, console text), for failure reports
        self.attempted_outside = []  # non-loopback requests the network saw
        self._lock = threading.Lock()
        check_installed(self.program, core_dir)

    def __enter__(self):
        self.server = StaticServer(os.path.join(HERE, "page"), isolated=True, extra=emulator_files(self.program, self.core_dir)).start()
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

    def _load(self, url, first_script=None):
        """Opens url in the browser with the log and the network watched from
        before its first request; first_script runs before the page's own."""
        self.page = self.browser.open("about:blank")
        self.page.on("Runtime.consoleAPICalled", self._on_console)
        self._watch_network(self.page)
        if first_script:
            self.page.send("Page.addScriptToEvaluateOnNewDocument", {"source": first_script})
        self.page.navigate(url)

    def __exit__(self, *exc):
        try:
            self.browser.close()
        finally:
            self.server.stop()

    # ---- the network guard's own check
    def _watch_network(self, page):
        page.on("Network.requestWillBeSent", self._on_request)
        page.send("Network.enable")
        page.on("Target.attachedToTarget", self._on_worker)

    def _on_worker(self, params):
        for worker in self.page.workers():
            if worker.session_id == params["sessionId"]:
                worker.on("Network.requestWillBeSent", self._on_request)
                try:
                    worker.send("Network.enable")
                except CdpError:
                    pass  # a worker without its own network domain fetches through the page

    def _on_request(self, params):
        url = params["request"]["url"]
        parts = urllib.parse.urlsplit(url)
        if parts.scheme in ("http", "https", "ws", "wss") and parts.hostname != "127.0.0.1":
            with self._lock:
                self.attempted_outside.append(url)

    def unblocked_outside_requests(self):
        """Requests for other hosts that the guard did not fail: there must be none."""
        with self._lock:
            return [u for u in self.attempted_outside if u not in self.browser.blocked]

    # ---- the log, for failure reports
    def _on_console(self, params):
        text = " ".join(str(a.get("value", a.get("description", ""))) for a in params.get("args", []))
        with self._lock:
            self.timeline.append((time.monotonic() - self.started, text))

    # ---- reading the page
    def crash(self):
        """The emulator's crash signature, if the page shows it."""
        for text in list(self.page.exceptions) + list(self.page.console):
            for signature in CRASH_SIGNATURES:
                if signature in text:
                    return text.splitlines()[0][:300]
        return None

    def wait(self, condition, what, timeout=None):
        """Polls condition() until it is true; an emulator crash ends the wait with EmulatorCrash."""
        end = time.monotonic() + (DEADLINE if timeout is None else timeout)
        last = None
        while True:
            crashed = self.crash()
            if crashed:
                raise EmulatorCrash(f"the emulator crashed while waiting for {what}: {crashed}")
            try:
                value = condition()
                if value:
                    return value
                last = value
            except CdpError as e:
                last = e
            if time.monotonic() > end:
                raise WaitTimeout(f"timed out waiting for {what}; last seen: {last!r}")
            time.sleep(0.05)

    def frames(self):
        # A short answer time: a page whose main thread waits on a stalled
        # worker does not answer at all.
        return self.page.evaluate(
            "window.EJS_emulator && EJS_emulator.gameManager && EJS_emulator.started"
            " ? EJS_emulator.gameManager.getFrameNum() : 0",
            timeout=10,
        )

    def boot(self):
        """Waits for the first frames and for the page's settling of the core's idle workers."""
        self.wait(lambda: self.frames() > 0, "the first frame", BOOT_DEADLINE)
        self.wait(lambda: self.frames() > 30, "frames after the first", BOOT_DEADLINE)
        self.settled = self.page.evaluate("window.colvSettledWorkers || 0", timeout=10)
        self.boot_seconds = time.monotonic() - self.started

    def report(self, lines=40):
        """The log's last lines with their times, for a failure message."""
        with self._lock:
            tail = [f"{t:7.1f}s {text[:200]}" for t, text in self.timeline if "ppsspp_" not in text][-lines:]
        return "\n".join(tail)

    def log(self):
        """The core's log and the page's console, one entry a line."""
        return list(self.page.console)

    def lines(self, pattern):
        """Every match of a regex on the log, in order."""
        rx = re.compile(pattern)
        return [m for m in (rx.search(t) for t in self.log()) if m]

    def wait_line(self, pattern, timeout=None):
        """The first match of a regex on the log, waiting for it."""
        return self.wait(lambda: (self.lines(pattern) or [None])[0], f"a log line matching {pattern!r}", timeout)

    def hold(self, button):
        self.page.evaluate(f"EJS_emulator.gameManager.simulateInput(0, {BUTTONS[button]}, 1)")

    def release(self, button):
        self.page.evaluate(f"EJS_emulator.gameManager.simulateInput(0, {BUTTONS[button]}, 0)")

    def screenshot(self):
        return self.page.screenshot(clip_selector="#game canvas")


class ServedPage(ConsoleEmulator):
    """A page some other server serves (the player's, from scripts/console-page)
    in a browser of our own: the core's log is switched on in this browser
    only (the page itself stays as it is), for the failure reports.
    headless=False opens it in a window on the display, for a player."""

    def __init__(self, url, program, core_dir, headless=True):
        super().__init__(program, core_dir)
        self.url = url
        self.headless = headless

    def __enter__(self):
        if self.headless:
            self.browser = Browser()
        else:
            self.browser = Browser(width=1500, height=680, headless=False)
        try:
            self._load(self.url, first_script="window.EJS_DEBUG_XX = true;")
        except Exception:
            self.browser.close()
            raise
        return self

    def __exit__(self, *exc):
        self.browser.close()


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
            record({"test": name, "attempt": attempt, "result": "fail", "detail": str(failure)[:200],
                    "seconds": round(time.monotonic() - started, 1)})
            print(f"attempt {attempt} failed; the emulator's log until then:\n{emu.report()}", file=sys.stderr)
            raise


# The screen as the game draws it: the canvas made the console's 480 x 272
# and read as a board.


def show_screen(emu):
    """Makes the canvas the console's screen, pixel for pixel: 480 x 272, with
    nothing of the frontend's (its menu bar, its focus ring) over it.

    Without a screen size of its own the headless page gives the core a
    300 x 150 canvas; the frontend follows the canvas's size from the next frame.
    """
    emu.page.evaluate(
        "(() => { const c = document.querySelector('#game canvas');"
        " c.width = 480; c.height = 272; c.style.width = '480px'; c.style.height = '272px';"
        " const style = document.createElement('style');"
        " style.textContent = '#game *:not(.ejs_canvas_parent):not(canvas) { display: none !important; }"
        " #game, #game canvas { outline: none !important; }';"
        " document.head.appendChild(style); return true; })()"
    )
    frames = emu.frames()
    emu.wait(lambda: emu.frames() >= frames + 3, "frames at the screen's size")
    emu.wait(lambda: emu.screenshot().width == 480, "a 480 x 272 picture")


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
        return "\n" + "\n".join(self.rows)


def still_screen(emu):
    """The screen with the console's time stopped while it is read, so the
    picture and the frame count belong together however slow the machine."""
    emu.page.evaluate("(() => { EJS_emulator.gameManager.toggleMainLoop(0); return true; })()")
    try:
        return Screen(emu)
    finally:
        emu.page.evaluate("(() => { EJS_emulator.gameManager.toggleMainLoop(1); return true; })()")
