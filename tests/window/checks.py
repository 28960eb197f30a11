"""Checks shared by the real-window tests, on top of harness.py: the layout of the picture,
the colours of the sprite sheet's tiles, PNG files made to order, and starting the program
on a working directory the test has prepared.

Python 3 standard library only."""

import os
import struct
import time
import zlib

from harness import WAIT, Program, parse_xwd, wait_for

WHITE = 0xFFFFFF
BLACK = 0x000000
LEFT, TOP, RIGHT, BOTTOM = 80, 80, 560, 400  # the field border's lines
EMITTERS = ((208, 228), (408, 228))          # tile 0 fires from the first, tile 1 from the second

# Boxes are (x0, y0, x1, y1), half-open. Bullets are culled before their sprites reach the
# text bands, so these hold nothing but text.
WHOLE = (0, 0, 640, 480)
TOP_TEXT = (0, 0, 640, 37)
BOTTOM_TEXT = (0, 440, 640, 477)
ANGLE_LINE = (80, 0, 300, 17)
SPEED_LINE = (80, 20, 300, 37)
FPS_LINE = (417, 20, 640, 37)
# The row above the field where a replay in the window says how far it has come or where it
# ended ("keys 412/900"); a capture, which replays no session, has none.
REPLAY_ROW = (80, 60, 640, 76)
INSIDE_FIELD = (LEFT + 1, TOP + 1, RIGHT, BOTTOM)


# --- the picture ---------------------------------------------------------------------------

def box_pixels(shot, box):
    x0, y0, x1, y1 = box
    return [shot.pixels[y * shot.width + x] for y in range(y0, y1) for x in range(x0, x1)]


def count_colours(shot, colours, box=WHOLE):
    return sum(1 for value in box_pixels(shot, box) if value in colours)


def foreign_pixels(shot, box, allowed=(BLACK, WHITE)):
    """(x, y, value) of every pixel in the box whose colour is not allowed."""
    x0, y0, x1, y1 = box
    return [(x, y, shot.pixel(x, y)) for y in range(y0, y1) for x in range(x0, x1)
            if shot.pixel(x, y) not in allowed]


def border_lines(shot):
    """The pixels of the four border lines, corners left out, keyed by line."""
    return {"top": [shot.pixel(x, TOP) for x in range(LEFT + 1, RIGHT)],
            "bottom": [shot.pixel(x, BOTTOM) for x in range(LEFT + 1, RIGHT)],
            "left": [shot.pixel(LEFT, y) for y in range(TOP + 1, BOTTOM)],
            "right": [shot.pixel(RIGHT, y) for y in range(TOP + 1, BOTTOM)]}


def white_share(pixels):
    return sum(1 for value in pixels if value == WHITE) / len(pixels)


def border_is_white(shot, share=0.8):
    """True once every border line is mostly white; bullets flying over it cover the rest."""
    return all(white_share(line) >= share for line in border_lines(shot).values())


def wait_screenshot(program, accept, message, timeout=WAIT):
    """Waits for a screenshot that `accept` takes and returns it."""

    def look():
        if not program.running():
            raise AssertionError(f"program exited with {program.process.returncode}:\n{program.log()}")
        shot = program.screenshot()
        return shot if accept(shot) else None

    return wait_for(look, timeout, message=message, interval=0.1)


def wait_presenting(program):
    """Waits for a frame that shows the white border and status text and returns its screenshot.
    The first frame draws its text in black, so it does not count."""
    return wait_screenshot(program, lambda shot: border_is_white(shot) and count_colours(shot, {WHITE}, ANGLE_LINE) > 0,
                           "the white field border and status text")


def wait_changed(program, box, before, message):
    """Waits until the box shows something other than the pixels `before`; returns that screenshot."""
    return wait_screenshot(program, lambda shot: box_pixels(shot, box) != before, message)


