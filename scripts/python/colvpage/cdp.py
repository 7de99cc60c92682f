"""Drives headless Chromium over the DevTools protocol, for the web page and the console emulator.

    from colvpage.serve import StaticServer
    from colvpage.cdp import Browser

    with StaticServer("build/web") as srv, Browser() as browser:
        page = browser.open(srv.url + "index.html")
        page.wait_for("document.readyState == 'complete'", what="the page")
        page.key("ArrowLeft")
        pic = page.screenshot("canvas")        # a Picture, as the X tests read
        assert not browser.blocked

The browser runs with its own temporary profile and talks to us over a pipe
(--remote-debugging-pipe), so no debugging port is opened. Every request to
a host other than 127.0.0.1 is failed before it leaves (request interception
on the page and on every worker, and a resolver rule behind that) and listed
in `browser.blocked`. WebGL runs on the SwiftShader software renderer, so
pixels are the same on every machine. Every wait polls a condition up to a
deadline (env COLV_E2E_DEADLINE); nothing sleeps for a fixed time. Closing
kills only the browser this object started. Standard library only.
"""

import base64
import json
import os
import queue
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

from colvpage.picture import decode_png
from colvpage.wait import DEADLINE, wait_until

__all__ = ["Browser", "BrowserPage", "Session", "Page", "CdpError"]

CHROMIUM = os.environ.get("COLV_CHROMIUM", "/usr/bin/chromium")
LOOPBACK = {"127.0.0.1"}


class CdpError(RuntimeError):
    """The browser answered a command with an error."""


class _Pipe:
    """One browser's DevTools pipe: commands out, answers and events in."""

    def __init__(self, proc, to_browser, from_browser):
        self.proc = proc
        self._out = to_browser
        self._in = from_browser
        self._next_id = 0
        self._lock = threading.Lock()
        self._answers = {}
        self._answer_ready = threading.Condition(self._lock)
        self._events = queue.Queue()
        self._handlers = {}  # (session id, method) -> [fn]
        self.closed = False
        threading.Thread(target=self._read, daemon=True).start()
        threading.Thread(target=self._dispatch, daemon=True).start()

    def _read(self):
        buf = b""
        while True:
            chunk = os.read(self._in, 1 << 20)
            if not chunk:
                break
            buf += chunk
            while b"\0" in buf:
                raw, buf = buf.split(b"\0", 1)
                msg = json.loads(raw)
                if "id" in msg:
                    with self._lock:
                        self._answers[msg["id"]] = msg
                        self._answer_ready.notify_all()
                else:
                    self._events.put(msg)
        with self._lock:
            self.closed = True
            self._answer_ready.notify_all()
        self._events.put(None)

    # Events are handled on a thread of their own, so a handler may send
    # commands and wait for their answers while the reader goes on reading.
    def _dispatch(self):
        while True:
            msg = self._events.get()
            if msg is None:
                return
            key = (msg.get("sessionId"), msg["method"])
            for fn in list(self._handlers.get(key, ())):
                try:
                    fn(msg.get("params", {}))
                except Exception as e:  # pylint: disable=broad-except
                    print(f"cdp: handler for {key[1]} failed: {e!r}", file=sys.stderr)

    def on(self, session_id, method, fn):
        self._handlers.setdefault((session_id, method), []).append(fn)

    def send(self, method, params=None, session_id=None, timeout=None):
        return self.answer(method, self.post(method, params, session_id), timeout)

    def post(self, method, params=None, session_id=None):
        """Writes one command and returns its id, without waiting for the answer."""
        with self._lock:
            self._next_id += 1
            mid = self._next_id
        msg = {"id": mid, "method": method, "params": params or {}}
        if session_id:
            msg["sessionId"] = session_id
        data = json.dumps(msg).encode() + b"\0"
        with self._lock:
            try:
                while data and not self.closed:
                    data = data[os.write(self._out, data) :]
            except BrokenPipeError:
                self.closed = True
            if self.closed:
                raise CdpError(f"{method}: the browser is gone")
        return mid

    def answer(self, method, mid, timeout=None):
        """The answer to the command `post` wrote as `mid`."""
        end = time.monotonic() + (DEADLINE if timeout is None else timeout)
        with self._lock:
            while mid not in self._answers:
                left = end - time.monotonic()
                if self.closed or left <= 0:
                    raise CdpError(f"{method}: no answer ({'browser gone' if self.closed else 'timed out'})")
                self._answer_ready.wait(left)
            answer = self._answers.pop(mid)
        if "error" in answer:
            raise CdpError(f"{method}: {answer['error'].get('message')} {answer['error'].get('data', '')}".strip())
        return answer.get("result", {})


