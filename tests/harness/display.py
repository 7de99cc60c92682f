"""The tests' name for colvpage.display (scripts/python/colvpage/display.py), which the player's commands share: one module under both names."""

import sys

from colvpage import display

sys.modules[__name__] = display
