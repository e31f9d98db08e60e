#!/usr/bin/env python3
"""Draws the pictures of the option dialogs into 4-bit BMP files.

The folding adjustments dialog shows two pictures: the folded sheet as seen
from its edge (which fold, printed side in or out, the fold being tuned in
red) and the stack the finisher delivers (sheet order, printed side). The
image shift dialog shows a page and arrows that point the way the image is
moved. Magenta, the colour of each picture's top-left pixel, lets the dialog
show through.

Run from this folder: python3 draw_option_pictures.py
It writes the .bmp files and option_pictures.rc next to itself.
"""
import os
import struct

from pixel_canvas import PixelCanvas

HERE = os.path.dirname(os.path.abspath(__file__))

PALETTE = [
    (255, 0, 255),    # 0 see-through
    (0, 0, 0),        # 1 outline
    (255, 255, 255),  # 2 paper
    (200, 200, 200),  # 3 light grey
    (110, 110, 110),  # 4 dark grey
    (30, 90, 200),    # 5 printed side
    (210, 30, 30),    # 6 the fold being tuned
    (170, 200, 240),  # 7 light blue
    (236, 196, 160),  # 8 skin
    (60, 140, 60),    # 9 grass
    (250, 210, 60),   # 10 sun
    (60, 60, 60),     # 11 shadow
    (150, 150, 150),  # 12 mid grey
    (120, 80, 50),    # 13 hair
    (240, 240, 240),  # 14 the dialog's face (pictures copied without a key)
]
KEY, INK, PAPER, LIGHT, DARK, PRINT, TUNE, SKY, SKIN, GRASS, SUN, SHADOW, MID, HAIR, FACE = range(15)

DIGITS = {
    "1": ["010", "110", "010", "010", "111"],
    "2": ["111", "001", "111", "100", "111"],
    "3": ["111", "001", "111", "001", "111"],
}


class Canvas(PixelCanvas):
    def __init__(self, width, height):
        super().__init__(width, height, KEY, INK)

    def dashed(self, x0, y0, x1, y1, c):
        steps = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(steps + 1):
            if (i // 4) % 2 == 0:
                self.dot(round(x0 + (x1 - x0) * i / steps), round(y0 + (y1 - y0) * i / steps), c)

    def digit(self, x, y, text, c, scale=3):
        for k, ch in enumerate(text):
            for row, bits in enumerate(DIGITS[ch]):
                for col, bit in enumerate(bits):
                    if bit == "1":
                        for sx in range(scale):
                            for sy in range(scale):
                                self.dot(x + k * 4 * scale + col * scale + sx, y + row * scale + sy, c)

    def arrow(self, x0, y0, x1, y1, c, thick=3):
        self.line(x0, y0, x1, y1, c, thick)
        dx, dy = x1 - x0, y1 - y0
        length = max((dx * dx + dy * dy) ** 0.5, 1)
        ux, uy = dx / length, dy / length
        for side in (-1, 1):
            hx = x1 - ux * 9 + side * uy * 6
            hy = y1 - uy * 9 - side * ux * 6
            self.line(x1, y1, round(hx), round(hy), c, thick)

    def save(self, name):
        width, height = self.w, self.h
        stride = ((width * 4 + 31) // 32) * 4
        rows = []
        for y in range(height - 1, -1, -1):
            row = bytearray()
            for x in range(0, width, 2):
                hi = self.px[y][x]
                lo = self.px[y][x + 1] if x + 1 < width else 0
                row.append((hi << 4) | lo)
            row.extend(b"\0" * (stride - len(row)))
            rows.append(bytes(row))
        bits = b"".join(rows)
        palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in PALETTE)
        palette += b"\0" * (16 * 4 - len(palette))
        info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 4, 0, len(bits), 2835, 2835, 16, 0)
        offset = 14 + len(info) + len(palette)
        header = struct.pack("<2sIHHI", b"BM", offset + len(bits), 0, 0, offset)
        with open(os.path.join(HERE, name), "wb") as out:
            out.write(header + info + palette + bits)


# ---- folding adjustments ----

W, H = 120, 260