class Session:
    """One attached target (a page or a worker): commands and events."""

    def __init__(self, pipe, session_id, browser):
        self._pipe = pipe
        self.session_id = session_id
        self.browser = browser

    def send(self, method, params=None, timeout=None):
        return self._pipe.send(method, params, self.session_id, timeout)

    def send_together(self, commands, timeout=None):
        """Several (method, params) commands written at once, then their answers in order:
        the browser gets them back to back, with no round trip of ours between them
        (a tap's press and release, however slow this process is)."""
        mids = [(method, self._pipe.post(method, params, self.session_id)) for method, params in commands]
        return [self._pipe.answer(method, mid, timeout) for method, mid in mids]

    def on(self, method, fn):
        self._pipe.on(self.session_id, method, fn)

    def evaluate(self, expression, timeout=None):
        """The value of a JavaScript expression; a promise is awaited."""
        result = self.send(
            "Runtime.evaluate",
            {"expression": expression, "returnByValue": True, "awaitPromise": True, "userGesture": True},
            timeout,
        )
        if "exceptionDetails" in result:
            details = result["exceptionDetails"]
            text = details.get("exception", {}).get("description") or details.get("text")
            raise CdpError(f"evaluating {expression!r}: {text}")
        return result["result"].get("value")

    def wait_for(self, expression, timeout=None, what=None):
        """Polls a JavaScript expression until it is truthy, and returns its value."""
        return wait_until(lambda: self.evaluate(expression), what or expression, timeout)

    def _guard_requests(self):
        # Fetch pauses every request of this target; _on_request lets loopback through.
        self.on("Fetch.requestPaused", self._on_request)
        self.send("Fetch.enable", {"patterns": [{"urlPattern": "*"}]})

    def _on_request(self, params):
        url = params["request"]["url"]
        parts = urllib.parse.urlsplit(url)
        if parts.scheme in ("data", "blob") or parts.hostname in LOOPBACK:
            self.send("Fetch.continueRequest", {"requestId": params["requestId"]})
        else:
            self.browser.blocked.append(url)
            self.send("Fetch.failRequest", {"requestId": params["requestId"], "errorReason": "BlockedByClient"})


# Key name -> (key, code, Windows virtual key code, text), as a US keyboard
# sends them: most are named alike in key and code and type no text.
_NAMED_KEYS = {
    **{name: (name, name, vk, "") for name, vk in (
        ("ArrowLeft", 37), ("ArrowUp", 38), ("ArrowRight", 39), ("ArrowDown", 40), ("Escape", 27),
        ("Tab", 9), ("Backspace", 8), ("F1", 112), ("Home", 36), ("PageUp", 33))},
    "Enter": ("Enter", "Enter", 13, "\r"),
    " ": (" ", "Space", 32, " "),
}
_SHIFT = 8


def _key_fields(name):
    """The fields of Input.dispatchKeyEvent for a key name or one printable character."""
    if name in _NAMED_KEYS:
        key, code, vk, text = _NAMED_KEYS[name]
        return {"key": key, "code": code, "windowsVirtualKeyCode": vk, "text": text}
    if len(name) != 1:
        raise ValueError(f"unknown key {name!r}")
    fields = {"key": name, "text": name, "unmodifiedText": name}
    if name.isalpha():
        fields.update(code="Key" + name.upper(), windowsVirtualKeyCode=ord(name.upper()))
        if name.isupper():
            fields["modifiers"] = _SHIFT
    elif name.isdigit():
        fields.update(code="Digit" + name, windowsVirtualKeyCode=ord(name))
    else:
        fields.update(windowsVirtualKeyCode=0)
    return fields


