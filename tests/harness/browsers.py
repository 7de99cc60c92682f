"""One page-driver interface for the web tests, whatever the engine: Chromium, Firefox or WebKit.

    with open_tab("firefox", server, viewport=(480, 312)) as tab:
        tab.navigate(server.url + "index.html")
        tab.wait_for("document.readyState == 'complete'", what="the page")
        tab.key("ArrowLeft")
        pic = tab.screenshot(tab.box("canvas"))   # a Picture of that box, at the pixel ratio
        assert tab.errors() == [] and tab.blocked() == []

Chromium runs headless over its DevTools pipe (colvpage.cdp). Firefox runs on
a virtual display of its own (headless Firefox has no WebGL here), driven
through its own WebDriver BiDi with python3-websockets; WebKit is
WebKitGTK's MiniBrowser on a virtual display of its own, driven by
WebKitWebDriver with python3-selenium. Each has a fresh profile. Firefox and
WebKit take the test's loopback server as their proxy, which serves only
127.0.0.1 and refuses and lists every other address (colvpage.serve); Firefox
has its own background connections turned off, so none is asked for.

Where an engine's driver cannot do something (touch in WebKitWebDriver, the
pixel ratio of a window), the method raises unittest.SkipTest with the
driver's reason, so the one case that needs it is skipped in that engine.
"""

import asyncio
import base64
import contextlib
import json
import os
import re
import shutil
import subprocess
import tempfile
import threading
import unittest

from colvpage.cdp import Browser as Chromium
from colvpage.display import VirtualDisplay, end_process
from colvpage.picture import decode_png
from colvpage.wait import DEADLINE, wait_until

ENGINES = ("chromium", "firefox", "webkit")
# Engines whose driver cannot touch, and why: their touch cases are skipped.
NO_TOUCH = {
    "webkit": "WebKitWebDriver has no touch input: its touch pointer actions reach the page as the mouse's, "
    "and WebKitGTK has no touch events",
}
# Engines whose driver's touches never pan the page, and why.
NO_TOUCH_SCROLL = {
    "firefox": "Firefox's WebDriver touch actions go to the page's touch events, past the browser's own panning: "
    "no driven touch scrolls any page",
}
FIREFOX = os.environ.get("COLV_FIREFOX", "/usr/bin/firefox-esr")
MINIBROWSER = os.environ.get("COLV_MINIBROWSER", "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser")
WEBKITDRIVER = os.environ.get("COLV_WEBKITDRIVER", "/usr/bin/WebKitWebDriver")

# Put first in every page served: page errors and console lines, for an
# engine whose driver reports neither (WebKitWebDriver).
RECORD_PAGE = """
(() => {
  window.colvErrors = [];
  window.colvConsole = [];
  addEventListener('error', e => colvErrors.push(String(e.message)));
  addEventListener('unhandledrejection', e => colvErrors.push('unhandled rejection: ' + e.reason));
  for (const level of ['log', 'info', 'warn', 'error']) {
    const was = console[level];
    console[level] = function (...args) { colvConsole.push(args.join(' ')); return was.apply(this, args); };
  }
})();
"""


# What Chromium's setScrollbarsHidden does for a phone: the overlay
# scrollbar, drawn over the picture's right edge for a while after each
# layout, is not drawn; the pictures read are the game's pixels.
HIDE_SCROLLBARS = """
(() => {
  const style = document.createElement('style');
  style.textContent = 'html { scrollbar-width: none; } ::-webkit-scrollbar { display: none; }';
  document.documentElement.appendChild(style);
})();
"""


class DriverError(RuntimeError):
    """The engine's driver answered with an error."""


# Key names as the tests write them -> the WebDriver key value.
_WEBDRIVER_KEYS = {
    "ArrowLeft": "\ue012", "ArrowUp": "\ue013", "ArrowRight": "\ue014", "ArrowDown": "\ue015",
    "Escape": "\ue00c", "Shift": "\ue008", " ": " ",
}


def _key_actions(name, repeat=1, shift=None):
    """W3C key actions for `name` pressed and released `repeat` times; a capital letter with Shift held,
    unless shift=False (the capital typed with Caps Lock on)."""
    value = _WEBDRIVER_KEYS.get(name, name)
    if len(value) != 1:
        raise ValueError(f"unknown key {name!r}")
    shift = name.isalpha() and name.isupper() if shift is None else shift
    press = [{"type": "keyDown", "value": value}, {"type": "keyUp", "value": value}]
    if shift:
        press = [{"type": "keyDown", "value": "\ue008"}, *press, {"type": "keyUp", "value": "\ue008"}]
    return [{"type": "key", "id": "keyboard", "actions": press * repeat}]


