#!/usr/bin/env python3
"""Writes the chooser's bitmaps (our own drawings) into bitmaps/: the nine
16 by 16 tree images 125..133 on the magenta mask colour (closed group,
printer, search, component, current printer, open group, shared printer,
current shared printer, manual entry) and the options pages' picture 0x44D.
Run again only when the drawings change; the files are kept in the tree."""

import os
import struct

MAGENTA = (255, 0, 255)


def bmp(path, width, height, pixel):
    row = (width * 3 + 3) & ~3
    data = bytearray()
    for y in range(height - 1, -1, -1):  # bottom-up rows
        line = bytearray()
        for x in range(width):
            r, g, b = pixel(x, y)
            line += bytes((b, g, r))
        line += b"\0" * (row - len(line))
        data += line
    header = struct.pack("<2sIHHI", b"BM", 14 + 40 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + data)


def group(open_):
    def pixel(x, y):
        if 5 <= y <= 13 and 1 <= x <= 14:
            return (240, 200, 80) if not open_ or y > 7 else (250, 225, 140)
        if 3 <= y <= 4 and 1 <= x <= 6:
            return (220, 180, 60)
        return MAGENTA
    return pixel


def printer(mark, shared):
    def pixel(x, y):
        if shared and y >= 13 and 2 <= x <= 13:
            return (40, 120, 40)
        if 4 <= y <= 9 and 2 <= x <= 13:
            return (120, 120, 130)
        if 1 <= y <= 3 and 4 <= x <= 11:
            return (250, 250, 250)
        if 10 <= y <= 12 and 4 <= x <= 11:
            return (250, 250, 250)
        if mark and 5 <= y <= 6 and 11 <= x <= 12:
            return (30, 180, 30)
        return MAGENTA
    return pixel


def search(x, y):
    dx, dy = x - 6, y - 6
    if 9 <= dx * dx + dy * dy <= 20:
        return (40, 80, 160)
    if x >= 9 and y >= 9 and abs(x - y) <= 1:
        return (60, 60, 60)
    return MAGENTA


def component(x, y):
    return (60, 130, 200) if 3 <= x <= 12 and 3 <= y <= 12 and (x + y) % 3 else MAGENTA


def manual(x, y):
    if 2 <= y <= 13 and 3 <= x <= 12 and (x in (3, 12) or y in (2, 13) or y % 3 == 0):
        return (90, 90, 90)
    return MAGENTA


def page(x, y):
    dx, dy = x - 16, y - 16
    return (40, 100, 190) if dx * dx + dy * dy <= 140 else MAGENTA


here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "bitmaps")
os.makedirs(here, exist_ok=True)
drawings = [group(False), printer(False, False), search, component, printer(True, False), group(True),
            printer(False, True), printer(True, True), manual]
for i, pixel in enumerate(drawings):
    bmp(os.path.join(here, "tree_%d.bmp" % i), 16, 16, pixel)
bmp(os.path.join(here, "options_page.bmp"), 32, 32, page)
