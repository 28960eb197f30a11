"""What the tests of the real program's --analyze share: the program (PATTERNBED_BIN), the
pattern files' header, an aimed stream, a scratch folder per test, and the hits a way's key
log takes replayed by --capture --keys.

Python 3 standard library only."""

import os
import re
import subprocess
import tempfile
import unittest

BIN = os.path.abspath(os.environ["PATTERNBED_BIN"]) if os.environ.get("PATTERNBED_BIN") else ""
NOIZ2SA = "/usr/share/games/noiz2sa"
WAIT = 600

HEADER = '<?xml version="1.0" ?>\n<bulletml xmlns="http://www.asahi-net.or.jp/~cs8k-cyu/bulletml">\n'

# A stream aimed at the player from frame 1, 8 px a frame, one shot every 2 frames for 240
# frames: a player that stands still is hit by the first shot, 28 frames after it leaves
# (320, 140) for (320, 360). The search answers it, and with no time it has no answer.
AIMED_STREAM = HEADER + """<action label="top">
  <repeat><times>120</times><action>
    <fire><direction type="aim">0</direction><speed>8</speed><bullet/></fire>
    <wait>2</wait>
  </action></repeat>
</action></bulletml>
"""


def run(*args, timeout=WAIT):
    return subprocess.run([BIN, *args], capture_output=True, text=True, timeout=timeout)


class ScratchFolderTest(unittest.TestCase):
    """A test with a scratch folder of its own, named from PREFIX, removed after it."""

    PREFIX = "patternbed-analysis-"

    def setUp(self):
        self.folder = tempfile.TemporaryDirectory(prefix=self.PREFIX)
        self.dir = self.folder.name

    def tearDown(self):
        self.folder.cleanup()

    def path(self, name):
        return os.path.join(self.dir, name)

    def write(self, name, text):
        path = self.path(name)
        with open(path, "w") as f:
            f.write(text)
        return path

    def replay_hits(self, witness, frames, *args):
        """Replays the witness through capture; the hits it reports."""
        result = run("--capture", self.path("replay.png"), "--frames", str(frames), "--keys", witness, *args)
        self.assertEqual(result.returncode, 0, result.stderr)
        found = re.search(r"hits (\d+)", result.stderr)
        self.assertIsNotNone(found, result.stderr)
        return int(found.group(1))
