#!/usr/bin/env python3
"""Turns Varnhold's XPM icon into a Windows .ico (one 32-bit image with its transparency), for
the executables' resources on Windows.

    tools/xpm-to-ico.py ui/icons/varnhold.xpm OUT.ico
"""
import re
import struct
import sys


def read_xpm(path):
    rows = re.findall(r'"([^"]*)"', open(path, encoding="ascii").read())
    width, height, colours, per_pixel = (int(v) for v in rows[0].split()[:4])
    palette = {}
    for line in rows[1:1 + colours]:
        key, value = line[:per_pixel], line[per_pixel:].split()[-1]
        palette[key] = None if value.lower() == "none" else tuple(
            int(value[i:i + 2], 16) for i in (1, 3, 5))
    pixels = [[palette[row[x * per_pixel:(x + 1) * per_pixel]] for x in range(width)]
              for row in rows[1 + colours:1 + colours + height]]
    return width, height, pixels


def ico(width, height, pixels):
    colour = b""
    mask = b""
    for row in reversed(pixels):  # bitmaps are stored bottom row first
        bits = 0
        for x, pixel in enumerate(row):
            if pixel is None:
                colour += b"\0\0\0\0"
                bits |= 1 << (31 - x)
            else:
                r, g, b = pixel
                colour += bytes((b, g, r, 255))
        mask += struct.pack(">I", bits)[: (width + 31) // 32 * 4]
    header = struct.pack("<IiiHHIIiiII", 40, width, height * 2, 1, 32, 0,
                         len(colour) + len(mask), 0, 0, 0, 0)
    image = header + colour + mask
    directory = struct.pack("<HHH", 0, 1, 1) + struct.pack(
        "<BBBBHHII", width % 256, height % 256, 0, 0, 1, 32, len(image), 6 + 16)
    return directory + image


if __name__ == "__main__":
    with open(sys.argv[2], "wb") as out:
        out.write(ico(*read_xpm(sys.argv[1])))
