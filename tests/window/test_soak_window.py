"""Minutes of the fullest pattern in the real window: the speed held near its floor so the
bullets pile up, random seeded key holds on top, while the resident size stays flat, the
processor load stays well under a core and the window keeps presenting; Escape then ends it
with 0.

PATTERNBED_WINDOW_SOAK_SECONDS sets the length (default 180, 60 under the sanitizers);
PATTERNBED_WINDOW_SOAK_SEED replays a run."""

import os
import random
import sys
import time
import unittest

import checks
from checks import INSIDE_FIELD, SPEED_LINE
from harness import Session, end_with_escape

SANITIZED = os.environ.get("PATTERNBED_SANITIZED") == "1"
SECONDS = float(os.environ.get("PATTERNBED_WINDOW_SOAK_SECONDS", "60" if SANITIZED else "180"))
SEED = int(os.environ.get("PATTERNBED_WINDOW_SOAK_SEED", "20250601"))
WARM_UP = 30.0          # seconds before the resident size is taken as the baseline
GROWTH_KIB = 2048       # allowed growth over that baseline
LOOK_EVERY = 10.0       # seconds between screenshots
MAX_CPU_PERCENT = 70.0

# Key sets a run may hold; pairs cancel, and the last ones are keys the program ignores.
RUNS = [["a"], ["z"], ["s"], ["x"], ["x"], ["a", "z"], ["s", "x"], ["q"], ["Left", "Down"], ["space"],
        ["d", "c", "Return"], []]


class WindowSoak(unittest.TestCase):
    def test_fullest_pattern_with_random_keys_keeps_memory_flat_and_the_window_presenting(self):
        rng = random.Random(SEED)
        print(f"soak: {SECONDS:.0f} s, seed {SEED}", file=sys.stderr)
        with Session() as session:
            program = session.launch()
            program.activate()
            checks.wait_presenting(program)
            program.key_down("x")
            try:
                checks.wait_changed(program, SPEED_LINE, checks.box_pixels(program.screenshot(), SPEED_LINE),
                                    "X to lower the speed")
                checks.wait_still(program, SPEED_LINE, "X to bring the speed to its floor")
            finally:
                program.key_up("x")

            start, start_cpu = time.monotonic(), program.cpu_seconds()
            baseline = peak = None
            last_look, last_field, runs = start, checks.box_pixels(program.screenshot(), INSIDE_FIELD), 0
            while time.monotonic() - start < SECONDS:
                keys = rng.choice(RUNS)
                hold = rng.uniform(0.1, 1.5)
                self.hold(program, keys, hold)
                if "s" in keys and "x" not in keys:
                    self.hold(program, ["x"], 2 * hold)  # back towards the floor, so the pile stays full
                runs += 1

                self.assertTrue(program.running(), f"program ended during the soak:\n{program.log()}")
                resident, elapsed = checks.resident_kib(program.pid), time.monotonic() - start
                if elapsed >= WARM_UP:
                    baseline = baseline or resident
                    peak = max(peak or resident, resident)
                    self.assertLessEqual(resident, baseline + GROWTH_KIB,
                                         f"resident size {resident} KiB at {elapsed:.0f} s, {baseline} KiB "
                                         f"after the warm-up")
                if time.monotonic() - last_look >= LOOK_EVERY:
                    shot = program.screenshot()
                    field = checks.box_pixels(shot, INSIDE_FIELD)
                    self.assertNotEqual(field, last_field, f"the field did not change in {LOOK_EVERY:.0f} s")
                    for box in (checks.TOP_TEXT, checks.BOTTOM_TEXT):
                        self.assertEqual(checks.foreign_pixels(shot, box)[:5], [], f"text rows {box} stay clean")
                    last_look, last_field = time.monotonic(), field

            elapsed = time.monotonic() - start
            cpu = 100.0 * (program.cpu_seconds() - start_cpu) / elapsed
            print(f"soak: {runs} key runs over {elapsed:.0f} s; resident {baseline} KiB after the warm-up, "
                  f"peak {peak} KiB; {cpu:.1f}% of a core", file=sys.stderr)
            if baseline is None:
                print("soak: shorter than the warm-up, resident size not checked", file=sys.stderr)
            if not SANITIZED:
                self.assertLess(cpu, MAX_CPU_PERCENT, "processor load over the soak")
            self.assertEqual(end_with_escape(program), 0, program.log())

    @staticmethod
    def hold(program, keys, seconds):
        for key in keys:
            program.key_down(key)
        try:
            time.sleep(seconds)  # the length of the key press itself
        finally:
            for key in keys:
                program.key_up(key)


if __name__ == "__main__":
    unittest.main(verbosity=2)
