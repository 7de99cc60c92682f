"""The tests' name for colvpage.serve (scripts/python/colvpage/serve.py), which the player's commands share: one module under both names."""

import sys

from colvpage import serve

sys.modules[__name__] = serve