# The fold positions across the sheet's width (0 to 1) for each kind.
FOLDS = {1: [0.5], 2: [0.42], 3: [1 / 3, 2 / 3], 4: [1 / 3, 2 / 3]}


def sheet_face(c, landscape, kind, tuned):
    """The open sheet seen from the front, with its fold lines."""
    if landscape:
        x0, y0, x1, y1 = 8, 14, 111, 86
    else:
        x0, y0, x1, y1 = 24, 8, 95, 110
    c.rect(x0, y0, x1, y1, PAPER)
    for i in range(4):
        y = y0 + 10 + i * (y1 - y0 - 20) // 4
        c.line(x0 + 8, y, x1 - 8, y, LIGHT)
    for n, at in enumerate(FOLDS.get(kind, [])):
        x = round(x0 + (x1 - x0) * at)
        if tuned == n + 1:
            c.line(x, y0 - 6, x, y1 + 6, TUNE, 3)
            c.digit(x + 4, y1 + 8, str(n + 1), TUNE, 2)
        else:
            c.dashed(x, y0 + 1, x, y1 - 1, DARK)


def sheet_edge(c, kind, inward, tuned, top=150):
    """The folded sheet seen from its edge: the printed side in blue."""
    out = PRINT if not inward else INK
    inside = PRINT if inward else INK
    left, right = 20, 100
    if kind in (1, 2):
        # One fold: two leaves meeting at the fold on the left.
        short = 0 if kind == 1 else 14
        c.line(left, top + 40, right, top + 40, out, 3)
        c.line(left, top + 30, right - short, top + 30, out, 3)
        c.line(left + 2, top + 36, right - 2, top + 36, inside, 1)
        c.line(left + 2, top + 33, right - short - 2, top + 33, inside, 1)
        c.line(left, top + 30, left - 8, top + 35, TUNE if tuned == 1 else out, 3)
        c.line(left - 8, top + 35, left, top + 40, TUNE if tuned == 1 else out, 3)
    elif kind == 3:
        # Letter fold: the two outer thirds folded over one another.
        c.line(left, top + 50, right, top + 50, out, 3)
        c.line(left, top + 40, right, top + 40, out, 3)
        c.line(left + 4, top + 30, right, top + 30, out, 3)
        c.line(left + 2, top + 46, right - 2, top + 46, inside, 1)
        c.line(left + 6, top + 34, right - 2, top + 34, inside, 1)
        c.line(right, top + 40, right + 8, top + 45, TUNE if tuned == 2 else out, 3)
        c.line(right + 8, top + 45, right, top + 50, TUNE if tuned == 2 else out, 3)
        c.line(left, top + 40, left - 6, top + 35, TUNE if tuned == 1 else out, 3)
        c.line(left - 6, top + 35, left + 4, top + 30, TUNE if tuned == 1 else out, 3)
    elif kind == 4:
        # Z fold: three leaves zigzag.
        c.line(left, top + 20, right, top + 40, out, 3)
        c.line(right, top + 40, left, top + 60, TUNE if tuned == 2 else out, 3)
        c.line(left, top + 20, right, top + 0, TUNE if tuned == 1 else out, 3)
        c.line(left + 6, top + 22, right - 6, top + 38, inside, 1)
        c.line(right - 6, top + 42, left + 6, top + 58, inside, 1)
    else:
        c.line(left, top + 40, right, top + 40, out, 3)


def left_picture(kind, landscape, inward, tuned):
    c = Canvas(W, H)
    sheet_face(c, landscape, kind, tuned)
    sheet_edge(c, kind, inward, tuned)
    return c


