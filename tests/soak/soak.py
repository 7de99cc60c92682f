"""Soak test: one of the game's programs on its own virtual display under a flood of keys, as a player would.

    soak.py --program build/sanitize/colv-desktop --kind desktop --seconds 60 [--seed N]
    soak.py --program build/sanitize/colv --kind handheld --seconds 60 [--quit sigterm]
    soak.py --program build/default/colv --kind handheld --seconds 20 --memcheck

The flood is every letter in both cases, the digits, the function keys, the
arrows and a few more, tapped in random batches; the handheld program also
has pad keys held down for a while (its pad is read from the held keys).
Throughout the run the window is resized: dragged through a series of sizes
as a window manager resizes it while a corner is dragged, or set at once to a
random size, down to one pixel high or wide. Escape is kept for the end. The
seed is printed, so a run can be repeated.

A run passes when
  - the program neither crashes nor prints a sanitizer or memcheck report,
  - what it holds grows by at most 1 MiB (--memory-limit) over the second
    half (medians of the first and the last tenth of the half's
    once-a-second readings); each reading is the resident set with the
    window back at its starting size and drawn at it, and the C library's
    allocator returns every block of 128 KiB or more to the system when
    freed (MALLOC_MMAP_THRESHOLD_), so the GL driver's freed frame buffers
    do not stay counted (docs/reliability.md),
  - it still answers at the end: the picture keeps changing (and on the
    desktop, with the view turned back by the same keys, the board reads
    back cell by cell),
  - it ends with status 0 on Escape (desktop), or on the quit request
    (handheld: Escape, the console's home button, or SIGTERM),
  - every game-over message on standard output is whole: "game over" and
    "your score: N" on the next line, N never going down.
"""

import argparse
import contextlib
import ctypes
import os
import random
import re
import signal
import statistics
import sys
import tempfile
import threading
import time

from colvpage import board
from colvpage.display import VirtualDisplay
from colvpage.wait import DEADLINE, wait_until

HERE = os.path.dirname(os.path.abspath(__file__))

START_SIZE = (board.WIDTH, board.HEIGHT)

LETTERS = [chr(c) for c in range(ord("a"), ord("z") + 1)] + [chr(c) for c in range(ord("A"), ord("Z") + 1)]
DIGITS = [str(d) for d in range(10)]
FUNCTION_KEYS = [f"F{n}" for n in range(1, 13)]
ARROWS = ["Left", "Right", "Up", "Down"]
OTHERS = ["Prior", "Next", "Home", "End", "Insert", "Delete", "BackSpace", "Tab", "Return", "space",
          "minus", "comma", "period", "slash"]
FLOOD = LETTERS + DIGITS + FUNCTION_KEYS + ARROWS + OTHERS

# The handheld stand-in's pad keys (held, they are the pad's buttons).
PAD_KEYS = ["Up", "Down", "Left", "Right", "z", "x", "a", "s", "q", "w", "Return", "space"]

# The desktop keys that turn the view, and by how many half degrees.
VIEW_KEYS = {"l": ("rquad", 1), "r": ("rquad", -1), "s": ("r_quad", 1), "o": ("r_quad", -1)}

SANITIZER_REPORT = re.compile(
    rb"(ERROR: (Address|Leak|Memory|Thread)Sanitizer|runtime error:|SUMMARY: \w+Sanitizer"
    rb"|==\d+== (Invalid|Conditional|Use of uninitialised|Syscall param|Mismatched)"
    rb"|==\d+== +definitely lost: [1-9])"
)
GAME_OVER = re.compile(rb"game over\nyour score: (-?\d+)\n")


# Blocks this large or larger are mapped on their own and unmapped when freed:
# glibc's fixed default, which it otherwise raises to the largest block freed
# so far, keeping freed frame buffers in its heap.
MMAP_THRESHOLD = 131072

# A frame sends the picture to the X server in one or more writes; this many
# writes after a resize means the program has drawn at least once since.
FRAME_WRITES = 8


