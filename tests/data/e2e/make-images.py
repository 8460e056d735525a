#!/usr/bin/env python3
"""Draws the test dialog's pictures: a panel, a gem and four button states (RGBA PNG)."""
import os
import struct
import zlib

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "assets", "images")


def save_png(name, width, height, pixel):
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(pixel(x, y))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows), 9))
    data += chunk(b"IEND", b"")
    with open(os.path.join(HERE, name), "wb") as out:
        out.write(data)


def framed(width, height, fill, edge, border):
    def pixel(x, y):
        inside = border <= x < width - border and border <= y < height - border
        return (*(fill if inside else edge), 255)
    return pixel


def gem(x, y):
    # A cut stone: a diamond outline split into facets by its diagonals.
    cx, cy, r = 31.5, 31.5, 28
    dx, dy = abs(x - cx), abs(y - cy)
    if dx + dy > r:
        return (0, 0, 0, 0)
    if dx + dy > r - 3:
        return (250, 240, 255, 255)
    light = x < cx
    top = y < cy
    colours = {(True, True): (120, 200, 255), (False, True): (60, 140, 230),
               (True, False): (40, 100, 200), (False, False): (20, 60, 160)}
    return (*colours[(light, top)], 255)


save_png("panel.png", 440, 320, framed(440, 320, (24, 44, 58), (212, 175, 55), 4))
save_png("gem.png", 64, 64, gem)
for name, fill in (("normal", (70, 80, 96)), ("pressed", (40, 46, 56)), ("hover", (100, 112, 132)),
                   ("on", (190, 150, 40))):
    save_png("button-%s.png" % name, 120, 36, framed(120, 36, fill, (230, 230, 230), 2))
