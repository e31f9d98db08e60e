#!/usr/bin/env python3
"""Writes the chooser dialog's pictures (our own drawings) into bitmaps/:
the product pictures 117 (settings) and 123 (print time), the secure
destination mark 150, all on the magenta key colour, and the version box's
icon 1100 (32 by 32, 24-bit with its mask). Run again only when the
drawings change; the files are kept in the tree."""

import os
import struct

MAGENTA = (255, 0, 255)
HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "bitmaps")


def rows(width, height, pixel):
    row = (width * 3 + 3) & ~3
    data = bytearray()
    for y in range(height - 1, -1, -1):  # bottom-up rows
        line = bytearray()
        for x in range(width):
            r, g, b = pixel(x, y)
            line += bytes((b, g, r))
        line += b"\0" * (row - len(line))
        data += line
    return bytes(data)


def bmp(name, width, height, pixel):
    data = rows(width, height, pixel)
    header = struct.pack("<2sIHHI", b"BM", 14 + 40 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(header + info + data)


def ico(name, size, pixel):
    colour = rows(size, size, lambda x, y: pixel(x, y) or (0, 0, 0))
    mask_row = ((size + 31) // 32) * 4
    mask = bytearray()
    for y in range(size - 1, -1, -1):
        bits = bytearray(mask_row)
        for x in range(size):
            if pixel(x, y) is None:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    info = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 24, 0, len(colour) + len(mask), 0, 0, 0, 0)
    image = info + colour + bytes(mask)
    head = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", size, size, 0, 0, 1, 24, len(image), 22)
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(head + image)


def product(accent):
    # A printer with a sheet coming out, the accent colour on its panel.
    def pixel(x, y):
        if 4 <= y <= 11 and 10 <= x <= 29:
            return (250, 250, 250) if x not in (10, 29) and y != 4 else (150, 150, 160)
        if 12 <= y <= 25 and 3 <= x <= 36:
            if 15 <= y <= 17 and 28 <= x <= 33:
                return accent
            return (90, 95, 110) if y in (12, 25) or x in (3, 36) else (160, 165, 180)
        if 26 <= y <= 35 and 8 <= x <= 31:
            return (250, 250, 250) if 28 <= y <= 33 and 11 <= x <= 28 and y % 2 else (230, 230, 235)
        return MAGENTA
    return pixel


def secure(x, y):
    # A padlock.
    dx = x - 8
    if 2 <= y <= 7 and 4 <= x <= 11 and (x in (4, 5, 10, 11) or y in (2, 3)):
        return (120, 120, 130)
    if 7 <= y <= 14 and 2 <= x <= 13:
        return (20, 20, 20) if 9 <= y <= 11 and abs(dx) <= 0 else (220, 170, 40)
    return MAGENTA


def version_icon(x, y):
    # A blue disc with a white "i"; outside the disc is the mask.
    dx, dy = x - 15.5, y - 15.5
    if dx * dx + dy * dy > 15 * 15:
        return None
    if 14 <= x <= 17 and (7 <= y <= 9 or 12 <= y <= 24):
        return (255, 255, 255)
    return (30, 90, 200)


if __name__ == "__main__":
    os.makedirs(HERE, exist_ok=True)
    bmp("product.bmp", 40, 40, product((40, 120, 220)))
    bmp("product_print.bmp", 40, 40, product((40, 180, 60)))
    bmp("secure.bmp", 16, 16, secure)
    ico("version.ico", 32, version_icon)
