"""Drives a program on a private virtual X display, the way a person would use it.

Each VirtualDisplay starts its own Xvfb on a free display number (Xvfb picks it
and reports it through -displayfd), so tests can run side by side. Programs run
with that display and Mesa's software renderer. Nothing here sleeps for a
fixed time: every wait polls a condition until a deadline, so a slow or loaded
machine only makes the tests slower, never wrong.

    from colvpage.display import VirtualDisplay
    from colvpage.wait import wait_until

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

Needs Xvfb, xdotool and xwininfo (x11-utils); Python's standard library only
(pixels are read through libX11 with ctypes). colvpage.wait's deadline bounds every wait.
"""

import contextlib
import ctypes
import os
import re
import select
import signal
import subprocess
import tempfile
import time

from colvpage.picture import Picture
from colvpage.wait import DEADLINE, WaitTimeout, wait_until


def end_process(proc, group=False):
    """Ends a process this module's caller started: asked first, killed after ten seconds; with group,
    every process of its session (a browser's helpers) is signalled."""
    if proc.poll() is None:
        send = (lambda sig: os.killpg(proc.pid, sig)) if group else proc.send_signal
        try:
            send(signal.SIGTERM)
            proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            send(signal.SIGKILL)
            proc.wait()
        except ProcessLookupError:
            proc.wait()
    elif group:
        # The browser itself has gone; its helpers may still run.
        with contextlib.suppress(ProcessLookupError):
            os.killpg(proc.pid, signal.SIGKILL)


class _XImage(ctypes.Structure):
    """The leading fields of Xlib's XImage, as far as reading a ZPixmap needs them."""

    _fields_ = [
        ("width", ctypes.c_int),
        ("height", ctypes.c_int),
        ("xoffset", ctypes.c_int),
        ("format", ctypes.c_int),
        ("data", ctypes.POINTER(ctypes.c_ubyte)),
        ("byte_order", ctypes.c_int),
        ("bitmap_unit", ctypes.c_int),
        ("bitmap_bit_order", ctypes.c_int),
        ("bitmap_pad", ctypes.c_int),
        ("depth", ctypes.c_int),
        ("bytes_per_line", ctypes.c_int),
        ("bits_per_pixel", ctypes.c_int),
        ("red_mask", ctypes.c_ulong),
        ("green_mask", ctypes.c_ulong),
        ("blue_mask", ctypes.c_ulong),
    ]


def _xlib():
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    x11.XAutoRepeatOff.argtypes = [ctypes.c_void_p]
    uint = ctypes.POINTER(ctypes.c_uint)
    x11.XGetGeometry.argtypes = [
        ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
        ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int), uint, uint, uint, uint,
    ]
    x11.XGetImage.restype = ctypes.POINTER(_XImage)
    x11.XGetImage.argtypes = [
        ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
        ctypes.c_uint, ctypes.c_ulong, ctypes.c_int,
    ]
    x11.XDestroyImage.argtypes = [ctypes.POINTER(_XImage)]
    return x11


def grab(display_name, wid):
    """The window's pixels as the X server holds them now (as xwd or import read them)."""
    x11 = _xlib()
    dpy = x11.XOpenDisplay(display_name.encode())
    if not dpy:
        raise RuntimeError(f"cannot open {display_name}")
    try:
        root = ctypes.c_ulong()
        x, y = ctypes.c_int(), ctypes.c_int()
        width, height, border, depth = (ctypes.c_uint() for _ in range(4))
        if not x11.XGetGeometry(dpy, wid, ctypes.byref(root), ctypes.byref(x), ctypes.byref(y),
                                ctypes.byref(width), ctypes.byref(height), ctypes.byref(border),
                                ctypes.byref(depth)):
            raise RuntimeError(f"no window {wid:#x}")
        all_planes, z_pixmap = 0xFFFFFFFFFFFFFFFF, 2
        image = x11.XGetImage(dpy, wid, 0, 0, width, height, all_planes, z_pixmap)
        if not image:
            raise RuntimeError(f"cannot read window {wid:#x}")
        try:
            im = image.contents
            masks = (im.red_mask, im.green_mask, im.blue_mask)
            if im.bits_per_pixel != 32 or im.byte_order != 0 or masks != (0xFF0000, 0xFF00, 0xFF):
                raise RuntimeError(f"unexpected pixel layout {im.bits_per_pixel} bpp, masks {masks}")
            w, h, stride = im.width, im.height, im.bytes_per_line
            raw = ctypes.string_at(im.data, stride * h)
        finally:
            x11.XDestroyImage(image)
    finally:
        x11.XCloseDisplay(dpy)
    # Each pixel is blue, green, red, unused, in that byte order.
    rgb = bytearray(3 * w * h)
    for row in range(h):
        line = raw[row * stride : row * stride + 4 * w]
        at = 3 * w * row
        rgb[at : at + 3 * w : 3] = line[2::4]
        rgb[at + 1 : at + 3 * w : 3] = line[1::4]
        rgb[at + 2 : at + 3 * w : 3] = line[0::4]
    return Picture(w, h, bytes(rgb))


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
        return grab(self.display.name, int(self.wid))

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
        end_process(self.proc)
        self._out.close()
        self._err.close()


def autorepeat_off(display_name):
    """Turns the virtual keyboard's auto-repeat off, so that every tap is exactly one key event.

    Without it, a loaded machine that stalls between a press and its release
    makes the X server repeat the key: a colour cycle or a view turn happens
    twice and a test waiting for one of them waits in vain. Held keys stay
    held (the handheld stand-in reads the held state, not key events).
    """
    x11 = _xlib()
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
        if self.xvfb:
            end_process(self.xvfb)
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
