"""scripts/release on a tree with uncommitted changes: refused, with the reason, before it installs or builds anything."""

import os
import subprocess
import sys
import tempfile
import unittest

SOURCE = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")

# Each change a clone of HEAD is given; any of them makes it a tree no commit describes.
CHANGES = [
    ("a changed file", "echo '# changed' >> CMakeLists.txt"),
    ("a staged file", "echo '# changed' >> README.md && git add README.md"),
    ("an untracked file", "echo new > game/extra.cpp"),
    ("a deleted file", "git rm -q --cached LICENSE"),
]


class RefusesDirtyTree(unittest.TestCase):
    def test_each_change_is_refused(self):
        head = subprocess.run(["git", "-C", SOURCE, "rev-parse", "HEAD"], capture_output=True, text=True,
                              check=True).stdout.strip()
        for what, change in CHANGES:
            with self.subTest(what), tempfile.TemporaryDirectory(prefix="colv-dirty-") as tree:
                subprocess.run(["git", "clone", "-q", "--no-checkout", SOURCE, tree], check=True)
                subprocess.run(["git", "-C", tree, "checkout", "-q", "--detach", head], check=True)
                subprocess.run(["bash", "-c", change], cwd=tree, check=True)
                done = subprocess.run(["scripts/release"], cwd=tree, capture_output=True, text=True)
                self.assertEqual(done.returncode, 1, done.stdout + done.stderr)
                self.assertIn("uncommitted changes", done.stderr)
                self.assertIn("--dirty", done.stderr)
                # Refused before the set-up and the builds, and nothing written.
                self.assertNotIn("===", done.stdout)
                self.assertFalse(os.path.exists(os.path.join(tree, "dist")))
                self.assertFalse(os.path.exists(os.path.join(tree, "build")))


if __name__ == "__main__":
    unittest.main()
