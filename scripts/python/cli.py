"""The scripts' one command-line convention for the Python bodies: --help prints the docstring, an unknown option is refused in one line."""

import argparse
import os
import sys


class Parser(argparse.ArgumentParser):
    """argparse with the script's docstring as its help and a one-line refusal (exit 2) for what it cannot read."""

    def __init__(self, prog, doc, **kwargs):
        super().__init__(prog=prog, description=doc, formatter_class=argparse.RawDescriptionHelpFormatter, **kwargs)

    def error(self, message):
        sys.stderr.write(f"{self.prog}: {message} ({self.prog} --help says what it takes)\n")
        sys.exit(2)


def root():
    """The repository's folder, which the scripts' defaults are relative to."""
    return os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
