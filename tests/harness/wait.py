"""The tests' name for colvpage.wait (scripts/python/colvpage/wait.py), which the player's commands share: one module under both names."""

import sys

from colvpage import wait

sys.modules[__name__] = wait
