"""The tests' name for colvpage.board (scripts/python/colvpage/board.py), which the player's commands share: one module under both names."""

import sys

from colvpage import board

sys.modules[__name__] = board
