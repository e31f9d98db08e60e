#!/usr/bin/env python3
"""Draws the services page's pictures into 24-bit BMP files.

The page shows a banner over its rows (257, masked by 258), a small globe
beside the Internet-services list (276, masked by 387) and a picture on each
row's button (261 to 277, 388). The maintenance wizard pages show a picture
on their left (256, 259, 260, 267, 279, 281, 282): the printer at work, the
printed page the text beside it talks about.

Mask pictures are black where their image shows and white where the page
shows through. Row and wizard pictures are drawn on the dialog's face.

Run from this folder: python3 draw_service_pictures.py
It writes the .bmp files and service_pictures.rc next to itself.
"""
import os
import struct

from pixel_canvas import PixelCanvas

HERE = os.path.dirname(os.path.abspath(__file__))

FACE = (240, 240, 240)
INK = (0, 0, 0)
WHITE = (255, 255, 255)
PAPER = (252, 252, 248)
LIGHT = (205, 205, 205)
MID = (150, 150, 150)
DARK = (90, 90, 90)
BLUE = (30, 90, 200)
NAVY = (20, 40, 110)
SKY = (170, 200, 240)
RED = (210, 30, 30)
GREEN = (40, 150, 60)
AMBER = (245, 170, 20)
CYAN = (0, 170, 230)
MAGENTA = (220, 0, 140)
YELLOW = (250, 220, 0)
TEAL = (0, 128, 128)


class Canvas(PixelCanvas):
    def __init__(self, width, height, fill=FACE):
        super().__init__(width, height, fill, INK)

    def disc(self, cx, cy, r, fill, outline=INK):
        for y in range(cy - r, cy + r + 1):
            for x in range(cx - r, cx + r + 1):
                d = (x - cx) ** 2 + (y - cy) ** 2
                if d <= r * r:
                    edge = d > (r - 1.2) ** 2
                    self.dot(x, y, outline if edge and outline is not None else fill)

    def ring(self, cx, cy, rx, ry, c):
        for i in range(360):
            import math
            a = math.radians(i)
            self.dot(round(cx + rx * math.cos(a)), round(cy + ry * math.sin(a)), c)

    def save(self, name):
        stride = ((self.w * 3 + 3) // 4) * 4
        rows = []
        for y in range(self.h - 1, -1, -1):
            row = bytearray()
            for x in range(self.w):
                r, g, b = self.px[y][x]
                row += bytes((b, g, r))
            row.extend(b"\0" * (stride - len(row)))
            rows.append(bytes(row))
        bits = b"".join(rows)
        info = struct.pack("<IiiHHIIiiII", 40, self.w, self.h, 1, 24, 0, len(bits), 2835, 2835, 0, 0)
        header = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(bits), 0, 0, 14 + len(info))
        with open(os.path.join(HERE, name), "wb") as out:
            out.write(header + info + bits)

    def mask(self, background):
        """Black where this picture differs from `background`, else white."""
        m = Canvas(self.w, self.h, WHITE)
        for y in range(self.h):
            for x in range(self.w):
                if self.px[y][x] != background:
                    m.px[y][x] = INK
        return m


# ---- the pieces the pictures are made of ----

