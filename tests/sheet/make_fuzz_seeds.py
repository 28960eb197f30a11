#!/usr/bin/env python3
"""Writes the PNG fuzzer's seed corpus, fuzz/seeds/png/: one tiny file per colour type, bit
depth, transparency and interlace the decoder reads, plus one carrying chunks it ignores.

    python3 tests/sheet/make_fuzz_seeds.py

Python 3 standard library only; the output is the same on every run.
"""

import os
import shutil
import struct
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
OUTPUT = os.path.join(ROOT, "fuzz", "seeds", "png")
CHANNELS = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}
ADAM7 = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]
WIDTH, HEIGHT = 11, 6


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def scanline(samples, depth):
    out = bytearray([0])
    if depth == 16:
        for s in samples:
            out += struct.pack(">H", s)
    elif depth == 8:
        out += bytes(samples)
    else:
        bits, count = 0, 0
        for s in samples:
            bits, count = (bits << depth) | s, count + depth
            if count == 8:
                out.append(bits)
                bits, count = 0, 0
        if count:
            out.append(bits << (8 - count))
    return out


def png(colour, depth, interlaced=False, palette=b"", trns=b"", extra=()):
    channels = CHANNELS[colour]
    top = (1 << depth) - 1 if colour != 3 else min(len(palette) // 3, 1 << depth) - 1

    def sample(x, y, c):
        return (x * 7 + y * 13 + c * 5 + x * y) % (top + 1)

    passes = ADAM7 if interlaced else [(0, 0, 1, 1)]
    raw = bytearray()
    for x0, y0, dx, dy in passes:
        if x0 >= WIDTH:
            continue
        for y in range(y0, HEIGHT, dy):
            raw += scanline([sample(x, y, c) for x in range(x0, WIDTH, dx) for c in range(channels)], depth)
    out = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", WIDTH, HEIGHT, depth, colour, 0, 0, int(interlaced)))
    for kind, data in extra:
        out += chunk(kind, data)
    if palette:
        out += chunk(b"PLTE", palette)
    if trns:
        out += chunk(b"tRNS", trns)
    return out + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")


PALETTE = bytes(v for i in range(16) for v in (i * 37 % 256, i * 91 % 256, 255 - i * 16))

SEEDS = {
    "grey1": png(0, 1), "grey2": png(0, 2), "grey4": png(0, 4), "grey8": png(0, 8), "grey16": png(0, 16),
    "grey8_trns": png(0, 8, trns=struct.pack(">H", 20)),
    "grey16_trns": png(0, 16, trns=struct.pack(">H", 20)),
    "rgb8": png(2, 8), "rgb16": png(2, 16),
    "rgb8_trns": png(2, 8, trns=struct.pack(">HHH", 5, 10, 15)),
    "rgb16_trns": png(2, 16, trns=struct.pack(">HHH", 5, 10, 15)),
    "palette1": png(3, 1, palette=PALETTE[:6]), "palette2": png(3, 2, palette=PALETTE[:12]),
    "palette4": png(3, 4, palette=PALETTE), "palette8": png(3, 8, palette=PALETTE),
    "palette8_trns": png(3, 8, palette=PALETTE, trns=bytes([0, 128, 255, 64])),
    "grey_alpha8": png(4, 8), "grey_alpha16": png(4, 16),
    "rgba8": png(6, 8), "rgba16": png(6, 16),
    "rgba8_adam7": png(6, 8, interlaced=True),
    "palette4_adam7": png(3, 4, interlaced=True, palette=PALETTE, trns=bytes([0, 255])),
    "grey16_adam7": png(0, 16, interlaced=True),
    "rgb8_ignored_chunks": png(2, 8, extra=[(b"gAMA", struct.pack(">I", 45455)), (b"tEXt", b"Title\0seed"),
                                            (b"sBIT", bytes([5, 6, 5])), (b"pHYs", struct.pack(">IIB", 2835, 2835, 1))]),
}


def main():
    os.makedirs(OUTPUT, exist_ok=True)
    for name, data in SEEDS.items():
        with open(os.path.join(OUTPUT, name + ".png"), "wb") as f:
            f.write(data)
    shutil.copyfile(os.path.join(ROOT, "assets", "gliv.png"), os.path.join(OUTPUT, "gliv.png"))


if __name__ == "__main__":
    main()
