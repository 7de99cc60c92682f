"""The tests' Python support, one module per concern; found through PYTHONPATH=tests, which CTest sets on every test.

    wait      waits with a deadline (COLV_E2E_DEADLINE) and WaitTimeout
    picture   the picture type every pixel check reads, and the PNG decoder
    display   a virtual display (Xvfb) of a test's own, keys through the X server
    cdp       headless Chromium over the DevTools protocol
    serve     the static file server on 127.0.0.1
    emulator  console programs booted in the console's emulator
    board     where the game draws each cell, and the board read back from a picture
    main      the one command line of the test scripts
"""