def _pointer_actions(kind, steps):
    return [{"type": "pointer", "id": kind, "parameters": {"pointerType": kind}, "actions": steps}]


def _press(x, y, count=1):
    """A pointer's steps for `count` presses and releases at one point of the viewport."""
    move = {"type": "pointerMove", "x": round(x), "y": round(y), "origin": "viewport"}
    return [move] + [{"type": t, "button": 0} for _ in range(count) for t in ("pointerDown", "pointerUp")]


def _promise(expression):
    """A script whose promise settles with {v: the expression's value} or {e: its error}, as JSON."""
    return (
        "Promise.resolve().then(() => (%s)).then(v => JSON.stringify({v: v === undefined ? null : v}),"
        " e => JSON.stringify({e: String(e && e.stack || e)}))" % expression
    )


def _settled(expression, answer):
    got = json.loads(answer)
    if "e" in got:
        raise DriverError(f"evaluating {expression!r}: {got['e']}")
    return got["v"]


class Tab:
    """One page in one browser. Every engine's tab has these; `engine` names it."""

    engine = None
    # Scripts the page must start with for this engine's tab to work.
    first_scripts = ()

    def __init__(self, server, viewport, touch):
        self.server = server
        try:
            self._start(viewport, touch)
        except BaseException:
            self.close()
            raise

    def _start(self, viewport, touch):
        """Starts the browser on a blank page with the viewport (width, height, pixel ratio, overlay scrollbars)."""
        raise NotImplementedError

    def close(self):
        """Ends the browser and all it started; also after a start that failed part way."""
        raise NotImplementedError

    def box(self, selector):
        """An element's box in the viewport, in CSS pixels: left, top, width, height."""
        return self.evaluate(
            "(() => { const r = document.querySelector(%s).getBoundingClientRect();"
            " return [r.left, r.top, r.width, r.height]; })()" % json.dumps(selector)
        )

    def centre(self, selector):
        left, top, width, height = self.box(selector)
        return left + width / 2, top + height / 2

    def wait_for(self, expression, timeout=None, what=None):
        """Polls a JavaScript expression until it is truthy, and returns its value."""
        return wait_until(lambda: self.evaluate(expression), what or expression, timeout)

    def blocked(self):
        """Every address of another host the page or the browser asked for, each failed."""
        return list(self.server.blocked)

    # What each engine does its own way.
    def navigate(self, url):
        raise NotImplementedError

    def reload(self):
        self.evaluate("(location.reload(), true)")

    def evaluate(self, expression):
        """The value of a JavaScript expression, a promise's awaited, as JSON brings it."""
        raise NotImplementedError

    def key(self, name, repeat=1):
        """A key pressed and released, `repeat` times: "ArrowLeft", "Escape", " ", a letter (a capital with Shift)."""
        raise NotImplementedError

    def caps_key(self, letter):
        """A capital letter typed with Caps Lock on: no Shift held."""
        raise NotImplementedError

    def screenshot(self, box, scale=1):
        """The pixels shown in a box of the viewport (CSS pixels), at the screen's pixel ratio; Chromium
        scales them by `scale` as well, the others ignore it."""
        raise NotImplementedError

    def double_click(self, x, y):
        raise NotImplementedError

    def tap(self, x, y, count=1):
        """`count` taps of one finger, each press and release reaching the page back to back."""
        raise NotImplementedError

    def touch_down(self, x, y):
        raise NotImplementedError

    def touch_move(self, x, y):
        raise NotImplementedError

    def touch_up(self):
        raise NotImplementedError

    def offline(self):
        """Takes the network away, beyond the stopped server."""

    def errors(self):
        """The page's uncaught errors."""
        raise NotImplementedError

    def console(self):
        """The console's messages, each its arguments joined by spaces."""
        raise NotImplementedError


