#!/usr/bin/env python3
"""Serves the package EBOOT.PBP in the console's emulator on 127.0.0.1 and prints the address and the pad's keys.

    scripts/console-page [--program build/handheld-psp/EBOOT.PBP] [--port N] [--window]

Runs until Ctrl-C. The page and its scripts (platform/psp/console/play), the
pinned emulator (platform/psp/console/emulator/node_modules, from scripts/setup
--dev) and its core unpacked by the handheld-psp build are all served from
this machine, with the cross-origin isolation the core's threads need; the
page itself keeps the frontend from asking any other host. Installs nothing
and builds nothing: scripts/play --console does both first.

With --window it also opens the page in a Chromium window on this display
and boots it again should the core crash all the same (the page mends the
core's boot itself, so any browser on this machine can open the address too;
see docs/reliability.md). The game over lines are printed here. Ctrl-C ends the script and closes the
window; so does Chromium's own end (its menu's Exit).
"""

import os
import re
import signal
import sys
import time

from cli import Parser, root
from colvpage.console import ATTEMPTS, PLAY, EmulatorCrash, ServedPage, check_installed, emulator_files
from colvpage.serve import StaticServer

ROOT = root()

# The frontend's keyboard, as the emulator's pad takes it.
KEYS = [
    ("left / right", "left / right arrow", "move the piece one column"),
    ("down", "down arrow", "drop the piece one row"),
    ("cross", "x", "cycle the colours downward"),
    ("square", "s", "cycle the colours upward"),
    ("left / right trigger", "q / e", "turn the view about the horizontal axis"),
    ("circle / triangle", "z / a", "turn the view about the vertical axis"),
    ("up, start, select", "up arrow, Enter, v", "nothing"),
]


def main():
    parser = Parser("console-page", __doc__)
    parser.add_argument("--program", default=os.path.join(ROOT, "build", "handheld-psp", "EBOOT.PBP"),
                        help="the package to play (default: %(default)s)")
    parser.add_argument("--core", default=os.path.join(ROOT, "build", "handheld-psp", "console-emulator", "core"),
                        help="the emulator's core as the handheld-psp build unpacks it (default: %(default)s)")
    parser.add_argument("--port", type=int, default=0, help="the port to serve on (default: a free one)")
    parser.add_argument("--window", action="store_true", help="open the page in a Chromium window here")
    args = parser.parse_args()
    # Stopped from outside, end as on Ctrl-C, so the browser goes with it.
    signal.signal(signal.SIGTERM, signal.default_int_handler)
    program = os.path.realpath(args.program)
    try:
        check_installed(program, args.core)
    except FileNotFoundError as missing:
        sys.exit(str(missing))

    with StaticServer(PLAY, isolated=True, extra=emulator_files(program, args.core), port=args.port) as server:
        url = server.url + "index.html?program=" + os.path.basename(program)
        print(f"Colvane 3D on the console's emulator: open {url}", flush=True)
        print("(in Chromium or another browser on this machine; Ctrl-C here stops the server)\n")
        width = max(len(pad) for pad, _, _ in KEYS)
        print(f"  {'console pad':<{width}}  {'key':<19} in the game")
        for pad, key, action in KEYS:
            print(f"  {pad:<{width}}  {key:<19} {action}")
        try:
            if args.window:
                play_in_window(url, program, args.core)
            else:
                print("\nThe game over lines go to the emulator's log: the browser's console.")
                print("If the picture stays black, reload the page: the emulator fails while it boots",
                      "in most plain browsers; scripts/console-page --window gets it through.", flush=True)
                while True:
                    time.sleep(3600)
        except KeyboardInterrupt:
            pass


def play_in_window(url, program, core):
    """Boots the page in a Chromium window, boots again if the emulator itself crashes, and stays until Chromium ends
    (or Ctrl-C, which ends it)."""
    game_line = re.compile(r"(game over|your score: \d+)")
    for attempt in range(1, ATTEMPTS + 1):
        print("\nStarting the emulator in a Chromium window...", flush=True)
        emu = ServedPage(url, program, core, headless=False)
        try:
            with emu:
                emu.boot()
                print("Playing: click the picture once, then use the keys above.",
                      "Ctrl-C here stops the game and closes the window.", flush=True)
                seen = 0
                while emu.browser.running():
                    # Only this window's log has the game's output: say it here.
                    log = emu.log()
                    for entry in log[seen:]:
                        found = game_line.search(entry)
                        if found:
                            print(found.group(1), flush=True)
                    seen = len(log)
                    crashed = emu.crash()
                    if crashed:
                        raise EmulatorCrash(crashed)
                    time.sleep(0.2)
                return
        except EmulatorCrash as crash:
            print(f"The emulator failed ({crash}); starting it again.", flush=True)
        except Exception:
            browser = getattr(emu, "browser", None)
            if browser is not None and not browser.running():
                return  # Chromium was ended while the emulator was starting
            raise
    sys.exit(f"The emulator failed {ATTEMPTS} times; see docs/reliability.md.")


if __name__ == "__main__":
    main()
