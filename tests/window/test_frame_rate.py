"""The frame rate as a person sees it: the FPS value the window shows, read back, and the
rate at which frames reach the X server, counted from outside; both near 60 per second."""

import os
import sys
import time
import unittest

import checks
from frames import present_rate
from harness import Session, end_with_escape, wait_for
from screen_text import TextReader

SANITIZED = os.environ.get("PATTERNBED_SANITIZED") == "1"
FPS_X, FPS_Y = 417 + 4 * 8, 20  # the value after "FPS "


class FrameRate(unittest.TestCase):
    def test_shown_and_presented_rates_are_60_within_1_5(self):
        if SANITIZED:
            self.skipTest("the sanitizers slow a frame past the period")
        with Session() as session:
            reader = TextReader(session)
            program = session.launch()
            program.activate()
            checks.wait_presenting(program)
            wait_for(lambda: reader.read(program.screenshot(), 417, 20, 3) == "FPS", message="the FPS label")
            shown = []
            deadline = time.monotonic() + 4.0
            while time.monotonic() < deadline or len(shown) < 3:
                value = wait_for(lambda: reader.number(program.screenshot(), FPS_X, FPS_Y),
                                 message="an FPS value to read")
                shown.append(value)
            rate, count = present_rate(session.env["DISPLAY"], program.window, 5.0)
            print(f"FPS shown {shown}; presented {rate:.2f} per second ({count} frames in 5 s)", file=sys.stderr)
            # One late frame at a window's first reading moves a single value by a few tenths.
            median = sorted(shown)[len(shown) // 2]
            self.assertTrue(58.5 <= median <= 61.5, f"FPS shown {shown}")
            self.assertTrue(58.5 <= rate <= 61.5, f"{rate:.2f} frames per second reached the X server")
            self.assertEqual(end_with_escape(program), 0, program.log())


if __name__ == "__main__":
    unittest.main(verbosity=2)
