"""The four tuning keys in the real window, read from the status text: A and Z move the angle
step and cancel when held together, X lowers the speed to its floor of 0.10 and no further,
S raises it again, and other keys change neither value."""

import unittest

import checks
from checks import ANGLE_LINE, SPEED_LINE
from harness import WAIT, Session

VALUE_X = 80 + 4 * 16 + 8  # four double-byte characters of label and a space precede each value


def cell(shot, index, y):
    """The pixels of the index-th single-byte character cell of a value printed at row y."""
    x = VALUE_X + 8 * index
    return checks.box_pixels(shot, (x, y, x + 8, y + 16))


def held(program, keys):
    """Holds the keys for the duration of a with-block and always lets them go."""

    class Hold:
        def __enter__(self):
            for key in keys:
                program.key_down(key)

        def __exit__(self, *_):
            for key in keys:
                program.key_up(key)
            return False

    return Hold()


class Keys(unittest.TestCase):
    def start(self, session):
        program = session.launch()
        program.activate()
        return program, checks.wait_presenting(program)

    def test_a_and_z_move_only_the_angle_step_and_cancel_together(self):
        with Session() as session:
            program, first = self.start(session)
            speed = checks.box_pixels(first, SPEED_LINE)
            with held(program, ["a"]):
                shot = checks.wait_changed(program, ANGLE_LINE, checks.box_pixels(first, ANGLE_LINE),
                                           "A to change the angle step")
                self.assertEqual(checks.box_pixels(shot, SPEED_LINE), speed, "A left the speed alone")
                with held(program, ["z"]):
                    both = checks.wait_settled(program, ANGLE_LINE, "A and Z held together to cancel")
                checks.wait_changed(program, ANGLE_LINE, both, "A alone to change the angle step again")
            with held(program, ["z"]):
                shot = checks.wait_changed(program, ANGLE_LINE, checks.box_pixels(program.screenshot(), ANGLE_LINE),
                                           "Z to change the angle step")
            self.assertEqual(checks.box_pixels(shot, SPEED_LINE), speed, "A and Z left the speed alone")
            self.assertEqual(checks.end_with_escape(program), 0, program.log())

    def test_x_stops_at_the_speed_floor_and_s_raises_it_again(self):
        with Session() as session:
            program, first = self.start(session)
            # Glyphs learnt from the first frame's values, "0.300" and "3.00".
            zero, point, three = cell(first, 0, 0), cell(first, 1, 0), cell(first, 2, 0)
            self.assertEqual(cell(first, 0, 20), three, "both lines print their values at the same column")
            blank = [checks.BLACK] * (8 * 16)
            angle = checks.box_pixels(first, ANGLE_LINE)

            def at_floor(shot):
                # "0.10": 0, point, a digit that is neither 0 nor blank, 0, and nothing after.
                digit = cell(shot, 2, 20)
                return (cell(shot, 0, 20) == zero and cell(shot, 1, 20) == point and digit not in (zero, blank)
                        and cell(shot, 3, 20) == zero and cell(shot, 4, 20) == blank)

            with held(program, ["x"]):
                floor = checks.wait_screenshot(program, at_floor, "X to bring the speed down to 0.10")
                floor_line = checks.box_pixels(floor, SPEED_LINE)
                for shot in checks.screenshots_over(program, 1.0):
                    self.assertEqual(checks.box_pixels(shot, SPEED_LINE), floor_line, "more X changes nothing")
            self.assertEqual(checks.box_pixels(floor, ANGLE_LINE), angle, "X left the angle step alone")
            with held(program, ["s"]):
                shot = checks.wait_changed(program, SPEED_LINE, floor_line, "S to raise the speed")
            self.assertFalse(at_floor(shot), "S lifted the speed off its floor")
            self.assertEqual(checks.end_with_escape(program), 0, program.log())

    def test_other_keys_change_neither_value(self):
        others = ["q", "w", "e", "d", "c", "v", "1", "space", "Return", "Left", "Right", "Up", "Down", "Shift_L"]
        with Session() as session:
            program, first = self.start(session)
            values = [checks.box_pixels(first, box) for box in (ANGLE_LINE, SPEED_LINE)]
            with held(program, others):
                for shot in checks.screenshots_over(program, 1.5):
                    self.assertEqual([checks.box_pixels(shot, box) for box in (ANGLE_LINE, SPEED_LINE)], values,
                                     f"holding {others} changed a value")
            self.assertTrue(program.running(), "none of them ends the program")
            self.assertEqual(checks.end_with_escape(program), 0, program.log())


if __name__ == "__main__":
    unittest.main(verbosity=2)