def wait_still(program, box, message, timeout=2 * WAIT):
    """Waits for two screenshots in a row between which the field moved (so frames ran) while
    the box stayed the same; returns the second one. Call it once held keys are seen to act,
    or a frame from before they were read could count as still."""
    previous = [program.screenshot()]

    def still():
        if not program.running():
            raise AssertionError(f"program exited with {program.process.returncode}:\n{program.log()}")
        shot, before = program.screenshot(), previous[0]
        previous[0] = shot
        moved = box_pixels(shot, INSIDE_FIELD) != box_pixels(before, INSIDE_FIELD)
        return shot if moved and box_pixels(shot, box) == box_pixels(before, box) else None

    return wait_for(still, timeout, message, interval=0.0)


def screenshots_over(program, seconds, least=3):
    """Screenshots taken one after another for at least `seconds` (and at least `least` of
    them): the span over which something must stay the same while the program draws nothing,
    as when it is frozen. Where it runs, screenshots_over_frames measures the span in frames."""
    shots, end = [], time.monotonic() + seconds
    while len(shots) < least or time.monotonic() < end:
        shots.append(program.screenshot())
    return shots


def screenshots_over_frames(program, frames, least=3):
    """Screenshots taken one after another until the window has presented `frames` frames (and
    at least `least` of them): a span of the program's own time, the same on a busy machine."""
    shots = []
    with program.frame_watch() as watch:
        def done():
            if not program.running():
                raise AssertionError(f"program exited with {program.process.returncode}:\n{program.log()}")
            shots.append(program.screenshot())
            return len(shots) >= least and watch.count() >= frames

        wait_for(done, WAIT + frames / 10, f"{frames} frames", interval=0.0)
    return shots


def wait_paused(program, box, message, view=None):
    """Waits for two screenshots in a row that show the box the same although the window
    presented frames between them, and returns the second: the picture holds while frames run.
    `view`, if given, takes a screenshot to what must hold instead of the box."""
    view = view or (lambda shot: box_pixels(shot, box))

    def capture(watch):
        # Frames counted before a capture and after the one before it were presented between the two.
        before = watch.count()
        data = program.session.x_bytes("xwd", "-silent", "-id", str(program.window))
        after = watch.count()
        return parse_xwd(data), before, after

    with program.frame_watch() as watch:
        previous = list(capture(watch))

        def held():
            if not program.running():
                raise AssertionError(f"program exited with {program.process.returncode}:\n{program.log()}")
            shot, before, after = capture(watch)
            # Compared with the last capture at least two frames older: a quick screenshot right
            # after the last one shows nothing about whether the picture holds, and must not
            # become the reference, or quick screenshots would never be compared at all.
            if before - previous[2] < 2:
                return None
            earlier = previous[0]
            previous[:] = [shot, before, after]
            return shot if view(shot) == view(earlier) else None

        return wait_for(held, WAIT, message, interval=0.0)


# --- the sprite sheet ----------------------------------------------------------------------

def masked_pixels(pixels, also=None):
    """0xRRGGBB pixels row by row as bytes, with the FPS line's cells (and the box `also`,
    when given) blacked out."""
    boxes = [FPS_LINE] + ([also] if also else [])
    out = bytearray()
    for index, value in enumerate(pixels):
        x, y = index % 640, index // 640
        if any(x0 <= x < x1 and y0 <= y < y1 for x0, y0, x1, y1 in boxes):
            value = 0
        out += value.to_bytes(3, "big")
    return bytes(out)


def png_file_pixels(data):
    """A 640 x 480 PNG file's pixels as 0xRRGGBB, row by row."""
    width, height, rows = read_png(data)
    assert (width, height) == (640, 480)
    return [(r << 16) | (g << 8) | b for row in rows for (r, g, b, _a) in row]


def sheet_path():
    return os.path.join(os.environ.get("PATTERNBED_ASSETS", ""), "gliv.png")


def _chunks(data):
    offset = 8
    while offset + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[offset:offset + 8])
        yield kind, data[offset + 8:offset + 8 + length]
        offset += 12 + length


def _paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    return a if pa <= pb and pa <= pc else b if pb <= pc else c


