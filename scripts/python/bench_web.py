#!/usr/bin/env python3
"""Measures the web page in headless Chromium: frames drawn per animation frame, the browser's CPU share, the download size.

    scripts/bench-web BUILD_DIR [SECONDS]     (BUILD_DIR holds index.html, index.js, index.wasm)

The page plays untouched for SECONDS (default 20) after the first piece shows.
Frames drawn are counted from outside the game, as the WebGL clears the page
makes (the game clears once per frame); animation frames by a
requestAnimationFrame loop of the benchmark's own. The CPU share is the
user and system time of every process of the browser (it runs in a session
of its own: browser, renderer, GPU process with its software WebGL) over
the same wall-clock time, as a share of one core. The size is what a server
sends with gzip -9 for every file of the page but the icons: the page, the
game's .js and .wasm, the manifest and the service worker.

Installs nothing: Chromium comes with scripts/setup --dev, the page with the
web preset (cmake --preset web && cmake --build --preset web).
"""

import gzip
import os
import sys
import time

from cli import Parser
from colvpage import board
from colvpage.cdp import Browser
from colvpage.serve import StaticServer
from colvpage.wait import wait_until

# Everything a first visit downloads apart from the icons.
PAGE = ("index.html", "index.js", "index.wasm", "manifest.webmanifest", "sw.js")

COUNTERS = """
(() => {
  const clear = WebGLRenderingContext.prototype.clear;
  window.benchClears = 0;
  WebGLRenderingContext.prototype.clear = function (mask) {
    window.benchClears++;
    return clear.call(this, mask);
  };
  window.benchFrames = 0;
  const tick = () => { window.benchFrames++; requestAnimationFrame(tick); };
  requestAnimationFrame(tick);
})();
"""


def session_cpu_seconds(sid):
    """User and system CPU seconds of the live processes in session `sid`, by
    Chromium's process type (browser, renderer, gpu-process, utility, ...)."""
    ticks = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            with open(f"/proc/{entry}/cmdline", "rb") as f:
                # Chromium rewrites its helpers' command lines into one string.
                args = f.read().decode(errors="replace").replace("\0", " ").split()
        except OSError:
            continue
        # After the name: state, ppid, pgrp, session, ..., utime (12th), stime (13th).
        if int(fields[3]) == sid:
            kind = next((a[len("--type=") :] for a in args if a.startswith("--type=")), "browser")
            ticks[kind] = ticks.get(kind, 0) + int(fields[11]) + int(fields[12])
    return {kind: t / os.sysconf("SC_CLK_TCK") for kind, t in ticks.items()}


def main():
    parser = Parser("bench-web", __doc__)
    parser.add_argument("build", metavar="BUILD_DIR", help="the built page's folder, such as build/web")
    parser.add_argument("seconds", metavar="SECONDS", type=float, nargs="?", default=20.0)
    args = parser.parse_args()
    build, seconds = args.build, args.seconds

    sizes = {n: len(gzip.compress(open(os.path.join(build, n), "rb").read(), 9)) for n in PAGE}

    with StaticServer(build) as srv, Browser() as browser:
        tab = browser.open("about:blank")
        tab.send("Page.addScriptToEvaluateOnNewDocument", {"source": COUNTERS})
        # A screen that shows the picture at the game's own 480 x 272 (the
        # bar under it is 40 high), as the figures before it were taken.
        tab.send(
            "Emulation.setDeviceMetricsOverride", {"width": 480, "height": 312, "deviceScaleFactor": 1, "mobile": True}
        )
        tab.navigate(srv.url + "index.html")
        tab.wait_for("document.getElementById('status').textContent.startsWith('Playing')", what="the game")
        wait_until(lambda: board.piece(board.read_board(tab.screenshot("canvas"))), "the first piece")

        read = "[window.benchClears, window.benchFrames]"
        clears0, frames0 = tab.evaluate(read)
        cpu0, wall0 = session_cpu_seconds(browser.pid), time.monotonic()
        time.sleep(seconds)
        clears1, frames1 = tab.evaluate(read)
        cpu1, wall1 = session_cpu_seconds(browser.pid), time.monotonic()
        if tab.exceptions:
            sys.exit(f"uncaught exceptions on the page: {tab.exceptions}")

    wall = wall1 - wall0
    drawn, shown = clears1 - clears0, frames1 - frames0
    print(f"web frames drawn: {drawn}, animation frames: {shown}, in {wall:.1f} s")
    print(f"web animation frames per second: {shown / wall:.1f}")
    print(f"web frames drawn per animation frame: {drawn / shown:.3f}")
    used = {kind: cpu1[kind] - cpu0.get(kind, 0.0) for kind in cpu1}
    print(f"web browser share of one core: {100.0 * sum(used.values()) / wall:.1f}%")
    for kind, secs in sorted(used.items(), key=lambda kv: -kv[1]):
        print(f"  {kind}: {100.0 * secs / wall:.1f}%")
    for name, size in sizes.items():
        print(f"  {name}: {size}")
    print(f"web gzip size of the page without its icons: {sum(sizes.values())}")


if __name__ == "__main__":
    main()
