"""Reads single-byte text back from screenshots of the program's window, cell by cell,
against the program's own drawing of each character (the window_text_cells helper)."""

import os
import subprocess

from harness import HarnessError

CELL_WIDTH, CELL_HEIGHT = 8, 16
WHITE = 0xFFFFFF
CHARACTERS = "0123456789.-FPS"


def _reference_cells(env, characters=CHARACTERS):
    helper = os.environ.get("PATTERNBED_TEXT_CELLS", "")
    if not os.access(helper, os.X_OK):
        raise HarnessError(f"PATTERNBED_TEXT_CELLS is not an executable: {helper!r}")
    rows = subprocess.run([helper, characters], env=env, capture_output=True, check=True,
                          timeout=60).stdout.decode().splitlines()
    cells = {}
    for index, character in enumerate(characters):
        cell = tuple(row[index * CELL_WIDTH:(index + 1) * CELL_WIDTH] for row in rows)
        if cell in cells:
            raise HarnessError(f"{character!r} and {cells[cell]!r} draw alike")
        cells[cell] = character
    cells[tuple("." * CELL_WIDTH for _ in range(CELL_HEIGHT))] = " "
    return cells


class TextReader:
    """Reads cells of white text; built once per session (it runs the helper with the
    session's environment, so the same fonts are found)."""

    def __init__(self, session, characters=CHARACTERS):
        self.cells = _reference_cells(session.env, characters)

    def read(self, shot, x, y, count):
        """The `count` single-byte cells from (x, y); '?' for a cell that matches none."""
        text = ""
        for index in range(count):
            left = x + index * CELL_WIDTH
            cell = tuple("".join("#" if shot.pixel(left + column, y + row) == WHITE else "."
                                 for column in range(CELL_WIDTH)) for row in range(CELL_HEIGHT))
            text += self.cells.get(cell, "?")
        return text

    def number(self, shot, x, y, count=8):
        """The number written from (x, y), or None when the cells do not read as one."""
        text = self.read(shot, x, y, count).strip()
        try:
            return float(text)
        except ValueError:
            return None
