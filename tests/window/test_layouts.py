"""The keys by physical position under two layouts, read back as values: on a US layout
A raises and Z lowers the angle step; on a French one the same keys type "q" and "w" and
still raise and lower it, while the keys that type "a" and "z" there change nothing."""

import sys
import unittest

import checks
from harness import Session, end_with_escape, wait_for
from screen_text import TextReader

ANGLE_X, ANGLE_Y = 80 + 4 * 16 + 8, 0  # the value after 発射角度 and a space
SPEED_X, SPEED_Y = 80 + 4 * 16 + 8, 20

# (layout, key symbol xdotool presses, which line, direction: +1 raises, -1 lowers, 0 nothing)
CASES = [
    ("us", "a", "angle", +1), ("us", "z", "angle", -1), ("us", "s", "speed", +1), ("us", "x", "speed", -1),
    ("fr", "q", "angle", +1), ("fr", "w", "angle", -1), ("fr", "a", "angle", 0), ("fr", "z", "angle", 0),
]


class Layouts(unittest.TestCase):
    def test_keys_act_by_position_in_their_own_direction(self):
        with Session() as session:
            reader = TextReader(session)
            program = session.launch()
            program.activate()
            checks.wait_presenting(program)

            def values():
                shot = program.screenshot()
                return {"angle": reader.number(shot, ANGLE_X, ANGLE_Y), "speed": reader.number(shot, SPEED_X, SPEED_Y)}

            def settled():
                # The same readable values before and after a quarter second of frames.
                first = values()
                checks.screenshots_over_frames(program, 15)
                second = values()
                return second if first == second and None not in second.values() else None

            for layout, key, line, direction in CASES:
                with self.subTest(f"{layout}: {key}"):
                    session.x("setxkbmap", layout)
                    before = wait_for(settled, message="the values to settle after the last key")
                    program.key_down(key)
                    try:
                        if direction:
                            after = wait_for(lambda: (lambda v: v if v[line] not in (None, before[line]) else None)(
                                values()), message=f"{line} to change while {key} is held")
                        else:
                            # Held for a second of frames, the key must change nothing.
                            checks.screenshots_over_frames(program, 60)
                            after = values()
                    finally:
                        program.key_up(key)
                    program.wait_frames()  # released before the next layout and key
                    print(f"{layout} {key}: {before} -> {after}", file=sys.stderr)
                    change = after[line] - before[line]
                    self.assertEqual((change > 0) - (change < 0), direction, f"{line}: {before} -> {after}")
                    other = "speed" if line == "angle" else "angle"
                    self.assertEqual(after[other], before[other], f"{other} must not change")
            session.x("setxkbmap", "us")
            self.assertEqual(end_with_escape(program), 0, program.log())


if __name__ == "__main__":
    unittest.main(verbosity=2)
