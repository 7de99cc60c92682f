"""Drives a program on a private virtual X display, the way a person would use it.

Each VirtualDisplay starts its own Xvfb on a free display number (Xvfb picks it
and reports it through -displayfd), so tests can run side by side. Programs run
with that display and Mesa's software renderer. Nothing here sleeps for a
fixed time: every wait polls a condition until a deadline, so a slow or loaded
machine only makes the tests slower, never wrong.

    from harness import VirtualDisplay, wait_until

    with VirtualDisplay() as display:
        app = display.start(["build/default/colv-desktop"])
        win = app.wait_window("Colvane 3D")
        pic = win.capture()                   # Picture of the window's pixels
        win.key("Right")                      # press and release
        win.key("l", repeat=20)               # twenty presses
        win.keydown("Left"); win.keyup("Left")  # hold, then let go
        wait_until(lambda: win.capture().pixel(10, 10) != (0, 0, 0), "a lit pixel")
        win.key("Escape")
        assert app.wait_exit() == 0 and app.stdout() == b""

Needs Xvfb, xdotool, xwininfo (x11-utils) and import (imagemagick); Python's
standard library only. DEADLINE (seconds, env COLV_E2E_DEADLINE) bounds every wait.
"""

import ctypes
import os
import re
import select
import subprocess
import tempfile
import time

DEADLINE = float(os.environ.get("COLV_E2E_DEADLINE", "90"))


class WaitTimeout(AssertionError):
    """A condition did not come true before the deadline."""


def wait_until(condition, what, timeout=None, interval=0.05):
    """Polls condition() until it returns something true, and returns that.

    `what` names the condition for the failure message; the last value seen
    (or the last exception raised by condition) is added to it.
    """
    end = time.monotonic() + (DEADLINE if timeout is None else timeout)
    last = None
    while True:
        try:
            value = condition()
            if value:
                return value
            last = value
        except WaitTimeout:
            raise
        except Exception as e:  # pylint: disable=broad-except
            last = e
        if time.monotonic() > end:
            raise WaitTimeout(f"timed out waiting for {what}; last seen: {last!r}")
        time.sleep(interval)
        interval = min(interval * 1.5, 0.5)


class Picture:
    """The pixels of a window: width, height and rows of (r, g, b) bytes."""

    def __init__(self, width, height, rgb):
        self.width = width
        self.height = height
        self.rgb = rgb

    @classmethod
    def from_ppm(cls, data):
        """Parses a binary PPM (P6, maxval 255) as `import ... ppm:-` writes it."""
        fields = []
        pos = 0
        while len(fields) < 4:
            while data[pos : pos + 1].isspace():
                pos += 1
            if data[pos : pos + 1] == b"#":
                pos = data.index(b"\n", pos) + 1
                continue
            start = pos
            while not data[pos : pos + 1].isspace():
                pos += 1
            fields.append(data[start:pos])
        if fields[0] != b"P6" or int(fields[3]) != 255:
            raise ValueError(f"not an 8-bit P6 picture: {fields!r}")
        width, height = int(fields[1]), int(fields[2])
        rgb = data[pos + 1 : pos + 1 + 3 * width * height]
        if len(rgb) != 3 * width * height:
            raise ValueError("short picture")
        return cls(width, height, rgb)

    def pixel(self, x, y):
        """The (r, g, b) at column x, row y from the top left."""
        k = 3 * (y * self.width + x)
        return tuple(self.rgb[k : k + 3])

    def points(self, keep=lambda rgb: rgb != (0, 0, 0)):
        """Every (x, y) whose colour `keep` accepts; by default every lit pixel."""
        out = []
        for y in range(self.height):
            row = self.rgb[3 * y * self.width : 3 * (y + 1) * self.width]
            for x in range(self.width):
                if keep(tuple(row[3 * x : 3 * x + 3])):
                    out.append((x, y))
        return out

    def bbox(self, keep=lambda rgb: rgb != (0, 0, 0)):
        """(left, top, right, bottom), inclusive, of the pixels `keep` accepts, or None."""
        pts = self.points(keep)
        if not pts:
            return None
        xs = [p[0] for p in pts]
        ys = [p[1] for p in pts]
        return (min(xs), min(ys), max(xs), max(ys))

    def save(self, path):
        """Writes the picture; the file name's ending picks the format (png, ppm, ...)."""
        header = f"P6\n{self.width} {self.height}\n255\n".encode()
        subprocess.run(["convert", "ppm:-", "-strip", path], input=header + self.rgb, check=True)


class Window:
    """One top-level window of the virtual display, by its X id."""

    def __init__(self, display, wid):
        self.display = display
        self.wid = wid

    def _run(self, *args):
        return self.display.run(*args)

    def title(self):
        return self._run("xdotool", "getwindowname", self.wid).strip()

    def geometry(self):
        """(x, y, width, height) on the screen, from xwininfo."""
        info = self._run("xwininfo", "-id", self.wid)

        def field(name):
            return int(re.search(rf"{name}:\s+(-?\d+)", info).group(1))

        return (
            field("Absolute upper-left X"),
            field("Absolute upper-left Y"),
            field("Width"),
            field("Height"),
        )

    def capture(self):
        """The window's pixels now, read back from the X server."""
        data = self.display.run_bytes("import", "-window", self.wid, "-depth", "8", "ppm:-")
        return Picture.from_ppm(data)

    def focus(self):
        # No window manager runs, so the keyboard goes where the focus is put.
        self._run("xdotool", "windowfocus", "--sync", self.wid)

    def key(self, *keys, repeat=1, delay_ms=5):
        """Presses and releases each key (X keysym names: "Right", "l", "Escape")."""
        self.focus()
        args = ["xdotool", "key", "--delay", str(delay_ms)]
        if repeat != 1:
            args += ["--repeat", str(repeat), "--repeat-delay", str(delay_ms)]
        self._run(*args, *keys)

    def keydown(self, *keys):
        """Presses keys and keeps them held until keyup()."""
        self.focus()
        self._run("xdotool", "keydown", *keys)

    def keyup(self, *keys):
        self._run("xdotool", "keyup", *keys)


