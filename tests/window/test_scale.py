"""A larger window and full screen: a barrage at --scale 2, paused, shows each pixel of the
640 x 480 frame as a 2 x 2 block, and that frame reduced is capture's frame of the recorded
keys, pixel for pixel but the frame rate's figure; F11 then shows the same picture at the
largest whole scale that fits the screen, centred on black, and Alt+Enter brings the window
back at its own size. Bad values are refused before a window opens."""

import os
import shutil
import subprocess
import unittest

import checks
from harness import SHEET, WAIT, Program, Screenshot, Session, end_with_escape, wait_for
from screen_text import TextReader

BARRAGE = "/usr/share/games/noiz2sa/boss/[Guwange]_round_3_boss_fast_3way.xml"
FRAME_X, FRAME_Y = 448 + 6 * 8, 420


def reduced(shot, scale, left=0, top=0):
    """The 640 x 480 frame inside a screenshot, each scale x scale block read once; None when a
    block is not one colour."""
    pixels = []
    for y in range(480):
        for x in range(640):
            sx, sy = left + x * scale, top + y * scale
            value = shot.pixel(sx, sy)
            for dy in range(scale):
                for dx in range(scale):
                    if shot.pixel(sx + dx, sy + dy) != value:
                        return None
            pixels.append(value)
    return Screenshot(640, 480, pixels)


def sampled(shot, scale):
    """The frame's pixels read at each block's top-left, unchecked: quick, for the counter."""
    w = shot.width
    return Screenshot(640, 480, [shot.pixels[y * scale * w + x * scale] for y in range(480) for x in range(640)])


def outside_black(shot, scale, left, top):
    """Every pixel of the screenshot outside the picture is black."""
    right, bottom = left + 640 * scale, top + 480 * scale
    return all(shot.pixel(x, y) == 0 for y in range(shot.height) for x in range(shot.width)
               if not (left <= x < right and top <= y < bottom))


