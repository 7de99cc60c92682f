"""The Windows tests' own Wine prefix in the build folder: made fresh once per test run, and its Wine ended after.

    wine_prefix.py make PREFIX    a new prefix (wineboot -i), every earlier one removed
    wine_prefix.py end PREFIX     ends the prefix's wineserver and every Windows process in it
    wine_prefix.py run PREFIX PROGRAM [ARG...]
                                  ends what runs in the prefix, then becomes `wine PROGRAM ARG...`
                                  there (the tests' launcher)

Never the user's ~/.wine: WINEPREFIX is always the given folder. The
environment is the one the tests' launcher gives Wine (ENVIRONMENT below):
no debug channels, no Mono or Gecko installer (mscoree, mshtml), and no
menu entries or file associations written to the user's desktop
(winemenubuilder).
"""

import os
import shutil
import subprocess
import sys
import time

ENVIRONMENT = {
    "WINEDEBUG": "-all",
    "WINEDLLOVERRIDES": "mscoree,mshtml=;winemenubuilder.exe=d",
}


def wine_env(prefix, display=False):
    env = dict(os.environ, WINEPREFIX=prefix, **ENVIRONMENT)
    if not display:
        # wineboot and wineserver open no window; without a display they try none.
        env.pop("DISPLAY", None)
    return env


def make(prefix):
    end(prefix)
    shutil.rmtree(prefix, ignore_errors=True)
    started = time.monotonic()
    env = wine_env(prefix)
    done = subprocess.run(["wineboot", "-i"], env=env, capture_output=True, text=True, timeout=600)
    if done.returncode != 0:
        raise SystemExit(f"wineboot -i failed ({done.returncode}):\n{done.stdout}{done.stderr}")
    # wineboot returns before the prefix's services have written the registry out.
    subprocess.run(["wineserver", "-w"], env=env, check=True, timeout=600)
    if not os.path.isfile(os.path.join(prefix, "system.reg")):
        raise SystemExit(f"wineboot -i left no registry in {prefix}:\n{done.stderr}")
    print(f"Wine prefix {prefix} made in {time.monotonic() - started:.1f} s")


def end(prefix):
    if os.path.isdir(prefix):
        subprocess.run(["wineserver", "-k"], env=wine_env(prefix), capture_output=True, timeout=600)
        subprocess.run(["wineserver", "-w"], env=wine_env(prefix), capture_output=True, timeout=600)


def main():
    command, args = sys.argv[1:2], sys.argv[2:]
    if command == ["run"] and len(args) >= 2:
        # Each program starts on a Wine of its own, as on a machine just
        # started: Wine's desktop process (explorer) takes the display of the
        # program that starts it and ends with that display, so one left from
        # the case before, whose virtual display is gone or going, must not
        # serve this one. The cases run one at a time, so nothing else uses
        # the prefix now.
        end(os.path.abspath(args[0]))
        # The process becomes Wine, so whoever started it sees Wine's exit
        # status (the program's) and can stop it with a signal.
        os.execvpe("wine", ["wine", *args[1:]], wine_env(os.path.abspath(args[0]), display=True))
    if command not in (["make"], ["end"]) or len(args) != 1:
        print(__doc__)
        return 0 if command in (["-h"], ["--help"]) else 2
    (make if command == ["make"] else end)(os.path.abspath(args[0]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
