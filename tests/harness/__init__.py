"""The tests' own Python support, one module per concern; found through PYTHONPATH, which CTest sets on every test to tests and scripts/python.

    emulator  console programs booted in the console's emulator
    likeness  another build's picture against the desktop program's of the same board
    browsers  the one page driver of the web tests: Chromium, Firefox or WebKit
    main      the one command line of the test scripts

What the tests share with the player's commands (serving pages, driving
Chromium, a virtual display, reading the board, waiting) is scripts/python's
colvpage, which the tests import by that name: colvpage.serve, colvpage.cdp,
colvpage.display, colvpage.board, colvpage.picture, colvpage.wait.
"""
