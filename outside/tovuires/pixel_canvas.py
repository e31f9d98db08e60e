"""A picture as rows of pixels, with the few strokes the drawing scripts use.

The pixel values are whatever the script keeps: palette indexes or RGB
triples. `ink` is the outline a rectangle gets unless it is told otherwise.
"""

_INK = object()


class PixelCanvas:
    def __init__(self, width, height, fill, ink):
        self.w, self.h = width, height
        self.ink = ink
        self.px = [[fill] * width for _ in range(height)]

    def dot(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def rect(self, x0, y0, x1, y1, fill, outline=_INK):
        if outline is _INK:
            outline = self.ink
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                edge = x in (x0, x1) or y in (y0, y1)
                colour = outline if edge and outline is not None else fill
                if colour is not None:
                    self.dot(x, y, colour)

    def line(self, x0, y0, x1, y1, c, thick=1):
        steps = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(steps + 1):
            x = round(x0 + (x1 - x0) * i / steps)
            y = round(y0 + (y1 - y0) * i / steps)
            for dx in range(-(thick // 2), thick - thick // 2):
                for dy in range(-(thick // 2), thick - thick // 2):
                    self.dot(x + dx, y + dy, c)
