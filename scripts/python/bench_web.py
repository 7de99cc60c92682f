#!/usr/bin/env python3
"""Measures the web page in headless Chromium: its weight, its WebGL work a frame, GLUT passes and frames drawn per animation frame, CPU share, first frame on a slow CPU.

    scripts/bench-web BUILD_DIR [SECONDS]     (BUILD_DIR holds index.html, index.js, index.wasm)

- Weight: each file of the page raw and at gzip -9, the way a server sends it;
  the page is index.html, index.js, index.wasm and sw.js (the manifest and
  the icons are fetched only to install the app).
- WebGL work a frame: every WebGL call the page makes is counted (each method
  of the context's prototype wrapped before the page's own scripts run), in
  each animation frame, with the game's clock held, on three boards put into
  the running game: empty (the falling piece alone), 72 blocks (24 pieces'
  worth, no lines) and full (136 blocks). The view is turned half a degree
  and back, a turn an animation frame, so each of those frames has a new
  picture: the most draws, uploads and calls in one of them; then 60
  animation frames with nothing changing, and how many of them called WebGL.
  Draws are drawArrays and drawElements, uploads bufferData and
  bufferSubData.
- GLUT passes and frames drawn per animation frame, and CPU share: the page
  plays untouched for SECONDS (default 20) after the first piece shows, a
  lone piece falling on the empty board. GLUT passes are the game's clock
  reads (render reads it once a pass), frames drawn the animation frames that
  called WebGL, animation frames a requestAnimationFrame loop of the
  benchmark's own. The CPU share is the user and system time of every
  process of the browser (it runs in a session of its own: browser,
  renderer, GPU process with its software WebGL) over the same wall-clock
  time, as a share of one core. The CPU share is taken again, for SECONDS, on
  the full board with the game's clock held (nothing moves).
- First frame on a slow CPU: a fresh browser with its CPU slowed fourfold
  (DevTools' Emulation.setCPUThrottlingRate 4) opens the page; the time from
  the navigation's start to the game's first WebGL draw, median of five.

Installs nothing: Chromium comes with scripts/setup --dev, the page with the
web preset (cmake --preset web && cmake --build --preset web).
"""

import gzip
import os
import statistics
import sys
import time

from cli import Parser
from colvpage import board, webgl
from colvpage.cdp import Browser
from colvpage.serve import StaticServer
from colvpage.wait import wait_until

# What a first visit downloads to play, and what it takes to install.
PAGE = ("index.html", "index.js", "index.wasm", "sw.js")
INSTALL = ("manifest.webmanifest",)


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


def open_page(browser, url, scripts=()):
    tab = browser.open("about:blank")
    for source in (webgl.PROBE, *scripts):
        tab.send("Page.addScriptToEvaluateOnNewDocument", {"source": source})
    # A screen that shows the picture at the game's own 480 x 272 (the bar
    # under it is 40 high), as the figures before it were taken.
    tab.send("Emulation.setDeviceMetricsOverride", {"width": 480, "height": 312, "deviceScaleFactor": 1, "mobile": True})
    tab.navigate(url)
    tab.wait_for("document.getElementById('status').textContent.startsWith('Playing')", what="the game")
    wait_until(lambda: board.piece(board.read_board(tab.screenshot("canvas"))), "the first piece")
    return tab


def cpu_share(browser, tab, seconds):
    """(GLUT passes, frames drawn, animation frames, wall seconds, CPU seconds by process type) over `seconds`."""
    read = "[window.colvWebGL.clock, window.colvWebGL.log.length, window.colvWebGL.frames]"
    passes0, drawn0, frames0 = tab.evaluate(read)
    cpu0, wall0 = session_cpu_seconds(browser.pid), time.monotonic()
    time.sleep(seconds)
    passes1, drawn1, frames1 = tab.evaluate(read)
    cpu1, wall1 = session_cpu_seconds(browser.pid), time.monotonic()
    if tab.exceptions:
        sys.exit(f"uncaught exceptions on the page: {tab.exceptions}")
    used = {kind: cpu1[kind] - cpu0.get(kind, 0.0) for kind in cpu1}
    return passes1 - passes0, drawn1 - drawn0, frames1 - frames0, wall1 - wall0, used