def read_png(data):
    """Decodes an 8-bit RGB or RGBA, non-interlaced PNG into rows of (r, g, b, a)."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    chunks = list(_chunks(data))
    width, height, depth, colour_type, _compression, _filter, interlace = struct.unpack(">IIBBBBB", chunks[0][1])
    if depth != 8 or colour_type not in (2, 6) or interlace:
        raise ValueError(f"unsupported PNG: depth {depth}, colour type {colour_type}, interlace {interlace}")
    step = 4 if colour_type == 6 else 3
    raw = zlib.decompress(b"".join(body for kind, body in chunks if kind == b"IDAT"))
    stride = width * step
    previous = bytearray(stride)
    rows = []
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - step] if i >= step else 0
            up, corner = previous[i], previous[i - step] if i >= step else 0
            predictor = [0, left, up, (left + up) // 2, _paeth(left, up, corner)][kind]
            line[i] = (line[i] + predictor) & 0xFF
        rows.append([tuple(line[x:x + step]) + ((255,) if step == 3 else ()) for x in range(0, stride, step)])
        previous = line
    return width, height, rows


_sheet_rows = None


def sheet_rows():
    """The shipped sheet's pixels as rows of (r, g, b, a)."""
    global _sheet_rows
    if _sheet_rows is None:
        with open(sheet_path(), "rb") as sheet:
            _sheet_rows = read_png(sheet.read())[2]
    return _sheet_rows


def tile_colours(rows, index, keep=lambda r, g, b, a: a == 255):
    """Colours of the tile's drawn pixels, white left out since text and border use it too."""
    colours = {(r << 16) | (g << 8) | b for row in rows for (r, g, b, a) in row[24 * index:24 * index + 24]
               if keep(r, g, b, a)}
    colours.discard(WHITE)
    return colours


# --- PNG files made to order ---------------------------------------------------------------

SIGNATURE = b"\x89PNG\r\n\x1a\n"
ADAM7 = ((0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2))


def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))


def ihdr(width, height, depth=8, colour_type=6, interlace=0):
    return chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, colour_type, 0, 0, interlace))


def png_file(width, height, rows, depth=8, colour_type=6, pixel_bytes=4, interlace=False, extra=b""):
    """A PNG of unfiltered rows (each the packed samples of one row); `extra` goes before IDAT.
    Interlacing needs whole-byte pixels of `pixel_bytes` each."""
    packer = zlib.compressobj(6)
    data = bytearray()
    if interlace:
        rows = list(rows)
        for x0, y0, dx, dy in ADAM7:
            for y in range(y0, height, dy):
                row = rows[y]
                data += packer.compress(b"\0" + b"".join(row[x * pixel_bytes:(x + 1) * pixel_bytes]
                                                        for x in range(x0, width, dx)))
    else:
        for row in rows:
            data += packer.compress(b"\0" + row)
    data += packer.flush()
    return (SIGNATURE + ihdr(width, height, depth, colour_type, 1 if interlace else 0) + extra +
            chunk(b"IDAT", bytes(data)) + chunk(b"IEND", b""))


# --- running on a prepared working directory -----------------------------------------------

def launch_in(session, workdir, name="program"):
    """Starts a copy in `workdir` as the test left it; its output goes to a log outside it."""
    log_path = os.path.join(session.root, f"{name}.log")
    with open(log_path, "wb") as log:
        process = session._spawn([session.binary], env=dict(session.env), cwd=workdir, stdout=log)
    program = Program(session, process, workdir, log_path)
    session.programs.append(program)
    program.wait_window()
    return program


def listing(directory):
    """Every entry below the directory with its kind, size and modification time."""
    entries = []
    for base, directories, files in os.walk(directory):
        for name in sorted(directories + files):
            path = os.path.join(base, name)
            status = os.lstat(path)
            entries.append((os.path.relpath(path, directory), status.st_mode, status.st_size, status.st_mtime_ns))
    return sorted(entries)


def resident_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise AssertionError(f"no VmRSS for process {pid}")
