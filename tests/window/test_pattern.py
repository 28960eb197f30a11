"""The pattern in the real window: each emitter's bullets in its own tile's colours around its
own spiral, a picture that moves, and a program that runs on without a usable sprite sheet."""

import os
import tempfile
import unittest

import checks
from checks import BLACK, EMITTERS, INSIDE_FIELD, TOP_TEXT, WHOLE, WHITE
from harness import Session, end_with_escape, wait_for

QUADRANTS = {"top left": (81, 81, 320, 240), "top right": (320, 81, 560, 240),
             "bottom left": (81, 240, 320, 400), "bottom right": (320, 240, 560, 400)}


def near(emitter, reach=60):
    x, y = emitter
    return (x - reach, y - reach, x + reach, y + reach)


class Pattern(unittest.TestCase):
    def test_each_emitter_draws_its_own_tile_around_its_own_spiral_and_the_picture_moves(self):
        rows = checks.sheet_rows()
        tiles = [checks.tile_colours(rows, 0), checks.tile_colours(rows, 1)]
        with Session() as session:
            program = session.launch()
            program.activate()
            checks.wait_presenting(program)

            def spread_over_the_field():
                shot = program.screenshot()
                counts = {(tile, name): checks.count_colours(shot, tiles[tile], box)
                          for tile in (0, 1) for name, box in QUADRANTS.items()}
                return (shot, counts) if min(counts.values()) >= 100 else None

            shot, counts = wait_for(spread_over_the_field, message="both tiles' colours in every quarter of the field")
            print(f"tile pixels per quarter: {counts}")
            for own, emitter in enumerate(EMITTERS):
                mine = checks.count_colours(shot, tiles[own], near(emitter))
                other = checks.count_colours(shot, tiles[1 - own], near(emitter))
                self.assertGreaterEqual(mine, 2 * other, f"around emitter {emitter}: tile {own} has {mine} "
                                                         f"pixels, tile {1 - own} {other}")

            # Nothing but text above and below the field: bullets are culled before they get there.
            for box in (TOP_TEXT, checks.BOTTOM_TEXT):
                self.assertEqual(checks.foreign_pixels(shot, box)[:5], [], f"non-text pixels in {box}")

            before = checks.box_pixels(shot, INSIDE_FIELD)
            checks.wait_changed(program, INSIDE_FIELD, before, "the bullets to move")
            self.assertEqual(end_with_escape(program), 0, program.log())

    def test_runs_and_presents_with_no_sheet_or_a_broken_one(self):
        with open(checks.sheet_path(), "rb") as sheet:
            truncated = sheet.read()[:300]
        cases = [("no sheet", None), ("a sheet cut off in its pixel data", truncated)]
        with Session(copy_sheet=False) as session:
            for name, data in cases:
                with self.subTest(name):
                    workdir = tempfile.mkdtemp(dir=session.root)
                    if data is not None:
                        with open(os.path.join(workdir, "gliv.png"), "wb") as sheet:
                            sheet.write(data)
                    program = checks.launch_in(session, workdir)
                    program.activate()
                    shot = checks.wait_presenting(program)
                    # The status text keeps changing (bullets are counted and the rate appears).
                    checks.wait_changed(program, TOP_TEXT, checks.box_pixels(shot, TOP_TEXT),
                                        "the status text to change")
                    shot = program.screenshot()
                    self.assertEqual(checks.foreign_pixels(shot, WHOLE)[:5], [], f"{name}: only text and border")
                    self.assertEqual(checks.foreign_pixels(shot, INSIDE_FIELD, allowed=(BLACK,))[:5], [],
                                     f"{name}: no sprite is drawn")
                    self.assertTrue(checks.border_is_white(shot, share=1.0), f"{name}: border fully white")
                    corners = [shot.pixel(x, y) for x, y in ((80, 80), (560, 80), (80, 400), (560, 400))]
                    self.assertEqual(corners, [WHITE, WHITE, WHITE, BLACK],
                                     f"{name}: each line lights its first end point only")
                    self.assertEqual(end_with_escape(program), 0, program.log())


if __name__ == "__main__":
    unittest.main(verbosity=2)