class ChromiumTab(Tab):
    engine = "chromium"

    browser = None

    def _start(self, viewport, touch):
        self.browser = Chromium(width=800, height=600)
        self.cdp = self.browser.open("about:blank")
        self.ratio = viewport[2]
        self.resize(*viewport)
        if touch:
            self.cdp.send("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})

    def close(self):
        if self.browser:
            self.browser.close()

    def resize(self, width, height, ratio=1, overlay_scrollbars=None):
        """The viewport in CSS pixels at a pixel ratio; a phone's scrollbars take no room."""
        mobile = ratio > 1 if overlay_scrollbars is None else overlay_scrollbars
        self.ratio = ratio
        self.cdp.send(
            "Emulation.setDeviceMetricsOverride",
            {"width": width, "height": height, "deviceScaleFactor": ratio, "mobile": mobile},
        )
        # A phone's scrollbar is drawn over the page, its thumb over the
        # picture's right edge for a moment after each layout: the pictures
        # read are the game's pixels, not the browser's.
        self.cdp.send("Emulation.setScrollbarsHidden", {"hidden": mobile})

    def navigate(self, url):
        self.cdp.navigate(url)

    def reload(self):
        self.cdp.send("Page.reload")

    def evaluate(self, expression):
        return self.cdp.evaluate(expression)

    def key(self, name, repeat=1):
        self.cdp.key(name, repeat)

    def caps_key(self, letter):
        fields = {"key": letter, "code": "Key" + letter, "windowsVirtualKeyCode": ord(letter)}
        self.cdp.send_together([
            ("Input.dispatchKeyEvent", {"type": "keyDown", "text": letter, **fields}),
            ("Input.dispatchKeyEvent", {"type": "keyUp", **fields}),
        ])

    def screenshot(self, box, scale=1):
        left, top, width, height = box
        # The clip is in the document's coordinates, the box in the viewport's.
        x, y = self.evaluate("[scrollX, scrollY]")
        clip = {"x": left + x, "y": top + y, "width": width, "height": height, "scale": scale}
        data = self.cdp.send("Page.captureScreenshot", {"format": "png", "clip": clip})["data"]
        return decode_png(base64.b64decode(data))

    def double_click(self, x, y):
        # The page takes two releases within 400 ms for one, so all four events
        # reach the browser back to back (sent one round trip at a time, on a
        # machine at a load of 15 they once came too far apart, and the page
        # rightly saw two single clicks).
        self.cdp.send_together([
            ("Input.dispatchMouseEvent",
             {"type": kind, "x": x, "y": y, "button": "left", "clickCount": count})
            for count in (1, 2) for kind in ("mousePressed", "mouseReleased")
        ])

    def tap(self, x, y, count=1):
        press = ("Input.dispatchTouchEvent", {"type": "touchStart", "touchPoints": [{"x": x, "y": y}]})
        release = ("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})
        self.cdp.send_together([press, release] * count)

    def touch_down(self, x, y):
        self.touch_move(x, y, "touchStart")

    def touch_move(self, x, y, kind="touchMove"):
        self.cdp.send("Input.dispatchTouchEvent", {"type": kind, "touchPoints": [{"x": x, "y": y}]})

    def touch_up(self):
        self.cdp.send("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})

    def offline(self):
        self.cdp.send("Network.enable")
        self.cdp.send(
            "Network.emulateNetworkConditions",
            {"offline": True, "latency": 0, "downloadThroughput": -1, "uploadThroughput": -1},
        )

    def errors(self):
        return list(self.cdp.exceptions)

    def console(self):
        return list(self.cdp.console)

    def blocked(self):
        return self.browser.blocked + super().blocked()


# Firefox's own connections to the outside, turned off: with the proxy below
# each would otherwise be refused and listed as a request off the machine.
_FIREFOX_PREFS = {
    "app.normandy.enabled": False,
    "app.shield.optoutstudies.enabled": False,
    "app.update.disabledForTesting": True,
    "browser.aboutwelcome.enabled": False,
    "browser.newtabpage.enabled": False,
    "browser.region.network.url": "",
    "browser.region.update.enabled": False,
    "browser.safebrowsing.blockedURIs.enabled": False,
    "browser.safebrowsing.downloads.enabled": False,
    "browser.safebrowsing.malware.enabled": False,
    "browser.safebrowsing.phishing.enabled": False,
    "browser.safebrowsing.provider.mozilla.updateURL": "",
    "browser.shell.checkDefaultBrowser": False,
    "browser.startup.homepage_override.mstone": "ignore",
    "browser.startup.page": 0,
    "browser.topsites.contile.enabled": False,
    "datareporting.healthreport.uploadEnabled": False,
    # No spare content process started ahead: a test opens one page.
    "dom.ipc.processPrelaunch.enabled": False,
    "datareporting.policy.dataSubmissionEnabled": False,
    "extensions.blocklist.enabled": False,
    "extensions.getAddons.cache.enabled": False,
    "extensions.update.enabled": False,
    "geo.provider.network.url": "",
    "media.gmp-gmpopenh264.autoupdate": False,
    "media.gmp-gmpopenh264.enabled": False,
    "media.gmp-manager.updateEnabled": False,
    "media.gmp-manager.url": "",
    "media.gmp-widevinecdm.autoupdate": False,
    "media.gmp-widevinecdm.enabled": False,
    "messaging-system.rsexperimentloader.enabled": False,
    "network.captive-portal-service.enabled": False,
    "network.connectivity-service.enabled": False,
    "network.dns.disablePrefetch": True,
    "network.http.speculative-parallel-limit": 0,
    "network.predictor.enabled": False,
    "network.prefetch-next": False,
    "network.trr.mode": 5,
    "security.OCSP.enabled": 0,
    "security.remote_settings.crlite_filters.enabled": False,
    # The address the remote agent itself gives it: nothing is fetched.
    "services.settings.server": "data:,#remote-settings-dummy/v1",
    "toolkit.telemetry.enabled": False,
    "toolkit.telemetry.server": "",
    # Full screen at once, with no warning sliding in over the picture.
    "full-screen-api.transition-duration.enter": "0 0",
    "full-screen-api.transition-duration.leave": "0 0",
    "full-screen-api.warning.timeout": 0,
}


class _Bidi:
    """A WebDriver BiDi connection: commands and their answers, events to handlers (on the connection's own thread)."""

    def __init__(self, url):
        import websockets.client  # pylint: disable=import-outside-toplevel

        self._loop = asyncio.new_event_loop()
        self._thread = threading.Thread(target=self._loop.run_forever, daemon=True)
        self._thread.start()
        self._next = 0
        self._waiting = {}
        self._handlers = {}
        async def connect():
            return await websockets.client.connect(url, max_size=None, ping_interval=None)

        self._ws = self._run(connect())
        asyncio.run_coroutine_threadsafe(self._read(), self._loop)

    def _run(self, coroutine, timeout=None):
        return asyncio.run_coroutine_threadsafe(coroutine, self._loop).result(DEADLINE if timeout is None else timeout)

    async def _read(self):
        try:
            async for raw in self._ws:
                msg = json.loads(raw)
                if "id" in msg:
                    waiting = self._waiting.pop(msg["id"], None)
                    if waiting and not waiting.done():
                        waiting.set_result(msg)
                else:
                    for handler in self._handlers.get(msg.get("method"), ()):
                        handler(msg["params"])
        finally:
            for waiting in self._waiting.values():
                if not waiting.done():
                    waiting.set_exception(DriverError("the browser is gone"))

    def on(self, method, handler):
        self._handlers.setdefault(method, []).append(handler)

    def send(self, method, params, timeout=None):
        async def call():
            self._next += 1
            answer = self._waiting[self._next] = self._loop.create_future()
            await self._ws.send(json.dumps({"id": self._next, "method": method, "params": params}))
            return await answer

        msg = self._run(call(), timeout)
        if msg.get("type") == "error":
            raise DriverError(f"{method}: {msg.get('error')}: {msg.get('message')}")
        return msg["result"]

    def close(self):
        with contextlib.suppress(Exception):
            self._run(self._ws.close(), 5)
        self._loop.call_soon_threadsafe(self._loop.stop)
        self._thread.join(5)
        if not self._thread.is_alive():
            self._loop.close()


class FirefoxTab(Tab):
    engine = "firefox"

    display = process = bidi = _profile = None

    def _start(self, viewport, touch):
        self._errors, self._console = [], []
        self._profile = tempfile.mkdtemp(prefix="colv-firefox-")
        prefs = dict(_FIREFOX_PREFS)
        # Every host but 127.0.0.1 (which Firefox never sends to a proxy) goes
        # to the test's server, which refuses it and lists it.
        prefs.update({
            "network.proxy.type": 1,
            "network.proxy.share_proxy_settings": True,
            **{f"network.proxy.{kind}": "127.0.0.1" for kind in ("http", "ssl")},
            **{f"network.proxy.{kind}_port": self.server.port for kind in ("http", "ssl")},
        })
        with open(os.path.join(self._profile, "user.js"), "w") as f:
            for name, value in prefs.items():
                f.write(f"user_pref({json.dumps(name)}, {json.dumps(value)});\n")
        self.display = VirtualDisplay(1280, 1024).__enter__()
        self._log = tempfile.TemporaryFile()
        self.process = subprocess.Popen(
            [FIREFOX, "--remote-debugging-port=0", "--profile", self._profile, "--no-remote", "--new-instance",
             "about:blank"],
            # A release build takes the remote settings' address from its
            # preference only with this set.
            env=self.display.env({"MOZ_REMOTE_SETTINGS_DEVTOOLS": "1"}), stdin=subprocess.DEVNULL, stdout=self._log, stderr=self._log,
            start_new_session=True,
        )

        def listening():
            self._log.seek(0)
            found = re.search(rb"WebDriver BiDi listening on (ws://\S+)", self._log.read())
            if self.process.poll() is not None:
                raise DriverError(f"Firefox ended with {self.process.returncode}: {self.log()}")
            return found and found.group(1).decode()

        self.bidi = _Bidi(wait_until(listening, "Firefox's WebDriver BiDi address") + "/session")
        self.bidi.send("session.new", {"capabilities": {}})
        self.context = self.bidi.send("browsingContext.getTree", {})["contexts"][0]["context"]
        self.bidi.on("log.entryAdded", self._on_log)
        self.bidi.send("session.subscribe", {"events": ["log.entryAdded"]})
        self.resize(*viewport)
        # A player's window has the focus, and Firefox lets only a page with
        # the focus go full screen. With no window manager on the virtual
        # display no window gets it, as a player's would, until it is clicked:
        # clicked here, on the blank page before the game's.
        window = wait_until(lambda: self.display.run(
            "xdotool", "search", "--sync", "--onlyvisible", "--pid", str(self.process.pid), "--name", "."
        ).split(), "Firefox's window")[0]
        self.display.run("xdotool", "mousemove", "--window", window, "300", "300", "click", "1")
        self.wait_for("document.hasFocus()", what="the focus on the blank page")

    def _on_log(self, entry):
        if entry.get("type") == "console":
            self._console.append(" ".join(str(a.get("value", "")) for a in entry.get("args", ())))
        elif entry.get("level") == "error":
            self._errors.append(entry.get("text", ""))

    def log(self):
        self._log.seek(0)
        return self._log.read().decode(errors="replace")[-4000:]

    def close(self):
        if self.bidi:
            with contextlib.suppress(Exception):
                self.bidi.send("session.end", {}, timeout=5)
            self.bidi.close()
        if self.process:
            end_process(self.process, group=True)
            self._log.close()
        if self.display:
            self.display.__exit__(None, None, None)
        if self._profile:
            shutil.rmtree(self._profile, ignore_errors=True)

    def resize(self, width, height, ratio=1, overlay_scrollbars=None):
        self.bidi.send(
            "browsingContext.setViewport",
            {"context": self.context, "viewport": {"width": width, "height": height}, "devicePixelRatio": ratio},
        )

    def navigate(self, url):
        self.bidi.send("browsingContext.navigate", {"context": self.context, "url": url, "wait": "none"})

    def reload(self):
        self.bidi.send("browsingContext.reload", {"context": self.context, "wait": "none"})

    def evaluate(self, expression):
        answer = self.bidi.send(
            "script.evaluate",
            {"expression": _promise(expression), "target": {"context": self.context}, "awaitPromise": True,
             "userActivation": True},
        )
        if answer.get("type") == "exception":
            raise DriverError(f"evaluating {expression!r}: {answer['exceptionDetails'].get('text')}")
        return _settled(expression, answer["result"]["value"])

    def _act(self, actions):
        self.bidi.send("input.performActions", {"context": self.context, "actions": actions})

    def key(self, name, repeat=1):
        self._act(_key_actions(name, repeat))

    def caps_key(self, letter):
        self._act(_key_actions(letter, shift=False))

    def screenshot(self, box, scale=1):
        left, top, width, height = box
        clip = {"type": "box", "x": left, "y": top, "width": width, "height": height}
        data = self.bidi.send("browsingContext.captureScreenshot", {"context": self.context, "clip": clip})["data"]
        return decode_png(base64.b64decode(data))

    def double_click(self, x, y):
        self._act(_pointer_actions("mouse", _press(x, y, 2)))

    def tap(self, x, y, count=1):
        self._act(_pointer_actions("touch", _press(x, y, count)))

    def touch_down(self, x, y):
        self._act(_pointer_actions("touch", _press(x, y)[:2]))

    def touch_move(self, x, y):
        self._act(_pointer_actions("touch", [{"type": "pointerMove", "x": round(x), "y": round(y), "origin": "viewport"}]))

    def touch_up(self):
        self._act(_pointer_actions("touch", [{"type": "pointerUp", "button": 0}]))

    def errors(self):
        return list(self._errors)

    def console(self):
        return list(self._console)


class WebKitTab(Tab):
    engine = "webkit"
    first_scripts = (RECORD_PAGE, HIDE_SCROLLBARS)

    display = service = driver = None

    def _start(self, viewport, touch):
        # pylint: disable=import-outside-toplevel
        from selenium import webdriver
        from selenium.webdriver.webkitgtk.options import Options
        from selenium.webdriver.remote.remote_connection import RemoteConnection
        from selenium.webdriver.webkitgtk.service import Service

        self.display = VirtualDisplay(1280, 1024).__enter__()
        options = Options()
        options.binary_location = MINIBROWSER
        options.add_argument("--automation")
        # Every host but 127.0.0.1 goes to the test's server, which refuses it
        # and lists it. MiniBrowser's own setting and not the driver's proxy
        # capability, which sends HTTPS to the proxy over TLS: the server could
        # not tell whose it is.
        options.add_argument(f"--proxy=http://127.0.0.1:{self.server.port}")
        options.add_argument("--ignore-host=127.0.0.1")
        self._log = tempfile.NamedTemporaryFile(prefix="colv-webkitdriver-")
        self.service = Service(WEBKITDRIVER, log_path=self._log.name, env=self.display.env())
        self.service.start()
        # Each of the driver's answers within the deadline, or a failure that says which.
        RemoteConnection.set_timeout(DEADLINE)
        self.driver = webdriver.Remote(self.service.service_url, options=options)
        self.driver.set_script_timeout(DEADLINE)
        self.resize(*viewport)

    def close(self):
        if self.driver:
            with contextlib.suppress(Exception):
                self.driver.quit()
        if self.service:
            with contextlib.suppress(Exception):
                self.service.stop()
        if self.display:
            self.display.__exit__(None, None, None)

    def resize(self, width, height, ratio=1, overlay_scrollbars=None):
        if ratio != 1:
            raise unittest.SkipTest("WebKitWebDriver sets no pixel ratio")
        # The window is the viewport and the browser's own bar above it.
        size = self.driver.get_window_size()
        inner = self.driver.execute_script("return [innerWidth, innerHeight]")
        self.driver.set_window_size(width + size["width"] - inner[0], height + size["height"] - inner[1])
        wait_until(lambda: self.driver.execute_script("return [innerWidth, innerHeight]") == [width, height],
                   f"a {width} x {height} viewport")

    def navigate(self, url):
        # The driver waits for the load; the tests wait for what they look for.
        self.driver.get(url)

    def evaluate(self, expression):
        script = "const done = arguments[arguments.length - 1]; %s.then(done);" % _promise(expression)
        return _settled(expression, self.driver.execute_async_script(script))

    def _act(self, actions):
        from selenium.webdriver.remote.command import Command  # pylint: disable=import-outside-toplevel

        self.driver.execute(Command.W3C_ACTIONS, {"actions": actions})
        self.driver.execute(Command.W3C_CLEAR_ACTIONS)

    def key(self, name, repeat=1):
        self._act(_key_actions(name, repeat))

    def caps_key(self, letter):
        self._act(_key_actions(letter, shift=False))

    def screenshot(self, box, scale=1):
        # The whole viewport, cut to the box.
        whole = decode_png(self.driver.get_screenshot_as_png())
        return whole.crop(*(round(v) for v in box))

    def double_click(self, x, y):
        self._act(_pointer_actions("mouse", _press(x, y, 2)))

    def _no_touch(self, *args):
        raise unittest.SkipTest(NO_TOUCH[self.engine])

    tap = touch_down = touch_move = touch_up = _no_touch

    def errors(self):
        return self.evaluate("window.colvErrors")

    def console(self):
        return self.evaluate("window.colvConsole")


_TABS = {"chromium": ChromiumTab, "firefox": FirefoxTab, "webkit": WebKitTab}


@contextlib.contextmanager
def open_tab(engine, server, viewport=(800, 600, 1), touch=False):
    """A tab in a browser of its own, closed with everything it started; `server` is its proxy where the
    engine takes one."""
    tab = _TABS[engine](server, viewport, touch)
    try:
        yield tab
    finally:
        tab.close()