def resident_kib(pid):
    """The process's resident set (VmRSS) in KiB."""
    with open(f"/proc/{pid}/status", encoding="ascii") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise RuntimeError("no VmRSS")


def x_writes(pid):
    """How many write system calls the process has made: every frame it draws
    sends the picture to the X server, so this counts frames from outside."""
    with open(f"/proc/{pid}/io", encoding="ascii") as io:
        for line in io:
            if line.startswith("syscw:"):
                return int(line.split()[1])
    raise RuntimeError("no syscw")


def program_pid(app, memcheck):
    """The pid whose memory counts: the program itself, or valgrind running it."""
    # valgrind runs the program in its own process (no fork), so the pid is the same.
    del memcheck
    return app.proc.pid


class Resizer(threading.Thread):
    """Resizes the window all through the run, from a thread of its own, as a person with a mouse would.

    Mostly drags: a window manager hands the program a new size at every
    pointer motion while a corner is dragged, and waits for it to draw before
    the next (_NET_WM_SYNC_REQUEST), so each step here waits until the program
    has sent a few frames' worth of writes to the X server. Sometimes a jump
    to a size at once. Between gestures a short rest. Sizes go down to one
    pixel high or wide. held() stops it between steps for the soak's
    readings and checks.
    """

    def __init__(self, display_name, wid, pid, seed):
        super().__init__(daemon=True)
        self.wid = int(wid, 0)
        self.pid = pid
        self.rng = random.Random(seed)
        self.size = START_SIZE
        self.requests = 0
        self.error = None
        self._lock = threading.Lock()
        self._stopping = threading.Event()
        self._x11 = ctypes.CDLL("libX11.so.6")
        self._x11.XOpenDisplay.restype = ctypes.c_void_p
        self._x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self._x11.XResizeWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_uint, ctypes.c_uint]
        self._x11.XFlush.argtypes = [ctypes.c_void_p]
        self._x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self._dpy = self._x11.XOpenDisplay(display_name.encode())
        if not self._dpy:
            raise RuntimeError(f"cannot open {display_name}")

    def resize(self, width, height):
        self._x11.XResizeWindow(self._dpy, self.wid, width, height)
        self._x11.XFlush(self._dpy)
        self.requests += 1
        self.size = (width, height)

    def random_size(self):
        choice = self.rng.random()
        if choice < 0.25:
            return self.rng.randint(1, 1024), 1  # one pixel high
        if choice < 0.35:
            return 1, self.rng.randint(1, 768)  # one pixel wide
        if choice < 0.4:
            return 1, 1
        return self.rng.randint(1, 1024), self.rng.randint(1, 768)

    def step(self, size):
        with self._lock:
            writes = x_writes(self.pid)
            self.resize(*size)
            end = time.monotonic() + DEADLINE
            while x_writes(self.pid) < writes + FRAME_WRITES and not self._stopping.is_set():
                if time.monotonic() > end:
                    raise AssertionError(f"the program drew nothing for {DEADLINE:g} s after a resize to {size}")
                time.sleep(0.0005)

    def run(self):
        try:
            while not self._stopping.is_set():
                target = self.random_size()
                if self.rng.random() < 0.7:
                    (w0, h0), (w1, h1) = self.size, target
                    steps = self.rng.randint(10, 100)
                    for k in range(1, steps + 1):
                        if self._stopping.is_set():
                            break
                        self.step((max(1, round(w0 + (w1 - w0) * k / steps)),
                                   max(1, round(h0 + (h1 - h0) * k / steps))))
                else:
                    self.step(target)
                self._stopping.wait(self.rng.uniform(0, 0.3))
        except Exception as e:  # pylint: disable=broad-except
            self.error = e

    @contextlib.contextmanager
    def held(self):
        """No resize while inside: the window stays as the caller puts it."""
        with self._lock:
            yield

    def check(self):
        if self.error:
            raise AssertionError(f"resizing failed: {self.error}")

    def finish(self):
        self._stopping.set()
        self.join()
        self._x11.XCloseDisplay(self._dpy)


