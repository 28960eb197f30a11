"""The real program's --analyze on the cases that once went wrong, as a person runs them: a way
through proven at bullet radius 30 replayed by --capture --keys with 0 hits (a bullet is tested
in the frame it crosses the culling line), the spirals past a sum of 20, and "no way found"
exiting 3 with its one line."""

import os
import unittest

from analysis_cli import AIMED_STREAM, BIN, NOIZ2SA, ScratchFolderTest, run


@unittest.skipUnless(BIN, "PATTERNBED_BIN names the program")
class AnalysisFixesCli(ScratchFolderTest):
    PREFIX = "patternbed-analysis-fixes-"

    def test_proven_ways_past_a_sum_of_20_replay_without_a_hit(self):
        # The first case took 4 hits in play (the first in frame 480) while bullets culled in
        # the frame they crossed the line were left out of the proof.
        ikaruga = os.path.join(NOIZ2SA, "middle", "[Ikaruga]_rf_l.xml")
        cases = [
            (["--bullet-radius", "30", ikaruga], []),
            (["--hitbox", "40", "--bullet-radius", "24", ikaruga], []),
            (["--speed", "8", "--angle-step", "0.5", "--hitbox", "1", "--bullet-radius", "21"], ["--player"]),
        ]
        for args, play in cases:
            with self.subTest(args=args):
                witness = self.path("way.keys")
                result = run("--analyze", "--frames", "600", "--witness", witness, *args)
                self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
                self.assertIn("dodgeable (proven: the exact method)", result.stdout)
                self.assertEqual(self.replay_hits(witness, 600, *play, *args), 0)

    def test_no_way_found_exits_3_with_one_line(self):
        pattern = self.path("stream.xml")
        with open(pattern, "w") as f:
            f.write(AIMED_STREAM)
        witness = self.path("way.keys")
        result = run("--analyze", "--frames", "300", "--budget", "0", "--witness", witness, pattern)
        self.assertEqual(result.returncode, 3, result.stdout + result.stderr)
        self.assertEqual(len(result.stdout.splitlines()), 1)
        self.assertRegex(result.stdout, r": frames 1\u2013300 \(5\.0 s\): no way found.*: the best way found lasted 0 frames")
        self.assertFalse(os.path.exists(witness))


if __name__ == "__main__":
    unittest.main(verbosity=2)