def right_picture(kind, inward, reverse):
    """Three folded sheets as the finisher stacks them, numbered in order."""
    c = Canvas(W, H)
    c.rect(10, 200, 109, 212, LIGHT)
    order = ["3", "2", "1"] if not reverse else ["1", "2", "3"]
    for k in range(3):
        y = 40 + k * 52
        if kind == 0:
            c.rect(20, y, 80, y + 8, PAPER)
        else:
            colour = PRINT if not inward else INK
            c.line(20, y, 82, y, colour, 3)
            c.line(20, y + 10, 82, y + 10, colour, 3)
            opening = 20 if not (kind == 3 and reverse) else 82
            fold = 82 if opening == 20 else 20
            c.line(fold, y, fold + (6 if fold > 50 else -6), y + 5, colour, 3)
            c.line(fold + (6 if fold > 50 else -6), y + 5, fold, y + 10, colour, 3)
        c.digit(92, y - 2, order[k], INK, 3)
    c.arrow(60, 232, 60, 214, DARK, 2)
    return c


def fold_pictures():
    pictures = {}
    # Per kind and orientation: tuning fold 1, neither tuned (clear,
    # inward), the stack (inward clear/set x reverse clear/set), tuning
    # fold 2 (the kinds with two folds).
    layout = {
        1: {"landscape": [426, 432, 431, 428, 427, 430, 429, None], "portrait": [433, 439, 438, 435, 434, 437, 436, None]},
        2: {"landscape": [412, 418, 417, 414, 413, 416, 415, None], "portrait": [419, 425, 424, 421, 420, 423, 422, None]},
        3: {"landscape": [396, 397, 398, 399, 400, 401, 402, None], "portrait": [403, 404, 405, 407, 408, 409, 410, None]},
        4: {"landscape": [440, 441, 442, 443, 444, 445, 446, 447], "portrait": [448, 449, 450, 451, 452, 453, 454, 455]},
    }
    for kind, orientations in layout.items():
        for orientation, ids in orientations.items():
            land = orientation == "landscape"
            tune1, clear, inward, r00, r10, r01, r11, tune2 = ids
            pictures[tune1] = left_picture(kind, land, False, 1)
            pictures[clear] = left_picture(kind, land, False, 0)
            pictures[inward] = left_picture(kind, land, True, 0)
            pictures[r00] = right_picture(kind, False, False)
            pictures[r10] = right_picture(kind, True, False)
            pictures[r01] = right_picture(kind, False, True)
            pictures[r11] = right_picture(kind, True, True)
            if tune2:
                pictures[tune2] = left_picture(kind, land, False, 2)
    # Without a fold kind: the flat sheet and its plain stack.
    pictures[411] = left_picture(0, False, False, 0)
    pictures[406] = right_picture(0, False, False)
    return pictures


# ---- image shift ----

def page(landscape, duplex):
    """The page the dialog copies whole into its 200 by 200 picture."""
    c = Canvas(200, 200)
    c.rect(0, 0, 199, 199, FACE, None)
    if duplex:
        # Front and back, the back page behind the front one.
        x0, y0, x1, y1 = (40, 55, 175, 150) if landscape else (60, 30, 150, 170)
        c.rect(x0 - 16, y0 - 14, x1 - 16, y1 - 14, LIGHT)
        c.rect(x0, y0, x1, y1, PAPER)
    else:
        x0, y0, x1, y1 = 55, 25, 145, 175
        c.rect(x0, y0, x1, y1, PAPER)
    for i in range(5):
        y = y0 + 10 + i * (y1 - y0 - 20) // 5
        c.line(x0 + 8, y, x1 - 8, y, SKY, 2)
    return c


def shift_arrow(dx, dy):
    c = Canvas(28, 28)
    c.arrow(14 - dx * 10, 14 - dy * 10, 14 + dx * 10, 14 + dy * 10, PRINT, 3)
    return c


def shift_pictures():
    return {
        534: page(False, False),
        533: page(False, True),
        532: page(True, True),
        531: shift_arrow(1, 0),
        535: shift_arrow(-1, 0),
        530: shift_arrow(0, 1),
        529: shift_arrow(0, -1),
    }


# ---- image enhancement ----

PW, PH = 160, 100


def disc(c, cx, cy, r, colour):
    for y in range(cy - r, cy + r + 1):
        for x in range(cx - r, cx + r + 1):
            if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                c.dot(x, y, colour)


