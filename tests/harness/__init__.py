"""The tests' Python support, one module per concern; found through PYTHONPATH=tests, which CTest sets on every test.

    wait      waits with a deadline (COLV_E2E_DEADLINE) and WaitTimeout *
    picture   the picture type every pixel check reads, and the PNG decoder *
    display   a virtual display (Xvfb) of a test's own, keys through the X server *
    cdp       headless Chromium over the DevTools protocol *
    serve     the static file server on 127.0.0.1 *
    emulator  console programs booted in the console's emulator
    board     where the game draws each cell, and the board read back from a picture *
    likeness  another build's picture against the desktop program's of the same board
    main      the one command line of the test scripts

* The player's commands serve their pages, drive Chromium, play on a virtual
display and read the board with the same modules, and the product never loads from tests/: those live in
scripts/python/colvpage, and the names here are those very modules.
"""

import os
import sys

# Found here rather than through PYTHONPATH, so every way a test or script
# reaches harness (CTest, scripts/soak, a test run by hand) finds them too.
_SCRIPTS_PYTHON = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))), "scripts", "python")
if _SCRIPTS_PYTHON not in sys.path:
    sys.path.append(_SCRIPTS_PYTHON)
