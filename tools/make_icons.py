#!/usr/bin/env python3
"""Draws the application icon (a viewfinder mark: four light corner brackets
around a small focus diamond with a red centre dot, on a rounded square in an
indigo-to-navy gradient, transparent corners) and writes config/icons/
32x32.png, 128x128.png, 128x128@2x.png and 256x256.png. Standard library only.

Run from anywhere: python3 tools/make_icons.py
"""
import os
import struct
import zlib

SS = 4  # supersampling per axis

INDIGO = (46, 30, 110)   # top
NAVY = (13, 19, 48)      # bottom, the window background #0D1330
LIGHT = (236, 240, 255)
RED = (232, 52, 64)


def lerp(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def inside_rounded_square(x, y, r):
    # unit square [0,1]^2 with corner radius r
    cx = min(max(x, r), 1 - r)
    cy = min(max(y, r), 1 - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def in_brackets(x, y):
    # Four L-shaped corner brackets of a frame from 0.22 to 0.78.
    lo, hi, arm, th = 0.22, 0.78, 0.17, 0.055
    for (cx, sx) in ((lo, 1), (hi, -1)):
        for (cy, sy) in ((lo, 1), (hi, -1)):
            dx = (x - cx) * sx
            dy = (y - cy) * sy
            if 0 <= dx <= arm and 0 <= dy <= th:
                return True
            if 0 <= dy <= arm and 0 <= dx <= th:
                return True
    return False


def in_diamond_ring(x, y):
    d = abs(x - 0.5) + abs(y - 0.5)
    return 0.085 <= d <= 0.13


def in_dot(x, y):
    return (x - 0.5) ** 2 + (y - 0.5) ** 2 <= 0.045 ** 2


def sample(x, y):
    """RGBA (floats 0..255) of the icon at unit coordinates."""
    if not inside_rounded_square(x, y, 0.2):
        return (0.0, 0.0, 0.0, 0.0)
    rgb = lerp(INDIGO, NAVY, y)
    if in_dot(x, y):
        rgb = RED
    elif in_brackets(x, y) or in_diamond_ring(x, y):
        rgb = LIGHT
    return (rgb[0], rgb[1], rgb[2], 255.0)


def render(size):
    rows = []
    n = size * SS
    for py in range(size):
        row = bytearray()
        for px in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SS):
                for sx in range(SS):
                    x = (px * SS + sx + 0.5) / n
                    y = (py * SS + sy + 0.5) / n
                    r, g, b, a = sample(x, y)
                    acc[0] += r * a
                    acc[1] += g * a
                    acc[2] += b * a
                    acc[3] += a
            alpha = acc[3] / (SS * SS)
            if acc[3] > 0:
                row += bytes(round(acc[i] / acc[3]) for i in range(3))
            else:
                row += b"\0\0\0"
            row.append(round(alpha))
        rows.append(bytes(row))
    return rows


def png(size, rows):
    def chunk(kind, data):
        c = struct.pack(">I", len(data)) + kind + data
        return c + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    raw = b"".join(b"\0" + r for r in rows)
    ihdr = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "config", "icons")
    os.makedirs(out, exist_ok=True)
    for name, size in (("32x32.png", 32), ("128x128.png", 128),
                       ("128x128@2x.png", 256), ("256x256.png", 256)):
        with open(os.path.join(out, name), "wb") as f:
            f.write(png(size, render(size)))


if __name__ == "__main__":
    main()
