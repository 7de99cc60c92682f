"""The console emulator's page: what it loads, the core's own failures, and a page driven in Chromium; shared by scripts/console-page and the console tests.

The page's own scripts (platform/psp/console/play/console.js and threads.js)
start the pinned frontend and core (platform/psp/console/emulator, installed
by `npm ci` from scripts/setup --dev; the core is unpacked from its 7-zip
archive, and its assets stored uncompressed beside it, by the handheld-psp
build). Every file is served from 127.0.0.1 with
the cross-origin isolation headers the core's threads need; the browser fails
every request for another host.

Every wait has a deadline (env COLV_E2E_DEADLINE) and tells the emulator's own
failures apart from the program's: the core's crash signature (EmulatorCrash),
a core or browser that stops drawing frames (EmulatorStall). Standard library only.
"""

import os
import re
import threading
import time
import urllib.parse

from colvpage.cdp import Browser, BrowserPage, CdpError
from colvpage.wait import DEADLINE, WaitTimeout

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
# The player's page and the page scripts every emulator page starts the core with.
PLAY = os.path.join(ROOT, "platform", "psp", "console", "play")
PAGE_SCRIPTS = ("threads.js", "console.js")
# The pinned frontend and core, as npm ci installs them.
EMULATOR = os.path.join(ROOT, "platform", "psp", "console", "emulator", "node_modules", "@emulatorjs")
FRONTEND = os.path.join(EMULATOR, "emulatorjs", "data")
# Boots are slow on a loaded machine: up to about two and a half minutes seen.
BOOT_DEADLINE = float(os.environ.get("COLV_CONSOLE_BOOT_DEADLINE", max(DEADLINE, 240)))
ATTEMPTS = int(os.environ.get("COLV_CONSOLE_ATTEMPTS", "3"))
# An emulator that has drawn frames and then draws none for this long has
# stalled: at 60 frames a second even a heavily loaded machine draws some.
STALL = float(os.environ.get("COLV_CONSOLE_STALL", "30"))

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


class EmulatorStall(AssertionError):
    """The emulator, having drawn frames, drew none for STALL seconds: the core or the browser stopped, not the program."""


class _Progress:
    """The frame count seen by one wait, to tell a stalled emulator from a game that fails its check."""

    def __init__(self, emu):
        self.emu = emu
        self.started = self.changed = time.monotonic()
        self.first = self.frame = None

    def check(self, what):
        try:
            frame = self.emu.frames()
        except CdpError:
            frame = None  # the page did not answer: no frame seen either
        now = time.monotonic()
        if frame is not None and frame != self.frame:
            self.first = frame if self.first is None else self.first
            self.frame, self.changed = frame, now
        elif self.frame and now - self.changed > STALL:
            answer = "drew no frame" if frame is not None else "did not answer"
            raise EmulatorStall(f"the emulator {answer} for {now - self.changed:.0f} s (at frame {self.frame}) "
                                f"while waiting for {what}: the core or the browser stalled, not the program")

    def __str__(self):
        if self.frame is None:
            return "no frame seen"
        return f"frames {self.first} to {self.frame} in {time.monotonic() - self.started:.0f} s"


def assets(core_dir):
    """The core's assets as the build stores them, beside the unpacked core."""
    return os.path.join(os.path.dirname(os.path.abspath(core_dir)), "ppsspp-assets.zip")


def check_installed(program, core_dir):
    """Fails with what to do if the program, the emulator or its unpacked core is missing."""
    for path in (program, FRONTEND, assets(core_dir), os.path.join(core_dir, "ppsspp_libretro.wasm")):
        if not os.path.exists(path):
            raise FileNotFoundError(f"{path} is missing: run scripts/setup --dev and build the handheld-psp preset")


def emulator_files(program, core_dir):
    """What an emulator page loads besides the page itself, by the address it asks for."""
    files = {"/program/" + os.path.basename(program): program, "/data/cores/ppsspp-assets.zip": assets(core_dir)}
    for name in PAGE_SCRIPTS:
        files["/" + name] = os.path.join(PLAY, name)
    for folder, _, names in os.walk(FRONTEND):
        for name in names:
            path = os.path.join(folder, name)
            files["/data/" + os.path.relpath(path, FRONTEND)] = path
    for name in os.listdir(core_dir):
        files["/core/" + name] = os.path.join(core_dir, name)
    return files


class EmulatorPage:
    """One browser with one emulator page running one console program; a subclass says which page
    (__enter__ opens it with _load, __exit__ closes the browser)."""

    def __init__(self, program, core_dir):
        self.program = os.path.realpath(program)
        self.core_dir = core_dir
        self.started = time.monotonic()
        self.timeline = []  # (seconds since start, console text), for failure reports
        self.attempted_outside = []  # non-loopback requests the network saw
        self._lock = threading.Lock()
        check_installed(self.program, core_dir)

    def _load(self, url, first_script=None):
        """Opens url in the browser with the log and the network watched from
        before its first request; first_script runs before the page's own."""
        self.page = self.browser.open("about:blank")
        self.page.on("Runtime.consoleAPICalled", self._on_console)
        self._watch_network(self.page)
        if first_script:
            self.page.send("Page.addScriptToEvaluateOnNewDocument", {"source": first_script})
        self.page.navigate(url)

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
        """Polls condition() until it is true. An emulator crash ends the wait
        with EmulatorCrash; an emulator that has drawn frames and then draws
        none for STALL seconds ends it with EmulatorStall, so a stalled core or
        browser is never reported as the game failing its check."""
        end = time.monotonic() + (DEADLINE if timeout is None else timeout)
        last = None
        progress = self.progress()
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
            progress.check(what)
            if time.monotonic() > end:
                raise WaitTimeout(f"timed out waiting for {what} ({progress}); last seen: {last!r}")
            time.sleep(0.05)

    def progress(self):
        """The frames seen from now on, which tell a stalled emulator from a game failing its check."""
        return _Progress(self)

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


class ServedPage(EmulatorPage, BrowserPage):
    """A page some other server serves (the player's, from scripts/console-page)
    in a browser of our own: the core's log is switched on in this browser
    only (the page itself stays as it is), for the failure reports.
    headless=False opens it in a window on the display, for a player."""

    def __init__(self, url, program, core_dir, headless=True):
        super().__init__(program, core_dir)
        self.url = url
        self.headless = headless

    def new_browser(self):
        return Browser() if self.headless else Browser(width=1500, height=680, headless=False)

    def open_page(self):
        self._load(self.url, first_script="window.EJS_DEBUG_XX = true;")
