#!/usr/bin/env python3
"""Draws the pictures of the Printing Shortcuts pages into 4-bit BMP files.

Each feature row of a shortcut shows a small picture of its chosen option
(the sheet upright or on its side, printed on one side or flipped over an
edge, printed in full or with less toner); the shortcut's own picture shows
a sheet being marked up when the settings no longer match the shortcut.
Magenta, the colour of each picture's top-left pixel, lets the page show
through.

Run from this folder: python3 draw_shortcut_pictures.py
It writes the .bmp files and shortcut_pictures.rc next to itself.
"""
import os

from draw_option_pictures import Canvas, DARK, HERE, INK, LIGHT, MID, PAPER, PRINT, SUN, TUNE

ROW = 32  # the row pictures' holders are 32 pixels square


def sheet(c, x0, y0, x1, y1, text=PRINT, lines=True):
    c.rect(x0, y0, x1, y1, PAPER)
    if lines:
        for y in range(y0 + 3, y1 - 1, 3):
            c.line(x0 + 2, y, x1 - 2, y, text)


def paper(landscape):
    c = Canvas(ROW, ROW)
    if landscape:
        sheet(c, 3, 8, 28, 23)
    else:
        sheet(c, 8, 3, 23, 28)
    return c


def sides(edge):
    c = Canvas(ROW, ROW)
    if edge is None:
        sheet(c, 8, 3, 23, 28)
        return c
    # The back sheet, then the front one and the edge it turns over.
    sheet(c, 12, 7, 27, 30, text=MID)
    sheet(c, 4, 1, 19, 24)
    if edge == "long":
        c.line(4, 1, 4, 24, TUNE, thick=2)
    else:
        c.line(4, 1, 19, 1, TUNE, thick=2)
    return c


def quality(economy):
    c = Canvas(ROW, ROW)
    sheet(c, 8, 3, 23, 28, text=LIGHT if economy else INK)
    if economy:
        c.rect(18, 20, 27, 30, SUN, outline=DARK)
    return c


def copies():
    c = Canvas(ROW, ROW)
    for k in (2, 1, 0):
        sheet(c, 4 + 5 * k, 1 + 3 * k, 19 + 5 * k, 22 + 3 * k, text=MID if k else PRINT)
    return c


def custom():
    c = Canvas(40, 40)
    sheet(c, 8, 3, 29, 36)
    # A pencil across the sheet: the settings were changed by hand.
    c.line(18, 30, 34, 12, SUN, thick=3)
    c.line(16, 32, 18, 30, INK, thick=2)
    return c


def economy_shortcut():
    c = Canvas(40, 40)
    sheet(c, 8, 3, 29, 36, text=LIGHT)
    # A drop of toner, half full: less of it on each page.
    c.rect(22, 22, 35, 37, PAPER, outline=DARK)
    c.rect(23, 30, 34, 36, INK, outline=None)
    return c


def main():
    pictures = {
        141: ("shortcut_custom", custom()), 354: ("shortcut_economy", economy_shortcut()),
        158: ("row_paper_portrait", paper(False)), 159: ("row_paper_landscape", paper(True)),
        160: ("row_one_sided", sides(None)), 161: ("row_long_edge", sides("long")),
        162: ("row_short_edge", sides("short")),
        163: ("row_quality_normal", quality(False)), 164: ("row_quality_economy", quality(True)),
        165: ("row_copies", copies()),
    }
    lines = [
        "// The Printing Shortcuts pages' pictures, drawn by draw_shortcut_pictures.py:",
        "// 141 the shortcut's picture while the settings differ from it, 354 the",
        "// economy shortcut's picture; 158 to 165 the row pictures (paper upright",
        "// and on its side, one-sided and flipped on the long or short edge, normal",
        "// and economy printing, copies).",
        "LANGUAGE 1033",
    ]
    for number in sorted(pictures):
        name = pictures[number][0] + ".bmp"
        pictures[number][1].save(name)
        lines.append('%d BITMAP "%s"' % (number, name))
    with open(os.path.join(HERE, "shortcut_pictures.rc"), "w") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
