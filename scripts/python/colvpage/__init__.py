"""Serving the game's pages on 127.0.0.1 and driving Chromium over them: the player's commands (scripts/play --web, scripts/console-page) and the tests share these.

    serve     the static file server on 127.0.0.1 (python3 -m colvpage.serve serves a folder)
    cdp       Chromium over the DevTools protocol, every request for another host refused
    wait      waits with a deadline (COLV_E2E_DEADLINE) and WaitTimeout
    picture   the picture type every pixel check reads, and the PNG decoder
    console   the console emulator's page: what it loads, the core's crash signatures, a page in a browser

Standard library only. The scripts find it beside them in scripts/python; the
tests through tests/harness, which names these modules as its own.
"""