class Page(Session):
    """A tab: its console, its uncaught exceptions, keys, screenshots and workers."""

    def __init__(self, pipe, session_id, browser, attach_workers=True):
        super().__init__(pipe, session_id, browser)
        self.console = []  # console messages' texts, in order
        self.exceptions = []  # uncaught exceptions' texts
        self._workers = []
        self.on("Runtime.consoleAPICalled", self._on_console)
        self.on("Runtime.exceptionThrown", self._on_exception)
        self.on("Target.attachedToTarget", self._on_attached)
        self._guard_requests()
        self.send("Runtime.enable")
        self.send("Page.enable")
        # Workers start paused, so their requests are guarded from the first one.
        # Without attach_workers the page's workers run as in a plain browser,
        # never held by the debugger; the resolver rule still keeps them on
        # this machine.
        if attach_workers:
            self.send(
                "Target.setAutoAttach", {"autoAttach": True, "waitForDebuggerOnStart": True, "flatten": True}
            )

    def _on_console(self, params):
        parts = []
        for arg in params.get("args", []):
            parts.append(str(arg["value"]) if "value" in arg else arg.get("description", ""))
        self.console.append(" ".join(parts))

    def _on_exception(self, params):
        details = params["exceptionDetails"]
        self.exceptions.append(details.get("exception", {}).get("description") or details.get("text", ""))

    def _on_attached(self, params):
        info = params["targetInfo"]
        worker = Session(self._pipe, params["sessionId"], self.browser)
        worker.target_type = info["type"]
        if info["type"] == "service_worker":
            # A service worker answers its resume only once it has run its
            # script, whose requests wait on this event thread: start it from
            # a thread of its own.
            threading.Thread(target=self._start_target, args=(worker, params), daemon=True).start()
        else:
            self._start_target(worker, params)

    def _start_target(self, worker, params):
        if worker.target_type in ("worker", "shared_worker", "service_worker"):
            try:
                worker._guard_requests()
            except CdpError:
                pass  # a target without the Fetch domain fetches through its page
            self._workers.append(worker)
        if params.get("waitingForDebugger"):
            worker.send("Runtime.runIfWaitingForDebugger")

    def workers(self):
        """Sessions attached to this page's workers, in the order they started."""
        return list(self._workers)

    def navigate(self, url):
        self.send("Page.navigate", {"url": url})

    def key_down(self, name):
        fields = _key_fields(name)
        kind = "keyDown" if fields.get("text") else "rawKeyDown"
        self.send("Input.dispatchKeyEvent", {"type": kind, **fields})

    def key_up(self, name):
        fields = _key_fields(name)
        fields.pop("text", None)
        fields.pop("unmodifiedText", None)
        self.send("Input.dispatchKeyEvent", {"type": "keyUp", **fields})

    def key(self, name, repeat=1):
        """Presses and releases a key, `repeat` times."""
        for _ in range(repeat):
            self.key_down(name)
            self.key_up(name)

    def screenshot(self, clip_selector=None):
        """The page's pixels as a Picture; with a selector, only that element's box."""
        params = {"format": "png", "captureBeyondViewport": False}
        if clip_selector:
            box = self.evaluate(
                "(() => { const r = document.querySelector(%s).getBoundingClientRect();"
                " return [r.left + scrollX, r.top + scrollY, r.width, r.height]; })()" % json.dumps(clip_selector)
            )
            # The clip is in the document's coordinates, the box in the viewport's.
            params["clip"] = {"x": box[0], "y": box[1], "width": box[2], "height": box[3], "scale": 1}
        data = base64.b64decode(self.send("Page.captureScreenshot", params)["data"])
        return decode_png(data)


