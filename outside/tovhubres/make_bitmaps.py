#!/usr/bin/env python3
"""Writes the hub's bitmaps (our own drawings) into bitmaps/: the status
picture 290 (a printer in the ring at rest), the 55 frames 210..264 of the busy animation (a dot that goes
round a ring) and the dialog logo 0x44E (a mark on the logo key colour).
Run again only when the drawings change; the files are kept in the tree."""

import math
import os
import struct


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


here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "bitmaps")
os.makedirs(here, exist_ok=True)

SIZE = 32
RING = (0x3B, 0x9B, 0xD0)
DOT = (0x37, 0x79, 0x2A)


def ring_pixel(angle_dot):
    def pixel(x, y):
        cx = cy = (SIZE - 1) / 2
        d = math.hypot(x - cx, y - cy)
        if angle_dot is not None:
            dx = cx + 11 * math.cos(angle_dot)
            dy = cy + 11 * math.sin(angle_dot)
            if math.hypot(x - dx, y - dy) <= 3.5:
                return DOT
        if 10 <= d <= 12:
            return RING
        return (255, 255, 255)
    return pixel


GLYPH = (0x50, 0x50, 0x50)


def still_pixel(x, y):
    # The ring at rest holds a small printer: a picture that does not read
    # as work going on.
    if 11 <= x <= 20 and 9 <= y <= 12:  # the sheet going in
        return (255, 255, 255) if 12 <= x <= 19 and y >= 10 else GLYPH
    if 9 <= x <= 22 and 13 <= y <= 19:  # the body
        return GLYPH
    if 11 <= x <= 20 and 20 <= y <= 22:  # the sheet coming out
        return (255, 255, 255) if 12 <= x <= 19 and y <= 21 else GLYPH
    return ring_pixel(None)(x, y)


bmp(os.path.join(here, "status_still.bmp"), SIZE, SIZE, still_pixel)
for i in range(55):
    bmp(os.path.join(here, "busy_%02d.bmp" % i), SIZE, SIZE, ring_pixel(2 * math.pi * i / 55))

KEY = (0x01, 0x47, 0xBE)  # the logo's transparent colour 0xBE4701 as red, green, blue


def logo(x, y):
    if 2 <= y < 14 and 2 <= x < 46 and (x // 4 + y // 4) % 2 == 0:
        return (0x14, 0x52, 0x8B)
    return KEY


bmp(os.path.join(here, "dialog_logo.bmp"), 48, 16, logo)
