"""A BulletML barrage in the real window: it runs; a save that parses changes the picture
within a second (written in place or renamed over); a broken save keeps the barrage moving
and shows the error, on two lines at most, a long file name shortened before the bullet count;
the window is titled with the file; R restarts, Space pauses, "." steps one frame; Escape ends with 0."""

import os
import struct
import time
import unittest

import checks
from checks import BLACK, WHITE, box_pixels
from harness import SHEET, WAIT, Program, Session, end_with_escape, wait_for

HEADER = '<?xml version="1.0" ?>\n<bulletml xmlns="http://www.asahi-net.or.jp/~cs8k-cyu/bulletml">\n'


def stream(direction):
    """A shot every 4 frames from the emitter at (320, 140), at speed 2 in one direction."""
    return (HEADER + '<action label="top"><repeat><times>100000</times><action>\n'
            f'<fire><direction type="absolute">{direction}</direction><speed>2</speed><bullet/></fire>\n'
            '<wait>4</wait></action></repeat></action>\n</bulletml>\n')


RIGHT_OF_EMITTER = (420, 126, 555, 155)  # the right-going stream's far part
LEFT_OF_EMITTER = (85, 126, 220, 155)
NAME_LINE = (80, 0, 400, 17)
ERROR_BAND = (0, 40, 640, 56)
ERROR_RED = 0xFF6060
SANITIZED = os.environ.get("PATTERNBED_SANITIZED") == "1"


def lit(shot, box):
    return sum(1 for value in box_pixels(shot, box) if value != BLACK)


def launch_pattern(session, pattern_text, name="pattern.xml"):
    """Starts a copy on a pattern file in a fresh folder, with the project's sheet."""
    workdir = os.path.join(session.root, "barrage")
    os.makedirs(workdir, exist_ok=True)
    path = os.path.join(workdir, name)
    with open(path, "w") as f:
        f.write(pattern_text)
    log_path = os.path.join(session.root, "barrage.log")
    sheet = os.path.join(session.assets, SHEET)
    with open(log_path, "wb") as log:
        process = session._spawn([session.binary, "--sheet", sheet, name], env=dict(session.env), cwd=workdir,
                                 stdout=log)
    program = Program(session, process, workdir, log_path)
    session.programs.append(program)
    program.wait_window()
    program.activate()
    checks.wait_screenshot(program, lambda shot: checks.border_is_white(shot) and
                           checks.count_colours(shot, {WHITE}, NAME_LINE) > 0, "the border and the file name")
    return program, path


def lit_in_raw(data, box):
    """Pixels of the box that are not black, read straight from XWD bytes: decoding only the
    box keeps each look short, so a time measured with it is close to the truth."""
    header = struct.unpack(">25I", data[:100])
    header_size, width, bits, bytes_per_line, ncolors = header[0], header[4], header[11], header[12], header[19]
    masks = header[14] | header[15] | header[16]
    step = bits // 8
    order = "little" if header[7] == 0 else "big"
    offset = header_size + ncolors * 12
    x0, y0, x1, y1 = box
    count = 0
    for y in range(y0, y1):
        row = data[offset + y * bytes_per_line + x0 * step: offset + y * bytes_per_line + min(x1, width) * step]
        count += sum(1 for i in range(0, len(row), step) if int.from_bytes(row[i:i + step], order) & masks)
    return count


def seen_after(program, box, since, message):
    """Waits until the box is black; returns the seconds from `since` to the capture that showed it."""

    def capture():
        data = program.session.x_bytes("xwd", "-silent", "-id", str(program.window))
        captured = time.monotonic()
        return captured - since if lit_in_raw(data, box) == 0 else None

    return wait_for(capture, WAIT, message, interval=0.005)


def save_in_place(path, text):
    with open(path, "w") as f:
        f.write(text)


def save_renamed_over(path, text):
    temporary = path + ".new"
    with open(temporary, "w") as f:
        f.write(text)
    os.rename(temporary, path)


