"""A captured frame is the window's frame: a screenshot of the real window, taken once the
frame rate shows, equals exactly one frame of a capture of the same run's opening seconds
everywhere but the FPS line's cells (which read the real clock in the window), and that
frame's number fits the time the window had been running."""

import os
import subprocess
import time
import unittest

import checks
from harness import Session, end_with_escape

FRAME_BYTES = 640 * 480 * 3
X0, Y0, X1, Y1 = checks.FPS_LINE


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
    def test_a_window_frame_is_exactly_one_captured_frame_outside_the_fps_line(self):
        decoder = os.environ.get("PATTERNBED_WEBP_FRAMES", "")
        if not os.access(decoder, os.X_OK):
            self.skipTest("PATTERNBED_WEBP_FRAMES (tests/capture's webp_frames) is not built")
        with Session() as session:
            launched = time.monotonic()
            program = session.launch()
            program.activate()
            checks.wait_presenting(program)
            shot = checks.wait_screenshot(program, lambda s: checks.count_colours(s, {checks.WHITE}, checks.FPS_LINE) >= 20,
                                          "the frame rate to show (from the 50th frame)")
            running = time.monotonic() - launched

            # The window paces to at most about 62.5 frames a second; a margin for start-up.
            # The capture runs beside the window: it takes no single-instance lock.
            last = int(running * 63) + 60
            capture = subprocess.run([session.binary, "--capture", "run.webp", "--frames", f"1:{last}"],
                                     cwd=program.workdir, env=session.env, capture_output=True, text=True,
                                     timeout=600)
            self.assertEqual(capture.returncode, 0, capture.stderr)
            self.assertTrue(program.running())
            self.assertEqual(end_with_escape(program), 0, program.log())

            wanted = masked(screenshot_rgb(shot))
            matches = []
            with subprocess.Popen([decoder, os.path.join(program.workdir, "run.webp")],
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
            print(f"the screenshot after {running:.2f} s is captured frame {matches[0]} of {last}")


if __name__ == "__main__":
    unittest.main()