class Browser:
    """One Chromium with a temporary profile, killed on close: headless, or a
    window on the display for a player (headless=False)."""

    def __init__(self, extra_args=(), width=800, height=600, headless=True):
        self.headless = headless
        self.blocked = []
        self._profile = tempfile.mkdtemp(prefix="colv-chromium-")
        # fds 3 and 4 of the browser are its end of the DevTools pipe.
        cmd_r, cmd_w = os.pipe()
        ans_r, ans_w = os.pipe()
        args = [
            CHROMIUM,
            *(["--headless"] if headless else []),
            "--remote-debugging-pipe",
            f"--user-data-dir={self._profile}",
            "--no-sandbox",
            "--no-first-run",
            "--no-default-browser-check",
            "--disable-background-networking",
            "--disable-component-update",
            "--disable-sync",
            "--disable-quic",
            "--disable-extensions",
            "--disable-default-apps",
            "--mute-audio",
            "--use-angle=swiftshader",
            "--enable-unsafe-swiftshader",
            # WebGL draws on SwiftShader, the CPU's GL, either way; putting
            # the page together in software too, rather than through that GL,
            # halves what a running game costs (the web page alone: 64 % of
            # two cores, 33 % with this) and shows the same pixels.
            "--disable-gpu-compositing",
            "--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1",
            f"--window-size={width},{height}",
            *extra_args,
            "about:blank",
        ]

        def child_fds():
            # Copied out of the way first, since either end may sit on 3 or 4.
            cmd, ans = os.dup(cmd_r), os.dup(ans_w)
            os.dup2(cmd, 3)
            os.dup2(ans, 4)
            os.setsid()

        self._log = tempfile.TemporaryFile()
        self._proc = subprocess.Popen(
            args,
            stdin=subprocess.DEVNULL,
            stdout=self._log,
            stderr=self._log,
            pass_fds=(3, 4),
            preexec_fn=child_fds,
        )
        os.close(cmd_r)
        os.close(ans_w)
        self.pid = self._proc.pid
        self._pipe = _Pipe(self._proc, cmd_w, ans_r)
        self._fds = (cmd_w, ans_r)
        try:
            self._pipe.send("Browser.getVersion", timeout=DEADLINE)
        except Exception as e:
            log = self.log()
            self.close()
            raise CdpError(f"Chromium did not start: {e}\n{log}") from e

    def open(self, url, attach_workers=True):
        """A new tab on `url`, guarded and attached before it loads anything
        (its workers too, unless attach_workers is false)."""
        target = self._pipe.send("Target.createTarget", {"url": "about:blank"})["targetId"]
        sid = self._pipe.send("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
        page = Page(self._pipe, sid, self, attach_workers)
        if not self.headless:
            # A window shows its start tab too: leave the player only this one.
            for info in self._pipe.send("Target.getTargets")["targetInfos"]:
                if info["type"] == "page" and info["targetId"] != target:
                    self._pipe.send("Target.closeTarget", {"targetId": info["targetId"]})
        page.navigate(url)
        return page

    def running(self):
        """False once the browser has ended, say from its own menu."""
        return self._proc.poll() is None

    def log(self):
        """What the browser printed, for a failure message."""
        self._log.seek(0)
        return self._log.read().decode(errors="replace")[-4000:]

    def close(self):
        if self._proc.poll() is None:
            try:
                self._pipe.send("Browser.close", timeout=5)
            except (CdpError, OSError):
                pass
            try:
                self._proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                pass
        if self._proc.poll() is None:
            # Its own session holds its renderers and helpers: end them all.
            try:
                os.killpg(self._proc.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            self._proc.wait()
        for fd in self._fds:
            try:
                os.close(fd)
            except OSError:
                pass
        self._log.close()
        shutil.rmtree(self._profile, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


class BrowserPage:
    """One page in a Chromium of its own, as a context manager: __enter__ starts the browser
    (new_browser) and opens the page (open_page), closing the browser if that fails; __exit__
    closes it."""

    def new_browser(self):
        return Browser()

    def open_page(self):
        raise NotImplementedError

    def __enter__(self):
        self.browser = self.new_browser()
        try:
            self.open_page()
        except BaseException:
            self.browser.close()
            raise
        return self

    def __exit__(self, *exc):
        self.browser.close()