def printer(c, x, y, w, h, paper_out=0):
    """A desktop printer: body, paper slot, a sheet coming out, a light."""
    c.rect(x + w // 6, y, x + w - w // 6, y + h // 4, LIGHT)  # the input tray
    c.rect(x, y + h // 4, x + w, y + h, MID)
    c.rect(x + 4, y + h // 4 + 4, x + w - 4, y + h // 2, LIGHT)
    c.rect(x + w // 5, y + h * 3 // 5, x + w - w // 5, y + h * 3 // 5 + 3, INK, INK)  # output slot
    c.disc(x + w - 10, y + h - 9, 3, GREEN)
    if paper_out:
        c.rect(x + w // 5 + 2, y + h * 3 // 5 + 3, x + w - w // 5 - 2, y + h * 3 // 5 + 3 + paper_out, PAPER)


def sheet(c, x0, y0, x1, y1):
    c.rect(x0 + 3, y0 + 3, x1 + 3, y1 + 3, DARK, None)  # shadow
    c.rect(x0, y0, x1, y1, PAPER)


def text_lines(c, x0, y0, x1, y1, gap=6, colour=DARK, streaked=False):
    n = 0
    for y in range(y0, y1, gap):
        end = x1 - (n % 3) * (x1 - x0) // 6
        for x in range(x0, end):
            # A streaked page misses ink in bands across every line.
            if streaked and (x - x0) % 14 in (5, 6, 7):
                continue
            c.dot(x, y, colour)
            c.dot(x, y + 1, colour)
        n += 1


def colour_boxes(c, x, y, size, gap):
    for i, colour in enumerate((CYAN, MAGENTA, YELLOW, INK)):
        c.rect(x + i * (size + gap), y, x + i * (size + gap) + size, y + size, colour)


def square_and_cross(c, x, y, size, straight=True):
    c.rect(x, y, x + size, y + size, None, BLUE)
    c.rect(x + 1, y + 1, x + size - 1, y + size - 1, None, BLUE)
    cx = x + size * 2 + 6
    mid = size // 2
    shift = 0 if straight else 3
    c.line(cx + mid, y, cx + mid, y + mid, BLUE, 2)
    c.line(cx + mid + shift, y + mid, cx + mid + shift, y + size, BLUE, 2)
    c.line(cx, y + mid, cx + size, y + mid, BLUE, 2)


# ---- the maintenance wizards' pictures (the page's 90 x 110 frame) ----

WIZ_W, WIZ_H = 180, 220


def wizard_printer(paper_out):
    c = Canvas(WIZ_W, WIZ_H)
    printer(c, 20, 20, 140, 80, paper_out)
    return c


def calibrate_picture():
    """The printer lays down its alignment marks."""
    c = wizard_printer(4)
    sheet(c, 40, 112, 140, 205)
    square_and_cross(c, 52, 125, 24)
    square_and_cross(c, 52, 165, 24)
    return c


def aligned_patterns_picture():
    """The page after alignment: square and cross with straight lines."""
    c = Canvas(WIZ_W, WIZ_H)
    sheet(c, 20, 14, 156, 204)
    square_and_cross(c, 36, 40, 36)
    c.line(36, 100, 140, 100, LIGHT)
    square_and_cross(c, 36, 120, 36)
    c.line(30, 190, 40, 198, GREEN, 3)  # a tick: what a good page looks like
    c.line(40, 198, 58, 176, GREEN, 3)
    return c


def calibration_printing_picture():
    """The calibration page coming out of the printer."""
    c = wizard_printer(40)
    for i in range(4):
        c.line(58, 112 + i * 8, 122, 112 + i * 8, BLUE)
    c.disc(150, 170, 16, SKY, BLUE)
    c.line(150, 160, 150, 171, NAVY, 3)  # the clock's hands: it takes a moment
    c.line(150, 171, 158, 176, NAVY, 3)
    return c


def streaked_page_picture():
    """A page that needs cleaning: its lines broken by bands without ink."""
    c = Canvas(WIZ_W, WIZ_H)
    sheet(c, 20, 14, 156, 204)
    text_lines(c, 32, 30, 144, 110, streaked=True)
    for i, colour in enumerate((CYAN, MAGENTA, YELLOW)):
        x = 34 + i * 38
        c.rect(x, 130, x + 30, 180, colour)
        for y in range(130, 181):
            for band in (6, 7, 19, 20):
                c.dot(x + band, y, PAPER)
    return c


def cleaning_result_picture():
    """The result page of a cleaning: text and whole colour boxes."""
    c = Canvas(WIZ_W, WIZ_H)
    sheet(c, 20, 14, 156, 204)
    text_lines(c, 32, 30, 144, 100)
    colour_boxes(c, 34, 130, 24, 8)
    text_lines(c, 32, 170, 120, 190)
    return c


def configuration_page_picture():
    """The configuration page: a heading, a table of settings."""
    c = Canvas(WIZ_W, WIZ_H)
    sheet(c, 20, 14, 156, 204)
    c.rect(32, 26, 144, 38, NAVY, NAVY)
    for row in range(8):
        y = 50 + row * 18
        c.line(32, y + 12, 144, y + 12, LIGHT)
        for x in range(34, 80):
            c.dot(x, y + 4, DARK)
            c.dot(x, y + 5, DARK)
        for x in range(96, 96 + 10 + (row * 13) % 40):
            c.dot(x, y + 4, BLUE)
            c.dot(x, y + 5, BLUE)
    return c


def maintenance_picture():
    """The printer on its own: a maintenance step of the device."""
    c = wizard_printer(10)
    c.line(40, 150, 90, 200, DARK, 6)  # a spanner across the front
    c.disc(36, 146, 10, DARK, DARK)
    c.disc(36, 146, 4, FACE, FACE)
    c.disc(94, 204, 8, DARK, DARK)
    return c


# ---- the page's own pictures ----

ROW = 24  # a row button's picture


def icon():
    return Canvas(ROW, ROW)


def small_sheet(c, lines=True):
    c.rect(5, 2, 18, 21, PAPER)
    if lines:
        for y in (6, 9, 12, 15):
            c.line(8, y, 15, y, DARK)


def globe(c, cx, cy, r):
    c.disc(cx, cy, r, SKY, NAVY)
    c.ring(cx, cy, r // 2, r, NAVY)
    c.line(cx, cy - r, cx, cy + r, NAVY)
    c.line(cx - r, cy, cx + r, cy, NAVY)


def row_pictures():
    pictures = {}

    c = icon()  # 261: the configuration page
    small_sheet(c)
    c.rect(8, 17, 15, 18, NAVY, NAVY)
    pictures[261] = c

    c = icon()  # 262: calibrate the device
    small_sheet(c, False)
    c.line(11, 5, 11, 18, BLUE)
    c.line(7, 11, 16, 11, BLUE)
    c.rect(8, 7, 14, 15, None, BLUE)
    pictures[262] = c

    c = icon()  # 263: the device's own web server
    globe(c, 12, 12, 9)
    pictures[263] = c

    c = icon()  # 264: calibrate colour
    for i, colour in enumerate((CYAN, MAGENTA, YELLOW)):
        c.disc(8 + i * 4, 9 + (i % 2) * 6, 5, colour, None)
    c.rect(3, 3, 20, 20, None, INK)
    pictures[264] = c

    c = icon()  # 265: help with the printer's lights
    printer(c, 1, 4, 22, 16)
    c.disc(19, 15, 2, AMBER, INK)
    pictures[265] = c

    c = icon()  # 266: clean the print cartridges
    c.rect(6, 4, 17, 15, MID)
    c.rect(9, 15, 14, 18, DARK)
    for x in (9, 12, 15):
        c.line(x, 19, x - 1, 22, CYAN)
    pictures[266] = c

    c = icon()  # 269: the product support web site
    globe(c, 10, 10, 7)
    c.disc(17, 17, 5, AMBER)
    c.line(17, 14, 17, 17, INK)
    c.dot(17, 19, INK)
    pictures[269] = c

    c = icon()  # 270: the status of the printer
    printer(c, 1, 6, 22, 14)
    c.disc(18, 5, 4, GREEN)
    pictures[270] = c

    c = icon()  # 271: check the media available
    for i in range(4):
        c.rect(4 + i, 14 - i * 3, 19 + i, 17 - i * 3, PAPER)
    c.rect(2, 17, 21, 20, MID)
    pictures[271] = c

    c = icon()  # 272: manage the printer's queue
    for i in range(3):
        c.rect(3 + i * 4, 3 + i * 4, 13 + i * 4, 15 + i * 4, PAPER)
    pictures[272] = c

    c = icon()  # 273: the user documentation
    c.rect(3, 4, 11, 19, BLUE)
    c.rect(12, 4, 20, 19, BLUE)
    c.line(11, 4, 11, 19, NAVY)
    for y in (8, 11, 14):
        c.line(5, y, 9, y, WHITE)
        c.line(14, y, 18, y, WHITE)
    pictures[273] = c

    c = icon()  # 274: troubleshoot the printer
    c.disc(12, 12, 9, AMBER)
    c.line(9, 8, 12, 6, INK, 2)
    c.line(12, 6, 15, 8, INK, 2)
    c.line(15, 8, 12, 12, INK, 2)
    c.line(12, 12, 12, 14, INK, 2)
    c.dot(12, 17, INK)
    c.dot(13, 17, INK)
    pictures[274] = c

    c = icon()  # 275: supplies information
    for i, colour in enumerate((CYAN, MAGENTA, YELLOW, INK)):
        c.rect(2 + i * 5, 6, 6 + i * 5, 18, colour)
    pictures[275] = c

    c = icon()  # 277: service this device (the toolbox)
    c.rect(3, 9, 20, 19, RED)
    c.rect(8, 5, 15, 9, None, INK)
    c.line(3, 13, 20, 13, INK)
    pictures[277] = c

    c = icon()  # 388: the colour usage job log
    small_sheet(c, False)
    for i, colour in enumerate((CYAN, MAGENTA, YELLOW)):
        c.rect(7, 5 + i * 5, 7 + 3 + i * 2, 8 + i * 5, colour, None)
    pictures[388] = c
    return pictures


def banner():
    """The page's banner: a band with a printer and a page at its left."""
    c = Canvas(504, 40, WHITE)
    for y in range(4, 36):
        for x in range(0, 504):
            t = x / 503
            c.dot(x, y, (round(20 + 10 * t), round(40 + 60 * t), round(110 + 100 * t)))
    printer(c, 10, 6, 40, 28, 6)
    for i, colour in enumerate((CYAN, MAGENTA, YELLOW)):
        c.rect(60 + i * 14, 14, 70 + i * 14, 24, colour, INK)
    return c


def internet_logo():
    c = Canvas(40, 40, WHITE)
    globe(c, 20, 20, 16)
    return c


def main():
    pictures = {
        256: cleaning_result_picture(),
        259: configuration_page_picture(),
        260: calibration_printing_picture(),
        267: maintenance_picture(),
        279: aligned_patterns_picture(),
        281: streaked_page_picture(),
        282: calibrate_picture(),
    }
    for picture in pictures.values():
        picture.rect(0, 0, WIZ_W - 1, WIZ_H - 1, None)  # the picture's frame
    pictures.update(row_pictures())
    top = banner()
    pictures[257] = top
    pictures[258] = top.mask(WHITE)
    logo = internet_logo()
    pictures[276] = logo
    pictures[387] = logo.mask(WHITE)
    lines = [
        "// The services page's pictures, drawn by draw_service_pictures.py.",
        "// The page's banner 257 (mask 258) and Internet-services globe 276",
        "// (mask 387); the rows' pictures 261 to 277 and 388; the maintenance",
        "// wizards' pictures 256, 259, 260, 267, 279, 281 and 282.",
        "LANGUAGE 1033",
    ]
    for number in sorted(pictures):
        name = "service_%d.bmp" % number
        pictures[number].save(name)
        lines.append('%d BITMAP "%s"' % (number, name))
    with open(os.path.join(HERE, "service_pictures.rc"), "w") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