class App:
    """A program started on the virtual display; its output goes to files."""

    def __init__(self, display, argv, env):
        self.display = display
        self.argv = argv
        self._out = tempfile.TemporaryFile()
        self._err = tempfile.TemporaryFile()
        self.proc = subprocess.Popen(
            argv, env=env, stdin=subprocess.DEVNULL, stdout=self._out, stderr=self._err
        )

    def running(self):
        return self.proc.poll() is None

    def stdout(self):
        """Everything the program has written to standard output so far."""
        self._out.seek(0)
        return self._out.read()

    def stderr(self):
        self._err.seek(0)
        return self._err.read()

    def windows(self, name):
        """Ids of visible windows whose title is exactly `name`."""
        pattern = "^" + re.escape(name) + "$"
        res = subprocess.run(
            ["xdotool", "search", "--onlyvisible", "--name", pattern],
            env=self.display.env(),
            capture_output=True,
            text=True,
        )
        return res.stdout.split()

    def wait_window(self, name, timeout=None):
        """Waits for a visible window titled `name` and returns it."""

        def found():
            if not self.running():
                raise WaitTimeout(
                    f"{self.argv[0]} ended with {self.proc.returncode} before its window "
                    f"showed; stderr: {self.stderr().decode(errors='replace')}"
                )
            ids = self.windows(name)
            return ids[0] if ids else None

        return Window(self.display, wait_until(found, f'a window titled "{name}"', timeout))

    def wait_exit(self, timeout=None):
        """Waits for the program to end and returns its exit status."""
        wait_until(lambda: not self.running(), f"{self.argv[0]} to end", timeout)
        return self.proc.returncode

    def stop(self):
        if self.running():
            self.proc.terminate()
            try:
                self.proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self._out.close()
        self._err.close()


def autorepeat_off(display_name):
    """Turns the virtual keyboard's auto-repeat off, so that every tap is exactly one key event.

    Without it, a loaded machine that stalls between a press and its release
    makes the X server repeat the key: a colour cycle or a view turn happens
    twice and a test waiting for one of them waits in vain. Held keys stay
    held (the handheld stand-in reads the held state, not key events).
    """
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XAutoRepeatOff.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    dpy = x11.XOpenDisplay(display_name.encode())
    if not dpy:
        raise RuntimeError(f"cannot open {display_name}")
    x11.XAutoRepeatOff(dpy)
    x11.XCloseDisplay(dpy)  # flushes the request


class VirtualDisplay:
    """An Xvfb of its own, on whatever display number is free; a context manager."""

    def __init__(self, width=1024, height=768, depth=24):
        self.size = f"{width}x{height}x{depth}"
        self.name = None
        self.xvfb = None
        self.apps = []

    def __enter__(self):
        read_end, write_end = os.pipe()
        try:
            self.xvfb = subprocess.Popen(
                ["Xvfb", "-displayfd", str(write_end), "-screen", "0", self.size,
                 "-nolisten", "tcp", "-noreset"],
                pass_fds=(write_end,),
                stdin=subprocess.DEVNULL,
                stdout=subprocess.DEVNULL,
                stderr=subprocess.DEVNULL,
            )
            os.close(write_end)
            write_end = None
            number = b""
            end = time.monotonic() + DEADLINE
            # Xvfb writes the number and a newline once it accepts clients.
            while not number.endswith(b"\n"):
                left = end - time.monotonic()
                if left <= 0 or self.xvfb.poll() is not None:
                    raise WaitTimeout("Xvfb did not report a display number")
                ready, _, _ = select.select([read_end], [], [], left)
                if ready:
                    chunk = os.read(read_end, 16)
                    if not chunk:
                        raise WaitTimeout("Xvfb closed -displayfd without a number")
                    number += chunk
            self.name = ":" + number.decode().strip()
            autorepeat_off(self.name)
        except BaseException:
            self.__exit__(None, None, None)
            raise
        finally:
            os.close(read_end)
            if write_end is not None:
                os.close(write_end)
        return self

    def __exit__(self, *exc):
        for app in self.apps:
            app.stop()
        if self.xvfb and self.xvfb.poll() is None:
            self.xvfb.terminate()
            try:
                self.xvfb.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.xvfb.kill()
                self.xvfb.wait()
        return False

    def env(self, extra=None):
        env = dict(os.environ)
        env["DISPLAY"] = self.name
        env["LIBGL_ALWAYS_SOFTWARE"] = "1"
        env.pop("XAUTHORITY", None)
        env.update(extra or {})
        return env

    def start(self, argv, env=None):
        """Starts a program on this display; it is stopped when the display closes."""
        app = App(self, list(argv), self.env(env))
        self.apps.append(app)
        return app

    def run_bytes(self, *args):
        return subprocess.run(
            args, env=self.env(), check=True, capture_output=True, timeout=DEADLINE
        ).stdout

    def run(self, *args):
        return self.run_bytes(*args).decode()
