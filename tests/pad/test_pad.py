"""A game controller in the real window: SDL's virtual pad (tests/pad/pad_session.cpp) plays
a barrage window under Xvfb, and the key log it records equals the one the same keys typed
would write; the pad is unplugged mid-play and the window plays on."""

import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "window"))
from harness import Session  # noqa: E402


class PadSession(unittest.TestCase):
    def test_pad_plays_as_the_keys_it_stands_for(self):
        with Session() as session:
            folder = os.path.join(session.root, "pad")
            os.makedirs(folder)
            done = subprocess.run([os.environ["PATTERNBED_PAD_SESSION"], folder], env=session.env, cwd=folder,
                                  capture_output=True, text=True, timeout=300)
            self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
            self.assertIn("pad session: ok", done.stdout)


if __name__ == "__main__":
    unittest.main()
