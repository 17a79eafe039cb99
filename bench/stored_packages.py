#!/usr/bin/env python3
"""Makes a game's cache of stored packages for the comparison scripts.

Usage: stored_packages.py GAME COUNT SIZE NAME...

Writes GAME/Cache/cache.ini (a [Cache] section, CR LF, as the game writes it) and COUNT stored
files of SIZE bytes (the last one takes the rest when SIZE is a total given as "=TOTAL"), each
named after its key. Each starts with a package header whose GUID is its key, as a downloaded
package's does, with empty tables, and random bytes after it: Install and Export check a stored
file's header before copying it, so random bytes alone would be skipped as damaged. The NAMEs
are the files' real names, used in turn; "%d" in one is the file's number.
"""
import os
import struct
import sys

PACKAGE_TAG = 0x9E2A83C1
VERSION = 69  # a package with a GUID of its own, as from Unreal Tournament on
HEADER_SIZE = 56  # tag, version, licensee, flags, three tables, GUID, generation count


def header(guid):
    tables = struct.pack("<6i", 0, HEADER_SIZE, 0, HEADER_SIZE, 0, HEADER_SIZE)
    return (struct.pack("<IHHI", PACKAGE_TAG, VERSION, 0, 0) + tables + struct.pack("<4I", *guid)
            + struct.pack("<i", 0))


def main():
    game, count, size, names = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4:]
    total = int(size[1:]) if size.startswith("=") else None
    each = total // count if total is not None else int(size)
    cache = os.path.join(game, "Cache")
    os.makedirs(cache, exist_ok=True)
    lines = ["[Cache]"]
    for i in range(count):
        guid = struct.unpack("<4I", os.urandom(16))
        key = "".join("%08X" % part for part in guid)
        length = each
        if total is not None and i == count - 1:
            length = total - each * (count - 1)
        with open(os.path.join(cache, key + ".uxx"), "wb") as stored:
            start = header(guid)
            stored.write(start + os.urandom(max(0, length - len(start))))
        name = names[i % len(names)]
        lines.append(key + "=" + (name % i if "%d" in name else name))
    with open(os.path.join(cache, "cache.ini"), "w", newline="") as index:
        index.write("\r\n".join(lines) + "\r\n")


main()
