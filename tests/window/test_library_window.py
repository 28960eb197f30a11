"""A library in the real window: Page Down and Page Up flip through a folder of noiz2sa
barrages in name order and round, the status shows the place and the title the file, a broken file shows its
error in its turn and flipping goes on, a save reloads the file on screen, and a folder
without patterns is refused with exit 2 and one line."""

import os
import shutil
import subprocess
import unittest

import checks
from harness import SHEET, WAIT, Program, Session, wait_for
from screen_text import TextReader
from test_barrage_window import ERROR_BAND, ERROR_RED, LEFT_OF_EMITTER, RIGHT_OF_EMITTER, lit, save_in_place, stream

NOIZ2SA_MIDDLE = "/usr/share/games/noiz2sa/middle"
PLACE = (80, 0)  # the status line starts with the place, e.g. "12/24"
BROKEN = '<?xml version="1.0"?>\n<bulletml>\n<action label="top">\n<wait>1+</wait>\n</action>\n</bulletml>\n'


def launch_library(session, folder):
    log_path = os.path.join(session.root, "library.log")
    with open(log_path, "wb") as log:
        process = session._spawn([session.binary, "--sheet", os.path.join(session.assets, SHEET), folder],
                                 cwd=folder, stdout=log)
    program = Program(session, process, folder, log_path)
    session.programs.append(program)
    program.wait_window()
    program.activate()
    return program


class Library(unittest.TestCase):
    def test_flipping_through_a_folder_with_a_broken_file_and_a_reload(self):
        with Session() as session:
            folder = os.path.join(session.root, "library")
            shutil.copytree(NOIZ2SA_MIDDLE, folder)
            names = sorted(n for n in os.listdir(folder) if n.endswith(".xml"))
            self.assertGreaterEqual(len(names), 20)
            # "0" sorts before the noiz2sa names, "zz" after them: first and last of the library.
            first = os.path.join(folder, "0_stream.xml")
            save_in_place(first, stream(90))
            save_in_place(os.path.join(folder, "zz_broken.xml"), BROKEN)
            total = len(names) + 2
            reader = TextReader(session, "0123456789/ ")
            program = launch_library(session, folder)

            def place(shot):
                return reader.read(shot, *PLACE, 6).strip()

            def title_at(expected):
                """The window's title at place "N/total": the file there and the program's name."""
                number = int(expected.split("/")[0])
                file = "0_stream.xml" if number == 1 else "zz_broken.xml" if number == total else names[number - 2]
                return f"{file} - patternbed"

            def flip(key, expected):
                program.key_down(key)
                try:
                    shot = checks.wait_screenshot(program, lambda s: place(s) == expected, f"{key} to {expected}")
                finally:
                    program.key_up(key)
                # The title follows the flip.
                wait_for(lambda: program.title() == title_at(expected), message=f"the title {title_at(expected)}")
                # A file turns on the press alone: the next press counts only once this release is read.
                program.wait_frames()
                return shot

            checks.wait_screenshot(program, lambda s: place(s) == f"1/{total}", "the first file's place")
            self.assertEqual(program.title(), "0_stream.xml - patternbed")
            self.assertIn('_NET_WM_NAME(UTF8_STRING) = "0_stream.xml - patternbed"', program.property("_NET_WM_NAME"))
            checks.wait_screenshot(program, lambda s: lit(s, RIGHT_OF_EMITTER) > 0, "the first file's stream")
            # Forward through three files and back again.
            for key, expected in (("Next", 2), ("Next", 3), ("Next", 4), ("Prior", 3), ("Prior", 2), ("Prior", 1)):
                flip(key, f"{expected}/{total}")
            # Back past the first: the broken file, last in name order, shows its error.
            flip("Prior", f"{total}/{total}")
            shot = checks.wait_screenshot(program, lambda s: checks.count_colours(s, {ERROR_RED}, ERROR_BAND) > 50,
                                          "the broken file's error")
            self.assertEqual(lit(shot, RIGHT_OF_EMITTER), 0, "no barrage runs under the broken file's name")
            self.assertIn("zz_broken.xml:4:", program.log())
            # On past the last, round to the first: the error goes, its stream runs again.
            flip("Next", f"1/{total}")
            checks.wait_screenshot(program, lambda s: checks.count_colours(s, {ERROR_RED}, ERROR_BAND) == 0 and
                                   lit(s, RIGHT_OF_EMITTER) > 0, "the first file again, without the error")
            # A save of the file on screen reloads it: the stream turns left.
            save_in_place(first, stream(270))
            checks.wait_screenshot(program, lambda s: lit(s, LEFT_OF_EMITTER) > 0 and lit(s, RIGHT_OF_EMITTER) == 0,
                                   "the saved file's stream to the left")
            self.assertTrue(program.running())
            program.key_down("Escape")
            try:
                self.assertEqual(program.wait_exit(), 0, program.log())
            finally:
                program.key_up("Escape")

    def test_a_folder_without_patterns_is_refused_with_exit_2_and_one_line(self):
        with Session() as session:
            folder = os.path.join(session.root, "empty")
            os.mkdir(folder)
            with open(os.path.join(folder, "notes.txt"), "w") as f:
                f.write("no patterns")
            result = subprocess.run([session.binary, folder], env=session.env, capture_output=True, text=True,
                                    timeout=WAIT)
            self.assertEqual(result.returncode, 2, result.stderr)
            self.assertEqual(result.stderr, f"patternbed: {folder}: no pattern file (.xml) in this folder\n")
            windows = session.x("xdotool", "search", "--name", "patternbed|^DxLib$", check=False).split()
            self.assertEqual(windows, [], "no window was opened")


if __name__ == "__main__":
    unittest.main()