class Soak:
    def __init__(self, args):
        self.args = args
        self.rng = random.Random(args.seed)
        self.taps = 0
        self.holds = 0
        self.resizer = None
        self.restores = 0
        self.turns = {"rquad": 0, "r_quad": 0}
        self.samples = []  # (seconds, KiB, phase)
        self.report = []

    def note(self, text):
        print(text, flush=True)
        self.report.append(text)

    # -- driving the window ---------------------------------------------------

    def tap(self, win, keys):
        win.key(*keys, delay_ms=1)
        self.taps += len(keys)
        for k in keys:
            if k in VIEW_KEYS:
                axis, step = VIEW_KEYS[k]
                self.turns[axis] += step

    def pick(self, exclude=()):
        """One key of the flood; the arrows, Down most, come up as often as all the rest
        together, as under a player's hands, so pieces lock and games end."""
        while True:
            k = self.rng.choice(["Down", "Down", "Left", "Right", "Up"]) if self.rng.random() < 0.4 else \
                self.rng.choice(FLOOD)
            if k not in exclude:
                return k

    def restore_size(self, win):
        """Puts the window back at its starting size; the resizer must be held or finished."""
        win.display.run("xdotool", "windowsize", win.wid, str(START_SIZE[0]), str(START_SIZE[1]))
        self.resizer.size = START_SIZE
        self.restores += 1
        wait_until(lambda: win.geometry()[2:] == START_SIZE, "the window back at its starting size")

    def sample(self, app, win, phase):
        """Reads the resident set with the window at its starting size and drawn at it.

        The driver's frame buffers follow the window's size and are held while
        in use; read at whatever size the flood left, they would swing the
        readings by megabytes. The first frame at the starting size frees the
        old ones; some dozens of writes to the X server are several frames.
        """
        pid = program_pid(app, self.args.memcheck)
        with self.resizer.held():
            self.restore_size(win)
            writes = x_writes(pid)
            wait_until(lambda: x_writes(pid) >= writes + 30, "the program to draw at its starting size")
            kib = resident_kib(pid)
        self.samples.append((time.monotonic() - self.started, kib, phase))
        return kib

    def flood(self, app, win, until, phase):
        """Keys and pad holds until the monotonic time `until`, while the resizer goes on."""
        desktop = self.args.kind == "desktop"
        next_sample = 0.0
        while time.monotonic() < until:
            if not app.running():
                raise AssertionError(f"the program ended during the flood with status {app.proc.returncode}")
            self.resizer.check()
            roll = self.rng.random()
            if not desktop and roll < 0.3:
                # Down held most often, as a player drops pieces.
                held = {"Down"} if self.rng.random() < 0.4 else set()
                held |= set(self.rng.sample(PAD_KEYS, self.rng.randint(1, 2)))
                held = sorted(held)
                win.keydown(*held)
                self.holds += 1
                # Held long enough for the pad poll (15 times a second) to see it.
                release = time.monotonic() + self.rng.uniform(0.1, 1.5)
                while time.monotonic() < release:
                    self.tap(win, [self.pick(held) for _ in range(self.rng.randint(1, 10))])
                win.keyup(*held)
            else:
                self.tap(win, [self.pick() for _ in range(self.rng.randint(5, 40))])
            now = time.monotonic()
            if now >= next_sample:
                self.sample(app, win, phase)
                next_sample = time.monotonic() + 1.0

    # -- checks ---------------------------------------------------------------

    def answers(self, app, win):
        """Waits for the picture to change on its own (the piece falls every second)."""
        pid = program_pid(app, self.args.memcheck)
        first, writes = win.capture(), x_writes(pid)
        try:
            wait_until(
                lambda: app.running() and win.capture().rgb != first.rgb,
                "the picture to change (the game to go on)",
            )
        except AssertionError as e:
            # Tells a program that hangs from one that draws the same picture.
            drawn = x_writes(pid) - writes if app.running() else "(ended)"
            saved = os.path.join(tempfile.gettempdir(), f"soak-{os.getpid()}-unchanged.png")
            first.save(saved)
            raise AssertionError(f"{e}; writes to the X server meanwhile: {drawn}, window {win.geometry()}, "
                                 f"the unchanging picture saved as {saved}") from None

    def board_reads_back(self, win):
        """With the view turned back, every cell shows black or one of the five colours."""
        for axis, halfdegrees in self.turns.items():
            key = {("rquad", True): "r", ("rquad", False): "l", ("r_quad", True): "o", ("r_quad", False): "s"}[
                (axis, halfdegrees > 0)
            ]
            for start in range(0, abs(halfdegrees), 50):
                self.tap(win, [key] * min(50, abs(halfdegrees) - start))
        if any(self.turns.values()):
            raise AssertionError(f"view turn count off: {self.turns}")

        def clean():
            rows = board.read_board(win.capture())
            return rows if all("?" not in row for row in rows) else None

        return wait_until(clean, "the board to read back cell by cell at the unturned view")

    def check_output(self, app):
        out = app.stdout()
        scores = [int(m.group(1)) for m in GAME_OVER.finditer(out)]
        leftover = GAME_OVER.sub(b"", out)
        if leftover:
            raise AssertionError(f"standard output holds more than whole game-over messages: {leftover[:200]!r}")
        if scores != sorted(scores) or any(s < 0 for s in scores):
            raise AssertionError(f"the scores went down: {scores}")
        return scores

    # -- the run ----------------------------------------------------------------

    def run(self):
        args = self.args
        desktop = args.kind == "desktop"
        argv = [args.program]
        # The GL driver frees a frame buffer at every new window size. Left to
        # itself, glibc raises its mapping threshold to the largest block freed
        # and from then on serves the next buffers from its heap, which keeps
        # the freed pages; the resident set then climbs by megabytes in steps
        # with a flood of resizes, though nothing is held. With the threshold
        # fixed, what the resident set shows is what the program holds.
        env = {"MALLOC_MMAP_THRESHOLD_": str(MMAP_THRESHOLD)}
        if "ASAN_OPTIONS" in os.environ:
            # AddressSanitizer keeps freed blocks in a quarantine, 256 MiB by
            # default, to catch late uses; the GL and X libraries free enough
            # per frame that filling it takes about a minute, which would show
            # as growth. A smaller one fills within the first half. And every
            # 5 s it hands free pages back to the system, which makes the
            # resident set swing by megabytes with the libraries' churn; kept,
            # the resident set is the allocator's high-water mark.
            env["ASAN_OPTIONS"] = (os.environ["ASAN_OPTIONS"]
                                   + ":quarantine_size_mb=16:allocator_release_to_os_interval_ms=-1")
        if args.memcheck:
            argv = ["valgrind", "--tool=memcheck", "--leak-check=full", "--show-leak-kinds=definite",
                    "--errors-for-leak-kinds=definite", "--error-exitcode=99", "--num-callers=40",
                    f"--suppressions={os.path.join(HERE, 'memcheck.supp')}", *argv]
        self.note(f"soak: {args.kind} {args.program}, {args.seconds:g} s, seed {args.seed}"
                  + (", under memcheck" if args.memcheck else ""))
        with VirtualDisplay() as display:
            app = display.start(argv, env)
            win = app.wait_window("Colvane 3D")
            if win.geometry()[2:] != START_SIZE:
                raise AssertionError(f"window opened at {win.geometry()}")
            wait_until(lambda: win.capture().bbox(), "the first picture")
            self.started = time.monotonic()
            half = self.started + args.seconds / 2
            end = self.started + args.seconds

            self.resizer = Resizer(display.name, win.wid, program_pid(app, args.memcheck), f"{args.seed} resize")
            self.resizer.start()
            try:
                self.flood(app, win, half, "first half")
                with self.resizer.held():
                    self.restore_size(win)
                    self.answers(app, win)
                self.sample(app, win, "second half")
                self.flood(app, win, end, "second half")
            finally:
                # Before the display goes: Xlib ends the whole process when
                # its connection breaks.
                self.resizer.finish()
            self.resizer.check()
            self.restore_size(win)
            self.answers(app, win)
            self.sample(app, win, "second half")
            # The allocators' own churn moves single readings by a few MiB
            # either way (see docs/reliability.md), so each end of the second
            # half is the median of its first and last tenth of readings.
            second = [kib for _, kib, phase in self.samples if phase == "second half"]
            span = max(5, len(second) // 10)
            baseline = statistics.median(second[:span])
            final = statistics.median(second[-span:])
            peak = max(second)

            if desktop:
                rows = self.board_reads_back(win)
                self.answers(app, win)
                self.note("board at the end, view turned back:\n    " + "\n    ".join(rows))

            # The end: Escape on the desktop; on the handheld, the system's quit request.
            if desktop or args.quit == "escape":
                win.key("Escape")
            else:
                app.proc.send_signal(signal.SIGTERM)
            status = app.wait_exit(timeout=max(120.0, args.seconds))
            err = app.stderr()
            if args.stderr:
                with open(args.stderr, "wb") as saved:
                    saved.write(err)
            scores = self.check_output(app)

            self.note(f"keys tapped {self.taps}, pad keys held {self.holds} times, resize requests {self.resizer.requests + self.restores}")
            self.note(f"resident memory: {self.samples[0][1]} KiB at the start; second half, at the starting size, "
                      f"median of the first {span} readings {baseline:.0f} KiB, of the last {span} {final:.0f} KiB "
                      f"(growth {final - baseline:.0f} KiB); its peak {peak} KiB")
            self.note("resident memory samples (s: KiB): " + ", ".join(f"{t:.0f}: {kib}" for t, kib, _ in self.samples))
            if args.memcheck:
                for line in err.decode(errors="replace").splitlines():
                    if re.search(r"(definitely|indirectly|possibly) lost:|ERROR SUMMARY:", line):
                        self.note("memcheck: " + line.split("== ", 1)[-1].strip())
            self.note(f"game overs printed {len(scores)}, last score {scores[-1] if scores else 0}; exit status {status}")

            problems = []
            report = SANITIZER_REPORT.search(err)
            if report:
                problems.append("a sanitizer or memcheck report on standard error:\n"
                                + err.decode(errors="replace")[report.start():][:12000])
            if status != 0:
                problems.append(f"exit status {status}, not 0" + ("" if report else "; standard error:\n"
                                                                   + err.decode(errors="replace")[-6000:]))
            # Under memcheck the resident set is valgrind's as much as the
            # program's, so only the runs without it judge memory.
            if not args.memcheck and final - baseline > args.memory_limit:
                problems.append(f"resident memory grew by {final - baseline:.0f} KiB in the second half "
                                f"(limit {args.memory_limit})")
            if problems:
                raise AssertionError("\n".join(problems))
            self.note("soak passed")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--program", required=True)
    parser.add_argument("--kind", choices=["desktop", "handheld"], required=True)
    parser.add_argument("--seconds", type=float, default=60.0)
    parser.add_argument("--seed", type=int, default=None)
    parser.add_argument("--quit", choices=["escape", "sigterm"], default="escape",
                        help="how the handheld program is asked to quit")
    parser.add_argument("--memcheck", action="store_true", help="run the program under valgrind's memcheck")
    parser.add_argument("--stderr", help="save the program's standard error in this file")
    parser.add_argument("--memory-limit", type=int, default=1024, metavar="KIB",
                        help="the most the resident set may grow over the second half (default 1 MiB)")
    args = parser.parse_args()
    if args.seed is None:
        args.seed = random.SystemRandom().randrange(1 << 31)
    args.program = os.path.abspath(args.program)
    try:
        Soak(args).run()
    except AssertionError as e:
        print(f"soak FAILED (seed {args.seed}): {e}", flush=True)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
