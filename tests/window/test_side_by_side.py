"""Windows side by side: barrage windows run beside each other and beside the spirals, each
titled with its file, while a second spirals window is refused with one line naming the
running copy and exit 255."""

import os
import re
import signal
import unittest

from harness import SHEET, Program, Session, wait_for

NOIZ2SA = "/usr/share/games/noiz2sa"
BARRAGES = ["boss/[Guwange]_round_3_boss_fast_3way.xml", "middle/22way.xml"]


def window_of(session, program):
    """Waits for the visible window of this process (SDL sets _NET_WM_PID) and returns it."""
    def find():
        if not program.running():
            raise AssertionError(f"exited with {program.process.returncode}:\n{program.log()}")
        found = session.x("xdotool", "search", "--onlyvisible", "--pid", str(program.pid), check=False).split()
        return int(found[0]) if found else None

    program.window = wait_for(find, message=f"the window of process {program.pid}")
    return program.window


def launch_barrage(session, relative, index):
    """Starts a barrage window on a noiz2sa file, in a folder of its own."""
    workdir = os.path.join(session.root, f"barrage-{index}")
    os.makedirs(workdir)
    log_path = os.path.join(workdir, "program.log")
    with open(log_path, "wb") as log:
        process = session._spawn([session.binary, "--sheet", os.path.join(session.assets, SHEET),
                                  os.path.join(NOIZ2SA, relative)], cwd=workdir, stdout=log)
    program = Program(session, process, workdir, log_path)
    session.programs.append(program)
    return program


class SideBySide(unittest.TestCase):
    def test_two_barrages_and_the_spirals_run_at_once_and_a_second_spirals_is_refused(self):
        for relative in BARRAGES:
            self.assertTrue(os.path.isfile(os.path.join(NOIZ2SA, relative)), relative)
        with Session() as session:
            barrages = [launch_barrage(session, relative, i) for i, relative in enumerate(BARRAGES)]
            windows = [window_of(session, program) for program in barrages]
            spirals = session.launch(wait_window=False)
            windows.append(window_of(session, spirals))
            # A barrage started after the spirals runs too.
            late = launch_barrage(session, BARRAGES[0], 2)
            windows.append(window_of(session, late))
            self.assertEqual(len(set(windows)), 4, windows)

            second = session.launch(wait_window=False)
            self.assertEqual(second.wait_exit(), 255, second.log())
            lines = second.log().splitlines()
            self.assertEqual(len(lines), 1, lines)
            self.assertRegex(lines[0], r"^patternbed: another copy is running \(process \d+\)")
            self.assertEqual(int(re.search(r"process (\d+)", lines[0]).group(1)), spirals.pid,
                             "names the running spirals, not a barrage window")

            for program in barrages + [spirals, late]:
                self.assertTrue(program.running(), program.log())
            shown = session.x("xdotool", "search", "--onlyvisible", "--name", "patternbed|^DxLib$").split()
            self.assertEqual(sorted(map(int, shown)), sorted(windows))
            # A window list tells them apart: each barrage by its file, the spirals as they always were.
            titles = [program.title() for program in barrages + [spirals, late]]
            self.assertEqual(titles, ["[Guwange]_round_3_boss_fast_3way.xml - patternbed", "22way.xml - patternbed",
                                      "DxLib", "[Guwange]_round_3_boss_fast_3way.xml - patternbed"])
            for program in barrages + [spirals, late]:
                program.signal(signal.SIGTERM)
                self.assertEqual(program.wait_exit(), 0, program.log())
            # With the spirals gone, a spirals window starts again.
            again = session.launch(wait_window=False)
            window_of(session, again)
            again.signal(signal.SIGTERM)
            self.assertEqual(again.wait_exit(), 0, again.log())


if __name__ == "__main__":
    unittest.main()
