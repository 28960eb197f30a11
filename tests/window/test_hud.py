"""The status text and the field border in the real window: white border lines, five text lines
and the frame rate in pure white 1-bit glyphs at their places, and bullets that never reach
the text rows."""

import unittest

import checks
from checks import BLACK, WHITE
from harness import Session, end_with_escape

# (line, x, y, width of its first cell, width of the whole line or None when it varies).
# Double-byte characters are 16 pixels wide, single-byte ones 8.
TEXT_LINES = [
    ("発射角度 0.300", 80, 0, 16, 4 * 16 + 8 + 5 * 8),
    ("敵弾速度 3.00", 80, 20, 16, 4 * 16 + 8 + 4 * 8),
    ("敵弾総数 N発", 417, 0, 16, None),
    ("FPS 61.2", 417, 20, 8, None),
    ("A⇔Zで敵弾発射角度変更", 80, 440, 8, 8 + 16 + 8 + 16 + 8 * 16),
    ("S⇔Xで敵弾速度変更", 80, 460, 8, 8 + 16 + 8 + 16 + 6 * 16),
]

# A sprite's pixels lie within 17 pixels of its centre (half a 24-pixel tile's diagonal), and
# a bullet is last drawn at most one 3-pixel step past the culling box at 68 and 572 / 412.
REACH = 17 + 3 + 1
SPRITE_BOUNDS = (68 - REACH, 68 - REACH, 572 + REACH, 412 + REACH)


def white_bounds(shot, box):
    """Left, top, right and bottom of the white pixels in the box (inclusive), or None."""
    x0, y0, x1, y1 = box
    points = [(x, y) for y in range(y0, y1) for x in range(x0, x1) if shot.pixel(x, y) == WHITE]
    if not points:
        return None
    return (min(x for x, _ in points), min(y for _, y in points),
            max(x for x, _ in points), max(y for _, y in points))


class Hud(unittest.TestCase):
    def test_border_and_text_in_pure_white_at_their_places_once_the_rate_shows(self):
        with Session() as session:
            program = session.launch()
            program.activate()
            checks.wait_presenting(program)
            shot = checks.wait_screenshot(program, lambda s: checks.count_colours(s, {WHITE}, checks.FPS_LINE) >= 20,
                                          "the frame rate to show (from the 50th frame)")

            for name, line in checks.border_lines(shot).items():
                share = checks.white_share(line)
                self.assertGreaterEqual(share, 0.8, f"{name} border line: {share:.0%} white, bullets cover the rest")

            for box in (checks.TOP_TEXT, checks.BOTTOM_TEXT):
                foreign = checks.foreign_pixels(shot, box)
                self.assertEqual(foreign[:5], [], f"{len(foreign)} pixels in the text rows {box} are "
                                                  f"neither black nor white (x, y, colour)")

            for text, x, y, first_cell, width in TEXT_LINES:
                with self.subTest(text):
                    right_edge = x + width if width else 640
                    bounds = white_bounds(shot, (x - 8, y, min(right_edge + 8, 640), y + 16))
                    self.assertIsNotNone(bounds, "the line is drawn")
                    left, top, right, bottom = bounds
                    self.assertTrue(x <= left < x + first_cell, f"first glyph starts at x {left}, cell {x}..")
                    self.assertTrue(y <= top and bottom < y + 16, f"glyph rows {top}..{bottom}, cells {y}..{y + 15}")
                    if width:
                        self.assertTrue(right_edge - 16 <= right < right_edge,
                                        f"last glyph ends at x {right}, the line at {right_edge - 1}")

            # Nothing lies left of the text column or between the left and right text.
            for box in ((0, 0, 80, 37), (200, 0, 417, 37), (0, 440, 80, 477), (260, 440, 640, 477)):
                self.assertEqual(checks.foreign_pixels(shot, box, allowed=(BLACK,))[:5], [], f"{box} is empty")
            self.assertEqual(end_with_escape(program), 0, program.log())

    def test_bullets_are_culled_before_they_reach_the_text_rows(self):
        rows = checks.sheet_rows()
        sprites = checks.tile_colours(rows, 0) | checks.tile_colours(rows, 1)
        with Session() as session:
            program = session.launch()
            program.activate()
            checks.wait_presenting(program)
            seen = [640, 480, -1, -1]
            for _ in range(12):  # a dozen screenshots over about five seconds of the pattern
                shot = program.screenshot()
                for index, value in enumerate(shot.pixels):
                    if value in sprites:
                        x, y = index % shot.width, index // shot.width
                        seen = [min(seen[0], x), min(seen[1], y), max(seen[2], x), max(seen[3], y)]
            self.assertGreaterEqual(seen[2], 0, "no sprite pixels seen")
            print(f"sprite pixels seen within x {seen[0]}..{seen[2]}, y {seen[1]}..{seen[3]}")
            left, top, right, bottom = SPRITE_BOUNDS
            self.assertTrue(left <= seen[0] and seen[2] <= right and top <= seen[1] and seen[3] <= bottom,
                            f"sprite pixels within {seen}, allowed {SPRITE_BOUNDS}")
            self.assertTrue(seen[1] > 36 and seen[3] < 440, f"sprites reach the text rows: {seen}")
            self.assertEqual(end_with_escape(program), 0, program.log())


if __name__ == "__main__":
    unittest.main(verbosity=2)
