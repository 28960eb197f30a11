"""The four tuning keys in the real window, read from the status text: A and Z move the angle
step and cancel when held together, X lowers the speed to its floor of 0.10 and no further,
S raises it again, and other keys change neither value."""

import unittest

import checks
from checks import ANGLE_LINE, SPEED_LINE
from harness import Session, end_with_escape

VALUE_X = 80 + 4 * 16 + 8  # four double-byte characters of label and a space precede each value


def cell(shot, index, y):
    """The pixels of the index-th single-byte character cell of a value printed at row y."""
    x = VALUE_X + 8 * index
    return checks.box_pixels(shot, (x, y, x + 8, y + 16))


def held(program, keys):
    """Holds the keys for the duration of a with-block and always lets them go; after a block
    that ended well, once the program has read them released."""

    class Hold:
        def __enter__(self):
            for key in keys:
                program.key_down(key)

        def __exit__(self, failure, *_):
            for key in keys:
                program.key_up(key)
            if failure is None:
                program.wait_frames()
            return False

    return Hold()


class Keys(unittest.TestCase):
    def start(self, session):
        program = session.launch()
        program.activate()
        return program, checks.wait_presenting(program)

    def assertSame(self, shot, box, expected, message):
        # Compared whole: a difference is reported by place, not as a listing of pixels.
        self.assertTrue(checks.box_pixels(shot, box) == expected, message)

    def test_a_and_z_move_only_the_angle_step_and_cancel_together(self):
        with Session() as session:
            program, first = self.start(session)
            speed = checks.box_pixels(first, SPEED_LINE)
            with held(program, ["a"]):
                shot = checks.wait_changed(program, ANGLE_LINE, checks.box_pixels(first, ANGLE_LINE),
                                           "A to change the angle step")
                self.assertSame(shot, SPEED_LINE, speed, "A left the speed alone")
                with held(program, ["z"]):
                    both = checks.wait_still(program, ANGLE_LINE, "A and Z held together to cancel")
                checks.wait_changed(program, ANGLE_LINE, checks.box_pixels(both, ANGLE_LINE),
                                    "A alone to change the angle step again")
            with held(program, ["z"]):
                shot = checks.wait_changed(program, ANGLE_LINE, checks.box_pixels(program.screenshot(), ANGLE_LINE),
                                           "Z to change the angle step")
            self.assertSame(shot, SPEED_LINE, speed, "A and Z left the speed alone")
            self.assertEqual(end_with_escape(program), 0, program.log())

    def test_x_stops_at_the_speed_floor_of_0_10_and_s_raises_it_again(self):
        with Session() as session:
            program, first = self.start(session)
            # Glyphs learnt from the first frame's values, "0.300" and "3.00".
            zero, point, three = cell(first, 0, 0), cell(first, 1, 0), cell(first, 2, 0)
            self.assertTrue(cell(first, 0, 20) == three, "both lines print their values at the same column")
            blank = [checks.BLACK] * (8 * 16)
            angle = checks.box_pixels(first, ANGLE_LINE)

            # On the way down the leading digit shows 3, 2, 1 and 0, each for a hundred frames
            # (0.01 a frame), which is how the test learns the glyph of 1. X is held 30 frames at
            # a time, a third of a digit's span, and a screenshot follows each hold: so every digit
            # is seen however slowly screenshots come on a busy machine.
            leading, before = [three], first
            for _ in range(40):  # 3.00 to 0.10 takes 290 frames: ten holds or so
                with held(program, ["x"]):
                    program.wait_frames(30)
                shot = program.screenshot()
                if cell(shot, 0, 20) != leading[-1]:
                    leading.append(cell(shot, 0, 20))
                if checks.box_pixels(shot, SPEED_LINE) == checks.box_pixels(before, SPEED_LINE):
                    floor = shot  # frames that held X but left the speed as it is
                    break
                before = shot
            else:
                self.fail("the speed never stopped falling under X")
            floor_line = checks.box_pixels(floor, SPEED_LINE)
            with held(program, ["x"]):
                for shot in checks.screenshots_over_frames(program, 60):
                    self.assertSame(shot, SPEED_LINE, floor_line, "more X changes nothing")
            self.assertEqual(len(leading), 4, "leading digits 3, 2, 1, 0 in turn")
            self.assertTrue(leading[3] == zero, "the last leading digit is 0")
            one = leading[2]
            self.assertTrue([cell(floor, index, 20) for index in range(5)] == [zero, point, one, zero, blank],
                            "the floor reads 0.10")
            self.assertSame(floor, ANGLE_LINE, angle, "X left the angle step alone")
            with held(program, ["s"]):
                checks.wait_changed(program, SPEED_LINE, floor_line, "S to raise the speed")
            self.assertEqual(end_with_escape(program), 0, program.log())

    def test_other_keys_change_neither_value(self):
        others = ["q", "w", "e", "d", "c", "v", "1", "space", "Return", "Left", "Right", "Up", "Down", "Shift_L"]
        with Session() as session:
            program, first = self.start(session)
            values = [checks.box_pixels(first, box) for box in (ANGLE_LINE, SPEED_LINE)]
            with held(program, others):
                for shot in checks.screenshots_over_frames(program, 90):
                    self.assertTrue([checks.box_pixels(shot, box) for box in (ANGLE_LINE, SPEED_LINE)] == values,
                                    f"holding {others} changed a value")
            self.assertTrue(program.running(), "none of them ends the program")
            self.assertEqual(end_with_escape(program), 0, program.log())


if __name__ == "__main__":
    unittest.main(verbosity=2)
