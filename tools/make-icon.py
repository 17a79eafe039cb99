#!/usr/bin/env python3
"""Draws Varnhold's icon, a green wire-frame cube with a dark top, as a 32x32 XPM.

The picture is ours, drawn here from a few points; run this script to remake
ui/icons/varnhold.xpm after changing it.
"""
import sys

SIZE = 32
# The cube's corners in pixels: the top face is a rhombus, the sides drop below it.
TOP = [(16, 3), (29, 9), (16, 15), (3, 9)]
DROP = 14
EDGE, DARK, BACK = "g", "d", " "
COLOURS = {BACK: "None", EDGE: "#20E040", DARK: "#0C2A12", "h": "#9CFFB0"}


def line(canvas, a, b, colour):
    (x0, y0), (x1, y1) = a, b
    steps = max(abs(x1 - x0), abs(y1 - y0))
    for i in range(steps + 1):
        x = round(x0 + (x1 - x0) * i / steps)
        y = round(y0 + (y1 - y0) * i / steps)
        canvas[y][x] = colour


def draw():
    canvas = [[BACK] * SIZE for _ in range(SIZE)]
    bottom = [(x, y + DROP) for x, y in TOP]
    for i in range(4):
        line(canvas, bottom[i], bottom[(i + 1) % 4], EDGE)
        line(canvas, TOP[i], bottom[i], EDGE)
    # The dark top is solid: it hides the back edge behind it. It is filled row by row between
    # the pixels of its own drawn outline, so no dark pixel falls outside the outline and none is
    # missing inside it (a fill from the ideal rhombus disagrees with the drawn lines at the edges).
    outline = [[False] * SIZE for _ in range(SIZE)]
    for i in range(4):
        line(outline, TOP[i], TOP[(i + 1) % 4], True)
    for y, row in enumerate(outline):
        xs = [x for x, on in enumerate(row) if on]
        for x in range(xs[0] + 1, xs[-1]) if xs else ():
            if not row[x]:
                canvas[y][x] = DARK
    for i in range(4):
        line(canvas, TOP[i], TOP[(i + 1) % 4], EDGE)
    line(canvas, TOP[3], TOP[0], "h")  # the lit back edges of the top
    line(canvas, TOP[0], TOP[1], "h")
    return canvas


def main(out):
    rows = ["".join(row) for row in draw()]
    with open(out, "w", encoding="ascii") as f:
        f.write("/* XPM */\n/* Made by tools/make-icon.py */\n")
        f.write("static const char *varnhold[] = {\n")
        f.write(f'"{SIZE} {SIZE} {len(COLOURS)} 1",\n')
        for key, value in COLOURS.items():
            f.write(f'"{key} c {value}",\n')
        f.write(",\n".join(f'"{row}"' for row in rows))
        f.write("\n};\n")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "ui/icons/varnhold.xpm")