def face(eyes, sharp=True):
    """A portrait: the eyes' colour shows red-eye, a blurred outline no focus."""
    c = Canvas(PW, PH)
    c.rect(0, 0, PW - 1, PH - 1, SKY)
    disc(c, 78, 50, 34, HAIR)
    disc(c, 78, 56, 28, SKIN)
    for ex in (66, 90):
        disc(c, ex, 50, 5, PAPER)
        disc(c, ex, 50, 3, eyes)
    c.line(70, 70, 86, 70, TUNE, 2)
    if not sharp:
        for y in range(20, 92, 3):
            c.dot(44 + (y % 6), y, SKIN)
            c.dot(112 - (y % 6), y, SKIN)
        c.dashed(50, 28, 106, 28, SKY)
    return c


def landscape_scene(sky, ground, sun=SUN, shadow=SHADOW, edge=1, steps=0):
    """A house on a meadow under the sun, drawn with the given tones."""
    c = Canvas(PW, PH)
    c.rect(0, 0, PW - 1, 60, sky, None)
    c.rect(0, 61, PW - 1, PH - 1, ground, None)
    disc(c, 128, 18, 10, sun)
    c.rect(30, 40, 80, 78, PAPER, INK)
    c.rect(46, 56, 60, 78, shadow, INK)
    # The roof: its slope drawn in steps (jagged) or straight.
    for k in range(edge):
        if steps:
            for x in range(26, 56):
                y = 40 - ((x - 26) // steps) * steps * 14 // 30
                c.dot(x, y - k, INK)
            for x in range(55, 86):
                y = 26 + ((x - 55) // steps) * steps * 14 // 30
                c.dot(x, y - k, INK)
        else:
            c.line(26, 40 - k, 55, 26 - k, INK)
            c.line(55, 26 - k, 85, 40 - k, INK)
    c.rect(0, 0, PW - 1, PH - 1, None, INK)
    return c


def enhancement_pictures():
    return {
        194: face(SHADOW),
        460: face(TUNE), 461: face(SHADOW),                  # red-eye removal off, on
        462: face(SHADOW, sharp=False), 463: face(SHADOW),   # smart focus off, on
        # Contrast: the scene from flat to strong tones.
        464: landscape_scene(LIGHT, MID), 465: landscape_scene(SKY, MID),
        466: landscape_scene(SKY, GRASS), 467: landscape_scene(PRINT, GRASS, shadow=INK),
        # Digital flash: the door's shadow lit more at each step.
        468: landscape_scene(SKY, GRASS, shadow=INK), 469: landscape_scene(SKY, GRASS, shadow=SHADOW),
        470: landscape_scene(SKY, GRASS, shadow=DARK), 471: landscape_scene(SKY, GRASS, shadow=MID),
        # Sharpness: the roof's edge from soft to crisp.
        472: landscape_scene(SKY, GRASS, edge=1), 473: landscape_scene(SKY, GRASS, edge=2),
        474: landscape_scene(SKY, GRASS, edge=3), 475: landscape_scene(SKY, GRASS, edge=4),
        # Smoothing: the roof's steps from jagged to smooth.
        476: landscape_scene(SKY, GRASS, edge=2, steps=8), 477: landscape_scene(SKY, GRASS, edge=2, steps=5),
        478: landscape_scene(SKY, GRASS, edge=2, steps=2), 479: landscape_scene(SKY, GRASS, edge=2),
    }


def main():
    lines = [
        "// The option dialogs' pictures, drawn by draw_option_pictures.py.",
        "// Folding adjustments: 396 to 455 (the folded sheet and the stack per",
        "// fold kind, orientation and switches). Image shift: 529 to 535 (the",
        "// pages and the arrows of the shift's direction). Image enhancement: 194",
        "// and 460 to 479 (each feature's levels, named by the GPD's item texts).",
        "LANGUAGE 1033",
    ]
    for pictures, prefix in ((fold_pictures(), "fold"), (shift_pictures(), "shift"),
                             (enhancement_pictures(), "enhance")):
        for number in sorted(pictures):
            name = "%s_%d.bmp" % (prefix, number)
            pictures[number].save(name)
            lines.append('%d BITMAP "%s"' % (number, name))
    with open(os.path.join(HERE, "option_pictures.rc"), "w") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
