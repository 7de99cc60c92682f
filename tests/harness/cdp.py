"""The tests' name for colvpage.cdp (scripts/python/colvpage/cdp.py), which the player's commands share: one module under both names."""

import sys

from colvpage import cdp

sys.modules[__name__] = cdp
