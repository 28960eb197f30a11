#!/usr/bin/env python3
"""Draws the bullet sprite sheet gliv.png: nine 24 x 24 bullets in one row, each pointing up.

Every tile is a shape (a test per pixel centre, symmetric left-right) painted in three
colours: a dark one-pixel outline, the body, and a light core where the shape is thick
enough. Alpha is only 0 or 255, so the sprites stay crisp at 1:1 and under any rotation.

    python3 assets/make_gliv.py           rewrites assets/gliv.png (byte for byte the same)
    python3 assets/make_gliv.py --check   exits 1 if assets/gliv.png differs from what it would write

Python 3 standard library only.
"""

import math
import os
import struct
import sys
import zlib

TILE = 24
COUNT = 9
HERE = os.path.dirname(os.path.abspath(__file__))
OUTPUT = os.path.join(HERE, "gliv.png")


def inside_polygon(u, v, points):
    """Even-odd rule: is (u, v) inside the polygon?"""
    inside = False
    for (u1, v1), (u2, v2) in zip(points, points[1:] + points[:1]):
        if (v1 > v) != (v2 > v) and u < u1 + (v - v1) * (u2 - u1) / (v2 - v1):
            inside = not inside
    return inside


# Each shape takes (a, v): a = |u| >= 0 is the distance from the centre line, v grows downwards;
# both are measured from the tile's centre, so (0, -12) is the middle of the top edge.

def dart(a, v):
    """Arrowhead with a notched tail."""
    return inside_polygon(a, v, [(0, -11.5), (9.5, 9.5), (0, 3.5)])


def drop(a, v):
    """Elongated drop: a round tail with a long point in front."""
    radius = 6.2
    if a * a + (v - 4) ** 2 <= radius * radius:
        return True
    return -11.5 <= v <= 4 and a <= radius * (v + 11.5) / 15.5


def crystal(a, v):
    """Long diamond."""
    return a / 5.5 + abs(v - 0.5) / 11.5 <= 1


def star(a, v):
    """Five-pointed star with one point straight up."""
    points = []
    for k in range(10):
        radius = 11.5 if k % 2 == 0 else 4.6
        angle = -math.pi / 2 + k * math.pi / 5
        points.append((radius * math.cos(angle), 1.2 + radius * math.sin(angle)))
    return inside_polygon(a, v, points)


def comet(a, v):
    """Round head in front, flame tapering behind."""
    if a * a + (v + 4) ** 2 <= 6.5 * 6.5:
        return True
    return -4 <= v <= 11.5 and a <= 6.5 * (11.5 - v) / 15.5 + 0.4 * math.sin(v * 1.3) ** 2


def chevrons(a, v):
    """Two stacked chevrons."""
    if a > 9.5:
        return False
    for front in (-11.0, -3.0):
        depth = v - front - 0.9 * a
        if 0 <= depth <= 5.2:
            return True
    return False


def needle(a, v):
    """Thin needle with a sharp point and a small cross guard."""
    if -11.5 <= v <= -5:
        return a <= 2.1 * (v + 11.5) / 6.5
    if -5 < v <= 11.5 and a <= 2.1:
        return True
    return 5 <= v <= 7 and a <= 5


def kunai(a, v):
    """Leaf-shaped blade, short grip and a ring at the back."""
    if -11.5 <= v <= 1.5:
        return a <= 5.2 * math.sin(math.pi * (v + 11.5) / 15.5)
    if 1.5 < v <= 6.5 and a <= 1.6:
        return True
    distance = math.hypot(a, v - 8.8)
    return 1.4 <= distance <= 3.2


def arrow(a, v):
    """Arrow: broad head, shaft and fletching."""
    if inside_polygon(a, v, [(0, -11.5), (6.0, -3.0), (-6.0, -3.0)]):
        return True
    if -3.0 <= v <= 11.5 and a <= 1.6:
        return True
    return 4.0 <= v <= 11.5 and a <= 5.0 and v >= 3.0 + 1.1 * a


# (shape, outline, body, core, thickness a pixel needs for the core)
SPRITES = [
    (dart, (0, 50, 150), (0, 200, 255), (255, 255, 255), 1),
    (drop, (110, 0, 60), (240, 30, 140), (255, 190, 225), 2),
    (crystal, (0, 90, 30), (60, 215, 80), (215, 255, 215), 2),
    (star, (150, 90, 0), (255, 210, 0), (255, 250, 205), 2),
    (comet, (140, 40, 0), (255, 120, 0), (255, 235, 170), 3),
    (chevrons, (70, 0, 120), (175, 80, 255), (235, 210, 255), 2),
    (needle, (40, 80, 140), (170, 215, 255), (255, 255, 255), 2),
    (kunai, (0, 70, 70), (40, 200, 185), (205, 255, 250), 2),
    (arrow, (110, 60, 0), (255, 170, 40), (255, 240, 200), 2),
]


def erode(mask):
    """Keeps the pixels whose four neighbours are all set."""
    def at(x, y):
        return 0 <= x < TILE and 0 <= y < TILE and mask[y][x]
    return [[at(x, y) and at(x - 1, y) and at(x + 1, y) and at(x, y - 1) and at(x, y + 1)
             for x in range(TILE)] for y in range(TILE)]


def draw_tile(shape, outline, body, core, core_depth):
    """The tile's rows of (r, g, b, a)."""
    mask = [[shape(abs(x + 0.5 - TILE / 2), y + 0.5 - TILE / 2) for x in range(TILE)]
            for y in range(TILE)]
    inner = erode(mask)
    centre = inner
    for _ in range(core_depth):
        centre = erode(centre)
    rows = []
    for y in range(TILE):
        row = []
        for x in range(TILE):
            if not mask[y][x]:
                row.append((0, 0, 0, 0))
            elif not inner[y][x]:
                row.append(outline + (255,))
            elif centre[y][x]:
                row.append(core + (255,))
            else:
                row.append(body + (255,))
        rows.append(row)
    return rows


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def sheet_png():
    tiles = [draw_tile(*sprite) for sprite in SPRITES]
    raw = bytearray()
    for y in range(TILE):
        raw.append(0)  # filter: none
        for tile in tiles:
            for pixel in tile[y]:
                raw.extend(pixel)
    header = struct.pack(">IIBBBBB", TILE * COUNT, TILE, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def main(arguments):
    data = sheet_png()
    if arguments == ["--check"]:
        with open(OUTPUT, "rb") as existing:
            if existing.read() != data:
                print(f"{OUTPUT} differs from what make_gliv.py draws", file=sys.stderr)
                return 1
        return 0
    if arguments:
        print(__doc__, file=sys.stderr)
        return 2
    with open(OUTPUT, "wb") as output:
        output.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
