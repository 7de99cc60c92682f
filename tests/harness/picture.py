"""The tests' name for colvpage.picture (scripts/python/colvpage/picture.py), which the player's commands share: one module under both names."""

import sys

from colvpage import picture

sys.modules[__name__] = picture