def print_cpu(what, used, wall):
    print(f"web browser share of one core, {what}, %: {100.0 * sum(used.values()) / wall:.0f}")
    for kind, secs in sorted(used.items(), key=lambda kv: -kv[1]):
        print(f"  {kind}: {100.0 * secs / wall:.0f}%")


def first_frame_ms(url):
    """Milliseconds from the navigation's start to the first WebGL draw, the CPU slowed fourfold."""
    with Browser() as browser:
        tab = browser.open("about:blank")
        tab.send("Page.addScriptToEvaluateOnNewDocument", {"source": webgl.PROBE})
        tab.send("Emulation.setCPUThrottlingRate", {"rate": 4})
        tab.navigate(url)
        return tab.wait_for("window.colvWebGL && window.colvWebGL.firstDraw", what="the first draw")


def main():
    parser = Parser("bench-web", __doc__)
    parser.add_argument("build", metavar="BUILD_DIR", help="the built page's folder, such as build/web")
    parser.add_argument("seconds", metavar="SECONDS", type=float, nargs="?", default=20.0)
    args = parser.parse_args()
    build, seconds = args.build, args.seconds

    raw = {n: os.path.getsize(os.path.join(build, n)) for n in PAGE + INSTALL}
    packed = {n: len(gzip.compress(open(os.path.join(build, n), "rb").read(), 9)) for n in PAGE + INSTALL}
    for name in PAGE + INSTALL:
        print(f"  {name}: {raw[name]} bytes raw, {packed[name]} gzip -9")
    print(f"web page raw (index.html, index.js, index.wasm, sw.js), bytes: {sum(raw[n] for n in PAGE)}")
    print(f"web page gzip -9 (index.html, index.js, index.wasm, sw.js), bytes: {sum(packed[n] for n in PAGE)}")

    with StaticServer(build) as srv:
        url = srv.url + "index.html"
        with Browser() as browser:
            tab = open_page(browser, url)
            passes, drawn, shown, wall, used = cpu_share(browser, tab, seconds)
            print(f"web GLUT passes: {passes}, frames drawn: {drawn}, animation frames: {shown}, in {wall:.1f} s")
            print(f"web animation frames per second: {shown / wall:.0f}")
            print(f"web GLUT passes per animation frame: {passes / shown:.3f}")
            print(f"web frames drawn per animation frame: {drawn / shown:.3f}")
            print_cpu("empty board", used, wall)

        with Browser() as browser:
            tab = open_page(browser, url, [webgl.HELD_CLOCK])
            place = webgl.Board(tab)
            for name, rows in (("empty board", webgl.EMPTY), ("72 blocks", webgl.PIECES_24), ("full board", webgl.FULL)):
                place.load(rows)
                work = webgl.per_frame(tab, webgl.turning(20))
                print(
                    f"web WebGL a frame, {name}: draws {work['most_draws']} uploads {work['most_uploads']}"
                    f" calls {work['most_calls']} (at most, in {work['drawn']} of {work['frames']}"
                    " animation frames turning the view)"
                )
                print("  a frame on average: " + ", ".join(f"{k} {v:.1f}" for k, v in work["by_name"].items()))
                idle = webgl.per_frame(tab, frames=60)
                print(
                    f"web animation frames calling WebGL with nothing changing, {name}:"
                    f" {idle['drawn']} of {idle['frames']}"
                )
            _, _, _, wall, used = cpu_share(browser, tab, seconds)
            print_cpu("full board", used, wall)

        firsts = sorted(first_frame_ms(url) for _ in range(5))
        print(f"web first frame, CPU slowed fourfold, ms: {statistics.median(firsts):.0f}"
              f" (runs: {', '.join(f'{t:.0f}' for t in firsts)})")


if __name__ == "__main__":
    main()
