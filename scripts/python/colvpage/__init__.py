"""What the player's commands share with the tests: serving the game's pages on 127.0.0.1, driving Chromium, a virtual display, reading the board from a picture.

The player's commands are scripts/play (--web, --console, and with no display
a few moves played on a virtual display and saved by scripts/screenshot) and
scripts/console-page.

    serve     the static file server on 127.0.0.1 (python3 -m colvpage.serve serves a folder)
    cdp       Chromium over the DevTools protocol, every request for another host refused
    wait      waits with a deadline (COLV_E2E_DEADLINE) and WaitTimeout
    picture   the picture type every pixel check reads, and the PNG decoder
    display   a virtual display (Xvfb) of one's own, keys through the X server
    board     where the game draws each cell, and the board read back from a picture
    console   the console emulator's page: what it loads, the core's crash signatures, a page in a browser
    webgl     the web page's WebGL calls counted, its first draw timed, a board put into the running game

Standard library only. The scripts find it beside them in scripts/python; the
tests import it by the same names, through the PYTHONPATH CTest sets.
"""
