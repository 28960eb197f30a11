"""A captured frame is the window's frame: a screenshot of the real window, taken once the
frame rate shows, equals exactly one frame of a capture of the same run's opening seconds
everywhere but the FPS line's cells (which read the real clock in the window), and that
frame's number fits the time the window had been running. For the spirals and for a
BulletML barrage; each capture runs beside the open window, as it takes no lock."""

import os
import subprocess
import time
import unittest

import checks
from harness import Program, Session, end_with_escape

FRAME_BYTES = 640 * 480 * 3
X0, Y0, X1, Y1 = checks.FPS_LINE
# A real barrage nobody here wrote (Debian's noiz2sa-data): aimed shots at the target.
BARRAGE = "/usr/share/games/noiz2sa/boss/[Guwange]_round_3_boss_fast_3way.xml"


def masked(rgb):
    """The frame's RGB bytes with the FPS line's cells blacked out."""
    frame = bytearray(rgb)
    blank = bytes((X1 - X0) * 3)
    for y in range(Y0, Y1):
        start = (y * 640 + X0) * 3
        frame[start:start + len(blank)] = blank
    return bytes(frame)


def screenshot_rgb(shot):
    data = bytearray(FRAME_BYTES)
    for i, value in enumerate(shot.pixels):
        data[3 * i:3 * i + 3] = value.to_bytes(3, "big")
    return bytes(data)


class CaptureMatchesWindow(unittest.TestCase):
    def setUp(self):
        self.decoder = os.environ.get("PATTERNBED_WEBP_FRAMES", "")
        if not os.access(self.decoder, os.X_OK):
            self.skipTest("PATTERNBED_WEBP_FRAMES (tests/capture's webp_frames) is not built")

    def launch(self, session, args):
        """Starts a copy with these arguments (none: as a person starts it) and waits for its window."""
        if not args:
            return session.launch()
        workdir = os.path.join(session.root, "with-args")
        os.makedirs(workdir)
        log_path = os.path.join(workdir, "program.log")
        sheet = os.path.join(session.assets, "gliv.png")
        with open(log_path, "wb") as log:
            process = session._spawn([session.binary, "--sheet", sheet, *args], cwd=workdir, stdout=log)
        program = Program(session, process, workdir, log_path)
        session.programs.append(program)
        program.wait_window()
        return program

    def match_window_frame(self, args):
        with Session() as session:
            launched = time.monotonic()
            program = self.launch(session, args)
            program.activate()
            shot = checks.wait_screenshot(program, lambda s: checks.border_is_white(s) and checks.count_colours(
                s, {checks.WHITE}, checks.FPS_LINE) >= 20, "the frame rate to show (from the 50th frame)")
            running = time.monotonic() - launched

            # The window paces to at most about 62.5 frames a second; a margin for start-up.
            last = int(running * 63) + 60
            sheet = os.path.join(session.assets, "gliv.png")
            capture = subprocess.run([session.binary, "--sheet", sheet, "--capture", "run.webp", "--frames",
                                      f"1:{last}", *args], cwd=program.workdir, env=session.env,
                                     capture_output=True, text=True, timeout=600)
            self.assertEqual(capture.returncode, 0, capture.stderr)
            self.assertTrue(program.running(), "the window still runs beside the capture")
            self.assertEqual(end_with_escape(program), 0, program.log())

            wanted = masked(screenshot_rgb(shot))
            matches = []
            with subprocess.Popen([self.decoder, os.path.join(program.workdir, "run.webp")],
                                  stdout=subprocess.PIPE) as frames:
                number = 0
                while True:
                    rgb = frames.stdout.read(FRAME_BYTES)
                    if len(rgb) < FRAME_BYTES:
                        break
                    number += 1
                    if masked(rgb) == wanted:
                        matches.append(number)
                self.assertEqual(frames.wait(), 0)
            self.assertEqual(number, last, "every captured frame decoded")
            self.assertEqual(len(matches), 1, f"frames equal to the screenshot: {matches}")
            self.assertGreaterEqual(matches[0], 50, "the frame rate shows from the 50th frame")
            self.assertLessEqual(matches[0], int(running * 63) + 10,
                                 f"frame {matches[0]} after {running:.1f} s in the window")
            print(f"{args or 'spirals'}: the screenshot after {running:.2f} s is captured frame {matches[0]} "
                  f"of {last}")

    def test_spirals_window_frame_is_exactly_one_captured_frame_outside_the_fps_line(self):
        self.match_window_frame([])

    def test_barrage_window_frame_is_exactly_one_captured_frame_outside_the_fps_line(self):
        if not os.path.isfile(BARRAGE):
            self.skipTest("noiz2sa-data is not installed (scripts/install-deps.sh --test)")
        # The analysis's line would show in the window alone: a capture draws it only with --overlay.
        self.match_window_frame(["--no-analysis", "--seed", "5", BARRAGE])


if __name__ == "__main__":
    unittest.main()
