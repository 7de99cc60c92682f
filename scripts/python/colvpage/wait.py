"""Waits for a condition up to a deadline, so a slow or loaded machine only makes a test slower, never wrong.

DEADLINE (seconds, env COLV_E2E_DEADLINE, 90 unless set) bounds every wait
that names no timeout of its own.
"""

import os
import time

DEADLINE = float(os.environ.get("COLV_E2E_DEADLINE", "90"))


class WaitTimeout(AssertionError):
    """A condition did not come true before the deadline."""


def wait_until(condition, what, timeout=None, interval=0.05):
    """Polls condition() until it returns something true, and returns that.

    `what` names the condition for the failure message; the last value seen
    (or the last exception raised by condition) is added to it.
    """
    end = time.monotonic() + (DEADLINE if timeout is None else timeout)
    last = None
    while True:
        try:
            value = condition()
            if value:
                return value
            last = value
        except WaitTimeout:
            raise
        except Exception as e:  # pylint: disable=broad-except
            last = e
        if time.monotonic() > end:
            raise WaitTimeout(f"timed out waiting for {what}; last seen: {last!r}")
        time.sleep(interval)
        interval = min(interval * 1.5, 0.5)