class Barrage(unittest.TestCase):
    def test_saves_reload_and_a_broken_save_shows_its_error_while_the_barrage_runs(self):
        with Session() as session:
            program, path = launch_pattern(session, stream(90))
            checks.wait_screenshot(program, lambda s: lit(s, RIGHT_OF_EMITTER) > 0, "the stream to the right")
            for save, direction in ((save_renamed_over, 270), (save_in_place, 90), (save_in_place, 270)):
                away = LEFT_OF_EMITTER if direction == 270 else RIGHT_OF_EMITTER
                near = RIGHT_OF_EMITTER if direction == 270 else LEFT_OF_EMITTER
                saved = time.monotonic()
                save(path, stream(direction))
                # The old bullets are gone at once and the new stream starts from the emitter.
                elapsed = seen_after(program, near, saved, f"the reload after {save.__name__}")
                print(f"{save.__name__}: shown {elapsed:.3f} s after the save", flush=True)
                if not SANITIZED:
                    self.assertLess(elapsed, 1.0, f"{save.__name__} took {elapsed:.2f} s to show")
                checks.wait_screenshot(program, lambda s: lit(s, away) > 0, f"the new stream, {direction}")

            save_in_place(path, HEADER + '<action label="top">\n<fire><bullet/></fire\n</bulletml>\n')
            shot = checks.wait_screenshot(program, lambda s: checks.count_colours(s, {ERROR_RED}, ERROR_BAND) > 20,
                                          "the error line")
            # Still moving: the stream goes on under the error.
            checks.wait_changed(program, LEFT_OF_EMITTER, box_pixels(shot, LEFT_OF_EMITTER), "the old barrage to move on")
            self.assertEqual(program.log().count("pattern.xml:5: not XML: not well-formed"), 1, program.log())
            save_in_place(path, stream(90))
            checks.wait_screenshot(program, lambda s: checks.count_colours(s, {ERROR_RED}, ERROR_BAND) == 0 and
                                   lit(s, RIGHT_OF_EMITTER) > 0, "the fixed save to clear the error and run")
            self.assertEqual(end_with_escape(program), 0, program.log())

    def test_a_long_file_name_and_its_long_error_stay_inside_their_places(self):
        name = "my_very_long_boss_pattern_name_for_stage_two_final_forms.xml"
        self.assertEqual(len(name), 60)
        with Session() as session:
            program, path = launch_pattern(session, stream(90), name)
            shot = checks.wait_screenshot(program, lambda s: checks.count_colours(s, {WHITE}, (417, 0, 433, 16)) > 0,
                                          "the bullet count")
            # 39 cells of the name and "…" end at x 408; the cell before the count (408-416) is dark.
            self.assertEqual(lit(shot, (408, 0, 417, 16)), 0, "a clear cell before the count")
            self.assertGreater(checks.count_colours(shot, {WHITE}, (392, 0, 408, 16)), 0, "the name's last cells")
            self.assertEqual(program.title(), f"{name} - patternbed")
            save_in_place(path, HEADER + '<action label="top">\n<wait>60+$rank*20+$rnak*(30+$rand*40)+$rank*$rank*12+4'
                          '</wait>\n</action>\n</bulletml>\n')
            error = (f"{name}:4: malformed expression '60+$rank*20+$rnak*(30+$rand*40)+$rank*$rank*12+4': "
                     "unknown variable '$rnak' (known: $rand, $rank, $1 to $16)")
            band = (0, 40, 640, 80)
            shot = checks.wait_screenshot(program, lambda s: checks.count_colours(s, {ERROR_RED}, (80, 56, 640, 72)) > 0,
                                          "the error's second line")
            # 70 cells a line from x 80. The first breaks at the space after "xml:4:" (63 cells,
            # x 584); the second, 131 characters, keeps 68 and "…" in its last two cells (624-640).
            self.assertEqual(checks.count_colours(shot, {ERROR_RED}, (0, 40, 80, 80)), 0, "nothing left of x 80")
            self.assertEqual(checks.count_colours(shot, {ERROR_RED}, (584, 40, 640, 56)), 0, "the first line's break")
            self.assertEqual(checks.count_colours(shot, {ERROR_RED}, (0, 72, 640, 80)), 0, "nothing below two lines")
            self.assertGreater(checks.count_colours(shot, {ERROR_RED}, (624, 56, 640, 72)), 0, "the dots")
            self.assertGreater(checks.count_colours(shot, {ERROR_RED}, band), 200)
            self.assertEqual(program.log().count(f"patternbed: {error}\n"), 1, program.log())
            self.assertEqual(end_with_escape(program), 0, program.log())

    def test_r_restarts_space_pauses_and_dot_steps(self):
        with Session() as session:
            program, _path = launch_pattern(session, stream(90))
            checks.wait_screenshot(program, lambda s: lit(s, RIGHT_OF_EMITTER) > 0, "the stream to the far right")

            # R: every bullet ends and the barrage starts from its first frame.
            program.key_down("r")
            try:
                checks.wait_screenshot(program, lambda s: lit(s, RIGHT_OF_EMITTER) == 0, "R to clear the stream")
            finally:
                program.key_up("r")
            program.wait_frames()

            # Space: the field stops; two screenshots in a row, frames apart, are the same.
            checks.wait_screenshot(program, lambda s: lit(s, RIGHT_OF_EMITTER) > 0, "the stream to come back")
            program.press("space")
            paused = checks.wait_paused(program, checks.INSIDE_FIELD, "Space to pause the field")
            # A pause must hold: half a second of frames later the field is unchanged.
            self.assertTrue(box_pixels(checks.screenshots_over_frames(program, 30)[-1], checks.INSIDE_FIELD) ==
                            box_pixels(paused, checks.INSIDE_FIELD), "the field moved while paused")

            # ".": one frame on, then still again.
            program.press("period")
            stepped = checks.wait_changed(program, checks.INSIDE_FIELD, box_pixels(paused, checks.INSIDE_FIELD),
                                          "'.' to step one frame")
            self.assertTrue(box_pixels(checks.screenshots_over_frames(program, 18)[-1], checks.INSIDE_FIELD) ==
                            box_pixels(stepped, checks.INSIDE_FIELD), "one step only")

            program.press("space")
            checks.wait_changed(program, checks.INSIDE_FIELD, box_pixels(stepped, checks.INSIDE_FIELD),
                                "Space to resume")
            self.assertEqual(end_with_escape(program), 0, program.log())


if __name__ == "__main__":
    unittest.main()
