#!/usr/bin/env python3
"""Draws the sample picture of the README: a smiling sun over a hill, 96 x 96 RGB, as PNG."""
import math
import struct
import sys
import zlib

W = H = 96


def pixel(x, y):
    cx, cy = 48.0, 40.0
    d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
    sky = (90, 170, 230)
    hill = 70 + 10 * math.sin(x / 12.0)
    if y > hill:
        return (40, 140 - int(y - hill), 50)
    if d < 22:
        # face with two eyes and a smile
        for ex in (40, 56):
            if math.hypot(x + 0.5 - ex, y + 0.5 - 34) < 3:
                return (60, 30, 20)
        if 9 < d < 13 and y + 0.5 > cy + 3:
            return (200, 60, 30)
        return (250, 210, 40)
    angle = math.atan2(y + 0.5 - cy, x + 0.5 - cx)
    if d < 32 and math.cos(angle * 12) > 0.6:
        return (250, 150, 30)
    return sky


def write_png(path, width, height, pixel):
    """Writes an 8-bit RGB PNG whose pixel (x, y), y from the top, is pixel(x, y)."""
    rows = b"".join(b"\0" + bytes(c for x in range(width) for c in pixel(x, y)) for y in range(height))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


if __name__ == "__main__":
    write_png(sys.argv[1] if len(sys.argv) > 1 else "sample.png", W, H, pixel)
