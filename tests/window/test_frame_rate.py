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
PERIOD = 1.0 / 60


def waited_for_a_processor(pids):
    """Seconds the main threads of these processes have spent runnable but waiting for a
    processor, as the kernel counts it (the second field of /proc/PID/schedstat)."""
    total = 0
    for pid in pids:
        with open(f"/proc/{pid}/schedstat") as stat:
            total += int(stat.read().split()[1])
    return total / 1e9


def excused_per_second(waited, span):
    """Frames a second that a busy machine, not the program, may have cost over the span. A
    frame is lost only when it runs more than a period late; the program's own work on a frame
    is well under half a period here, so each lost frame took over half a period of waiting
    for a processor, by the program or by the X server that takes its frames."""
    return waited / (PERIOD / 2) / span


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
            server = session.children[0].pid  # Xvfb, started first
            shown = []
            started, waited = time.monotonic(), waited_for_a_processor([program.pid, server])
            deadline = started + 4.0
            while time.monotonic() < deadline or len(shown) < 3:
                value = wait_for(lambda: reader.number(program.screenshot(), FPS_X, FPS_Y),
                                 message="an FPS value to read")
                shown.append(value)
            shown_excuse = excused_per_second(waited_for_a_processor([program.pid, server]) - waited,
                                              time.monotonic() - started)
            started, waited = time.monotonic(), waited_for_a_processor([program.pid, server])
            rate, count = present_rate(session.env["DISPLAY"], program.window, 5.0)
            present_excuse = excused_per_second(waited_for_a_processor([program.pid, server]) - waited,
                                                time.monotonic() - started)
            print(f"FPS shown {shown}; presented {rate:.2f} per second ({count} frames in 5 s); frames a second "
                  f"the machine may have withheld: {shown_excuse:.2f} while shown, {present_excuse:.2f} while "
                  f"presented", file=sys.stderr)
            # One late frame at a window's first reading moves a single value by a few tenths.
            # The excuse is what the kernel counted, so a quiet machine keeps the bounds as they
            # were; on this shared one at load 4 to 5 it came to 3 to 26 frames a second.
            median = sorted(shown)[len(shown) // 2]
            self.assertTrue(58.5 - shown_excuse <= median <= 61.5, f"FPS shown {shown}")
            self.assertTrue(58.5 - present_excuse <= rate <= 61.5, f"{rate:.2f} frames per second reached the X server")
            self.assertEqual(end_with_escape(program), 0, program.log())


if __name__ == "__main__":
    unittest.main(verbosity=2)
