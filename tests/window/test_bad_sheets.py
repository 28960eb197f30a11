"""Sprite sheets of every kind, broken or odd, given to the real program: it starts, presents
the field, draws the tiles it could load (and nothing where it could not), ends with 0 on
Escape and writes nothing into its working directory."""

import os
import tempfile
import unittest

import checks
from checks import BLACK, INSIDE_FIELD, WHOLE, chunk, ihdr, png_file
from harness import Session, end_with_escape

NOTHING = "no sprite drawn"
ANY = "either"
DIRECTORY = object()  # the sheet's name is taken by a directory


def gliv():
    with open(checks.sheet_path(), "rb") as sheet:
        return sheet.read()


def rgba(rows, width=None, height=None):
    """The shipped sheet's rows as RGBA bytes, cut or padded with transparent black."""
    width = width or len(rows[0])
    for y in range(height or len(rows)):
        pixels = rows[y][:width] if y < len(rows) else []
        yield bytes(value for pixel in pixels for value in pixel) + bytes(4 * (width - len(pixels)))


def flipped(data, fix_checksum):
    """The sheet with one bit of its compressed pixels flipped, its checksum kept or fixed."""
    start = 8 + 25 + 8  # past the signature, IHDR and IDAT's length and type
    length = int.from_bytes(data[33:37], "big")
    body = bytearray(data[start:start + length])
    body[length // 2] ^= 0x10
    tail = data[start + length + 4:]
    if fix_checksum:
        return data[:33] + chunk(b"IDAT", bytes(body)) + tail
    return data[:start] + bytes(body) + data[start + length:start + length + 4] + tail


def with_broken_text(data):
    """The sheet with a tEXt chunk whose checksum is wrong placed right after IHDR."""
    text = bytearray(chunk(b"tEXt", b"Comment\x00drawn by hand"))
    text[-1] ^= 0x01
    return data[:33] + bytes(text) + data[33:]


def header_only(width, height):
    return checks.SIGNATURE + ihdr(width, height) + chunk(b"IDAT", b"\x78\x9c\x03\x00\x00\x00\x00\x01") + \
        chunk(b"IEND", b"")


def palette(rows):
    colours = sorted({pixel for row in rows for pixel in row})
    index = {colour: i for i, colour in enumerate(colours)}
    plte = chunk(b"PLTE", bytes(value for colour in colours for value in colour[:3]))
    trns = chunk(b"tRNS", bytes(colour[3] for colour in colours))
    return png_file(len(rows[0]), len(rows), (bytes(index[p] for p in row) for row in rows),
                    colour_type=3, extra=plte + trns)


def grey(rows, alpha):
    """Grey sheets made of the green channel; without alpha, black pixels are left out."""
    if alpha:
        return png_file(len(rows[0]), len(rows), (bytes(v for p in row for v in (p[1], p[3])) for row in rows),
                        colour_type=4)
    return png_file(len(rows[0]), len(rows), (bytes(p[1] if p[3] else 0 for p in row) for row in rows),
                    colour_type=0)


def grey_colours(rows, tile):
    return checks.tile_colours([[(p[1], p[1], p[1], p[3]) for p in row] for row in rows], tile,
                               keep=lambda r, g, b, a: a == 255 and g != 0)


def sixteen_bit(rows):
    return png_file(len(rows[0]), len(rows), (b"".join((v * 257).to_bytes(2, "big") for p in row for v in p)
                                              for row in rows), depth=16)


def rgb(rows):
    return png_file(len(rows[0]), len(rows), (bytes(v for p in row for v in p[:3]) for row in rows), colour_type=2)


def cases():
    """(name, the sheet's bytes or DIRECTORY, colours that must show, colours that must not)."""
    rows = checks.sheet_rows()
    tiles = checks.tile_colours(rows, 0) | checks.tile_colours(rows, 1)
    tile0, tile1 = checks.tile_colours(rows, 0), checks.tile_colours(rows, 1)
    return [
        ("empty file", lambda: b"", NOTHING, None),
        ("cut off in its pixel data", lambda: gliv()[:300], NOTHING, None),
        # Image viewers show these two, since the pixels are whole: so does the program.
        ("cut off before IEND, the pixels complete", lambda: gliv()[:-12], tiles, None),
        ("a text chunk with a wrong checksum", lambda: with_broken_text(gliv()), tiles, None),
        ("a bit flipped, checksum wrong", lambda: flipped(gliv(), False), NOTHING, None),
        ("a bit flipped, checksum fixed", lambda: flipped(gliv(), True), ANY, None),
        ("text, not a PNG", lambda: b"gliv.png is not a picture\n" * 20, NOTHING, None),
        ("width 0", lambda: header_only(0, 24), NOTHING, None),
        ("width 2^31 - 1", lambda: header_only(0x7FFFFFFF, 24), NOTHING, None),
        ("60000 x 60000", lambda: header_only(60000, 60000), NOTHING, None),
        ("a directory", lambda: DIRECTORY, NOTHING, None),
        ("1 x 1, too small for a tile", lambda: png_file(1, 1, rgba(rows, 1, 1)), NOTHING, None),
        ("24 x 24, tile 0 only", lambda: png_file(24, 24, rgba(rows, 24)), tile0, tile1),
        ("48 x 24, tiles 0 and 1", lambda: png_file(48, 24, rgba(rows, 48)), tiles, None),
        ("RGB, black left out", lambda: rgb(rows), tiles, None),
        ("palette with transparency", lambda: palette(rows), tiles, None),
        ("grey, black left out", lambda: grey(rows, alpha=False), grey_colours(rows, 0) | grey_colours(rows, 1),
         None),
        ("grey with alpha", lambda: grey(rows, alpha=True), grey_colours(rows, 0) | grey_colours(rows, 1), None),
        ("16 bits per sample", lambda: sixteen_bit(rows), tiles, None),
        ("interlaced", lambda: png_file(216, 24, list(rgba(rows)), interlace=True), tiles, None),
        ("8192 x 24, the widest taken", lambda: png_file(8192, 24, rgba(rows, 8192)), tiles, None),
        ("8193 x 24, too wide", lambda: png_file(8193, 24, rgba(rows, 8193)), NOTHING, None),
        ("2000 x 2000", lambda: png_file(2000, 2000, rgba(rows, 2000, 2000)), tiles, None),
        ("4097 x 4097, too many pixels", lambda: png_file(4097, 4097, rgba(rows, 4097, 4097)), NOTHING, None),
    ]


class BadSheets(unittest.TestCase):
    def check_picture(self, program, first, present, absent):
        if present is NOTHING:
            # Bullets exist from the first frame; once the status text has changed they have moved.
            checks.wait_changed(program, checks.TOP_TEXT, checks.box_pixels(first, checks.TOP_TEXT),
                                "the status text to change")
            shot = program.screenshot()
            self.assertEqual(checks.foreign_pixels(shot, WHOLE)[:5], [], "only black and white")
            self.assertEqual(checks.foreign_pixels(shot, INSIDE_FIELD, allowed=(BLACK,))[:5], [], "an empty field")
        elif present is not ANY:
            shot = checks.wait_screenshot(program, lambda s: checks.count_colours(s, present) >= 200,
                                          "the loaded tiles' colours")
            if absent:
                self.assertEqual(checks.count_colours(shot, absent), 0, "tiles that did not fit draw nothing")

    def test_every_sheet_is_survived_and_nothing_is_written(self):
        with Session(copy_sheet=False) as session:
            for number, (name, make, present, absent) in enumerate(cases()):
                with self.subTest(name):
                    workdir = tempfile.mkdtemp(prefix="sheet-", dir=session.root)
                    sheet = make()
                    if sheet is DIRECTORY:
                        os.mkdir(os.path.join(workdir, "gliv.png"))
                    else:
                        with open(os.path.join(workdir, "gliv.png"), "wb") as file:
                            file.write(sheet)
                    before = checks.listing(workdir)
                    program = checks.launch_in(session, workdir, f"sheet-{number}")
                    try:
                        program.activate()
                        first = checks.wait_presenting(program)
                        self.check_picture(program, first, present, absent)
                    finally:
                        code = end_with_escape(program)
                    self.assertEqual(code, 0, program.log())
                    self.assertEqual(checks.listing(workdir), before, "the working directory is as it was")


if __name__ == "__main__":
    unittest.main(verbosity=2)
