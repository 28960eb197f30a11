"""Practice in the spirals window with --player: played with moves and --record, rewound
with Backspace held, played on, quit. The frame counter must go back by what was rewound,
the recorded log must hold the session as it finally stands (no Backspace, as many frames
as the counter last showed, give or take the frames on screen while Escape was on its way),
and capture of that log must count the same frames."""

import os
import re
import subprocess
import unittest

import checks
from harness import SHEET, WAIT, Program, Session, end_with_escape, wait_for
from screen_text import TextReader

# "frame " from x 448 on the player's status row, then the number.
FRAME_X, FRAME_Y = 448 + 6 * 8, 420
REWOUND = 120  # 2 s at 60 frames a second


class PngShot:
    """A captured PNG read as the window's screenshots are."""

    def __init__(self, path):
        with open(path, "rb") as f:
            width, _height, rows = checks.read_png(f.read())
        self.width = width
        self.pixels = [(r << 16) | (g << 8) | b for row in rows for (r, g, b, _a) in row]

    def pixel(self, x, y):
        return self.pixels[y * self.width + x]


class SpiralsPractice(unittest.TestCase):
    def frame(self, shot):
        value = self.reader.number(shot, FRAME_X, FRAME_Y, 8)
        return None if value is None else int(value)

    def hold_until(self, program, keys, condition, message):
        for key in keys:
            program.key_down(key)
        try:
            return wait_for(lambda: (lambda f: f if f is not None and condition(f) else None)(
                self.frame(program.screenshot())), timeout=WAIT * 2, message=message, interval=0.05)
        finally:
            for key in reversed(keys):
                program.key_up(key)

    def test_a_rewound_session_is_recorded_as_it_finally_stands(self):
        with Session() as session:
            self.reader = TextReader(session)
            workdir = os.path.join(session.root, "play")
            os.makedirs(workdir, exist_ok=True)
            sheet = os.path.join(session.assets, SHEET)
            log_path = os.path.join(session.root, "program.log")
            with open(log_path, "wb") as log:
                process = session._spawn([session.binary, "--sheet", sheet, "--player", "--record", "played.txt"],
                                         cwd=workdir, stdout=log)
            program = Program(session, process, workdir, log_path)
            session.programs.append(program)
            program.wait_window()
            program.activate()
            before = self.hold_until(program, ["Left"], lambda f: f >= 300, "moving left for 5 s")
            rewound = self.hold_until(program, ["BackSpace"], lambda f: f <= before - REWOUND, "rewinding 2 s")
            self.assertLess(rewound, before)
            last = self.hold_until(program, ["Right"], lambda f: f >= rewound + 150, "moving right")
            self.assertEqual(end_with_escape(program), 0, program.log())
            found = re.search(r"recorded (\d+) frames to played\.txt", program.log())
            self.assertIsNotNone(found, program.log())
            recorded = int(found.group(1))
            # The counter runs on while the screenshot and Escape are on their way.
            self.assertGreaterEqual(recorded, last)
            self.assertLess(recorded, last + 600, f"rewound to {rewound}, last read {last}, recorded {recorded}")
            with open(os.path.join(workdir, "played.txt")) as f:
                played = f.read()
            print(f"frame {before}, rewound to {rewound}, last read {last}, recorded {recorded}")
            self.assertNotIn("backspace", played, "the log holds the session as it stands, not the rewind")
            capture = subprocess.run([session.binary, "--sheet", sheet, "--player", "--capture", "at.png", "--frames",
                                      str(recorded), "--keys", "played.txt"],
                                     cwd=workdir, env=session.env, capture_output=True, text=True, timeout=600)
            self.assertEqual(capture.returncode, 0, capture.stderr)
            self.assertEqual(self.frame(PngShot(os.path.join(workdir, "at.png"))), recorded)


if __name__ == "__main__":
    unittest.main()
