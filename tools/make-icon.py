#!/usr/bin/env python3
"""Draws Varnhold's icon, a green wire-frame cube with a dark top, as a 32x32 XPM.

The picture is ours, drawn here from a few points; run this script to remake
ui/icons/varnhold.xpm after changing it. With --svg it writes the same drawing as
a scalable SVG instead (the build makes the desktop's icon sizes from it).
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


def svg_text():
    """The drawing as vectors: each pixel line runs through pixel centres, one pixel wide."""

    def points(corners):
        return " ".join(f"{x + 0.5:g},{y + 0.5:g}" for x, y in corners)

    def path(a, b, colour):
        return (f'  <polyline points="{points([a, b])}" stroke="{COLOURS[colour]}"/>\n')

    bottom = [(x, y + DROP) for x, y in TOP]
    parts = [path(bottom[i], bottom[(i + 1) % 4], EDGE) for i in range(4)]
    parts += [path(TOP[i], bottom[i], EDGE) for i in range(4)]
    # The dark top is solid: it hides the back edge behind it.
    parts.append(f'  <polygon points="{points(TOP)}" fill="{COLOURS[DARK]}"/>\n')
    parts += [path(TOP[i], TOP[(i + 1) % 4], EDGE) for i in range(4)]
    parts.append(path(TOP[3], TOP[0], "h"))  # the lit back edges of the top
    parts.append(path(TOP[0], TOP[1], "h"))
    return (
        '<?xml version="1.0" encoding="UTF-8"?>\n'
        f'<svg xmlns="http://www.w3.org/2000/svg" width="{SIZE}" height="{SIZE}" '
        f'viewBox="0 0 {SIZE} {SIZE}">\n'
        '<g fill="none" stroke-width="1" stroke-linecap="square">\n'
        + "".join(parts) + "</g>\n</svg>\n"
    )


def main_svg(out):
    with open(out, "w", encoding="ascii") as f:
        f.write(svg_text())


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--svg":
        main_svg(sys.argv[2])
    else:
        main(sys.argv[1] if len(sys.argv) > 1 else "ui/icons/varnhold.xpm")