@unittest.skipUnless(os.path.exists(BARRAGE), "noiz2sa-data is not installed (scripts/install-deps.sh --test)")
class LargerWindow(unittest.TestCase):
    def test_scaled_and_full_screen_pictures_are_the_frame_made_larger(self):
        # A screen that holds the window at twice the size, and the frame three times in full screen.
        with Session(screen="2048x1536x24") as session:
            reader = TextReader(session)
            workdir = os.path.join(session.root, "play")
            os.makedirs(workdir)
            shutil.copy(BARRAGE, os.path.join(workdir, "boss.xml"))
            sheet = os.path.join(session.assets, SHEET)
            log_path = os.path.join(session.root, "program.log")
            with open(log_path, "wb") as log:
                process = session._spawn([session.binary, "--sheet", sheet, "--scale", "2", "--no-analysis",
                                          "--record", "played.txt", "boss.xml"], cwd=workdir, stdout=log)
            program = Program(session, process, workdir, log_path)
            session.programs.append(program)
            program.wait_window()
            program.activate()
            geometry = program.geometry()
            self.assertEqual((geometry["width"], geometry["height"]), (1280, 960), "--scale 2 opens 1280 x 960")
            self.assertNotIn("larger than the screen", program.log(), "a scale that fits is not mentioned")

            def frame(shot):
                value = reader.number(sampled(shot, 2), FRAME_X, FRAME_Y, 8)
                return None if value is None else int(value)

            wait_for(lambda: (frame(program.screenshot()) or 0) >= 120, timeout=WAIT * 2, message="frame 120")
            program.key_down("Left")
            wait_for(lambda: (frame(program.screenshot()) or 0) >= 200, timeout=WAIT * 2, message="frame 200")
            program.key_up("Left")
            program.press("space")
            last = [None]

            def settled():
                now = frame(program.screenshot())
                found = now is not None and now == last[0]
                last[0] = now
                return now if found else None

            shown = wait_for(settled, message="the paused frame", interval=0.2)
            scaled = reduced(program.screenshot(), 2)
            self.assertIsNotNone(scaled, "every frame pixel is a 2 x 2 block")

            # Full screen: the screen's size, the largest whole scale, centred, black around.
            program.tap("F11")
            width, height = wait_for(lambda: (lambda g: (g["width"], g["height"]) if g["width"] > 1280 or
                                              g["width"] < 1280 else None)(program.geometry()),
                                     message="full screen")
            scale = max(1, min(width // 640, height // 480))
            left, top = (width - 640 * scale) // 2, (height - 480 * scale) // 2

            def full():
                shot = program.screenshot()
                if (shot.width, shot.height) != (width, height):
                    return None
                small = reduced(shot, scale, left, top)
                return (shot, small) if small is not None and outside_black(shot, scale, left, top) else None

            shot, whole = wait_for(full, message="the picture centred on black at full screen")
            print(f"full screen {width} x {height}: scale {scale} from ({left}, {top})")
            program.tap("alt+Return")
            wait_for(lambda: (lambda g: (g["width"], g["height"]) == (1280, 960))(program.geometry()),
                     message="the window back at 1280 x 960")
            self.assertEqual(end_with_escape(program), 0, program.log())

            capture = subprocess.run([session.binary, "--sheet", sheet, "--capture", "at.png", "--frames", str(shown),
                                      "--keys", "played.txt", "boss.xml"], cwd=workdir, env=session.env,
                                     capture_output=True, text=True, timeout=600)
            self.assertEqual(capture.returncode, 0, capture.stderr)
            with open(os.path.join(workdir, "at.png"), "rb") as f:
                captured = checks.masked_pixels(checks.png_file_pixels(f.read()))
            self.assertEqual(checks.masked_pixels(scaled.pixels), captured, f"--scale 2 at frame {shown}")
            self.assertEqual(checks.masked_pixels(whole.pixels), captured, f"full screen at frame {shown}")

    def test_a_scale_larger_than_the_screen_opens_at_the_largest_that_fits_and_says_so(self):
        # 1920 x 1200: at 4 the window would be 2560 x 1920, at 3 1920 x 1440 (too tall); at 2,
        # 1280 x 960, it fits with its title bar.
        with Session(screen="1920x1200x24") as session:
            log_path = os.path.join(session.root, "program.log")
            with open(log_path, "wb") as log:
                process = session._spawn([session.binary, "--sheet", os.path.join(session.assets, SHEET), "--scale",
                                          "4", "--no-analysis", BARRAGE], stdout=log)
            program = Program(session, process, session.root, log_path)
            session.programs.append(program)
            program.wait_window()
            program.activate()
            geometry = program.geometry()
            self.assertEqual((geometry["width"], geometry["height"]), (1280, 960), program.log())
            # The white field border, drawn as 2 x 2 blocks.
            wait_for(lambda: checks.border_is_white(sampled(program.screenshot(), 2)), message="the field's border")
            self.assertIsNotNone(reduced(program.screenshot(), 2), "each frame pixel a 2 x 2 block")
            place = program.geometry()
            _left, _right, top, bottom = program.frame_extents()
            self.assertTrue(place["y"] - top >= 0 and place["y"] + 960 + bottom <= 1200,
                            f"the title bar and the window are on the screen: {place}, title bar {top}")
            self.assertEqual(end_with_escape(program), 0, program.log())
            said = [line for line in program.log().splitlines() if "--scale" in line]
            self.assertEqual(said, ["patternbed: a window at --scale 4 (2560 x 1920) is larger than the screen's "
                                    "1920 x 1200; it opens at scale 2"], program.log())

    def test_the_built_in_spirals_keep_their_window(self):
        with Session() as session:
            program = session.launch()
            program.activate()
            program.wait_frames()
            for keys in ("F11", "alt+Return"):
                program.tap(keys)
                program.wait_frames(30)
                geometry = program.geometry()
                self.assertEqual((geometry["width"], geometry["height"]), (640, 480), keys)
            self.assertEqual(end_with_escape(program), 0, program.log())

    def test_bad_values_are_refused_before_a_window_opens(self):
        with Session() as session:
            bad = os.path.join(session.root, "pads.txt")
            with open(bad, "w") as f:
                f.write("# a pad\nnot a mapping\n")
            for args, says in ((["--scale", "0"], "invalid value '0' for --scale (1 to 4)"),
                               (["--scale", "5"], "invalid value '5' for --scale (1 to 4)"),
                               (["--pad-map", bad], f"{bad}:2: a mapping starts with the pad's GUID"),
                               (["--pad-map", os.path.join(session.root, "none.txt")], "No such file")):
                done = subprocess.run([session.binary, *args, BARRAGE], env=session.env, capture_output=True,
                                      text=True, timeout=60)
                self.assertEqual(done.returncode, 2, args)
                self.assertIn(says, done.stderr.splitlines()[0], args)


if __name__ == "__main__":
    unittest.main()
