#!/usr/bin/env bash
# Builds a demo Unreal Tournament folder and a Wine-style prefix that points at it, so Varnhold
# has something to show without the game: make-demo.sh FOLDER (made afresh each time).
set -euo pipefail
demo=${1:?usage: make-demo.sh FOLDER}
rm -rf "$demo"
game="$demo/drive_c/UnrealTournament"
mkdir -p "$demo/prefix/dosdevices" "$game/Cache" "$game"/{Maps,Textures,Music,Sounds,System}
ln -s ../../drive_c "$demo/prefix/dosdevices/c:"

cat > "$demo/prefix/system.reg" <<'REG'
WINE REGISTRY Version 2
;; All keys relative to REGISTRY\\Machine

#arch=win32

[Software\\Unreal Technology\\Installed Apps\\UnrealTournament] 1797153157
#time=1dd8ae218fd5a16
"Folder"="C:\\UnrealTournament"
REG

# Stored name and real name, as the game's index lists them.
entries=(
  C3616E910C7E534524EF7169897573E5 "CTF-Face][.unr"
  F6301224C5647B93E1694A7ADCD91D61 "DM-Deck16][.unr"
  B293D94572F55481BCBB3CCD51DDA3CC "CTF-Coret.unr"
  81AAB8FB0D5C1955C554FA44BEB46A40 "SkeletalChars.u"
  67587DA4E16C4390D0C1FE34C331F095 "BP4handEffects.u"
  1DE7A5AA232218DEFD6DC7CBFC9EF6CC "UTtech1.utx"
  AF58BF33E3D27DB974CC5596FFE96EDB "GenFluid.utx"
  507AEE06DDD9A7822A63DBCA5F03598E "Queen.umx"
  5B220C839E721909AD6A0C2BCAAC869B "Foregone.umx"
  A48941C9D6E1E8942CAFCC1ABCCC3F42 "Announcer.uax"
  C0FCC982303DB174D048AEFCBC0CD504 "LadderSounds.uax"
  0D6E5A4B3C2F1E0D9C8B7A6F5E4D3C2B "SkeletalChars.int"
  9E8D7C6B5A4F3E2D1C0B9A8F7E6D5C4B "Readme-Bonus.txt"
  DEADBEEF00000000DEADBEEF00000000 "DM-Missing.unr"
)
{
  printf '[Cache]\r\n'
  for ((i = 0; i < ${#entries[@]}; i += 2)); do printf '%s=%s\r\n' "${entries[i]}" "${entries[i+1]}"; done
} > "$game/Cache/cache.ini"
# Each stored file a small package named after its key, as the game stores them; the text files
# as they are. The game purges after 30 days: two maps go within the week.
printf '[Core.System]\r\nPurgeCacheDays=30\r\n' > "$game/System/UnrealTournament.ini"
python3 - "$game" "${entries[@]}" <<'PY'
import os, struct, sys, time

game, entries = sys.argv[1], sys.argv[2:]
now = time.time()
HEADER = "<IHHI6i4Ii2i"  # tag, version, licensee, flags, tables, GUID, one generation
def package(key):
    guid = [int(key[i:i + 8], 16) for i in range(0, 32, 8)]
    at = struct.calcsize(HEADER)  # the empty tables start where the header ends
    return struct.pack(HEADER, 0x9E2A83C1, 69, 0, 1, 0, at, 0, at, 0, at, *guid, 1, 0, 0)
for key, name in zip(entries[0::2], entries[1::2]):
    if name == "DM-Missing.unr":
        continue  # listed, but its stored file is gone
    stored = os.path.join(game, "Cache", key + ".uxx")
    data = package(key) if not name.endswith((".int", ".txt")) else b"Demo text\n"
    if name == "CTF-Coret.unr":
        data = data[:20]  # cut short in the download
    with open(stored, "wb") as out:
        out.write(data)
    days_ago = {"DM-Deck16][.unr": 26, "UTtech1.utx": 28}.get(name, 2)
    os.utime(stored, (now, now - days_ago * 86400))
    if name in ("CTF-Face][.unr", "Queen.umx"):  # installed as they are
        folder = "Maps" if name.endswith(".unr") else "Music"
        with open(os.path.join(game, folder, name), "wb") as out:
            out.write(data)
    if name == "GenFluid.utx":  # another version installed
        with open(os.path.join(game, "Textures", name), "wb") as out:
            out.write(package("0123456789ABCDEF0123456789ABCDEF"))
PY
# One map with its facts and a screenshot, and one texture package with pictures, written as the
# first engine writes them (version 69): the window's tips and details have something to show.
python3 - "$game" <<'PY'
import math, os, struct, sys

game = sys.argv[1]

def index(v):  # the engine's compact index
    a = abs(v)
    out = bytearray([(0x80 if v < 0 else 0) | (a & 0x3F) | (0x40 if a >> 6 else 0)])
    a >>= 6
    while a:
        if len(out) == 4:
            out.append(a & 0xFF)
            break
        out.append((a & 0x7F) | (0x80 if a >> 7 else 0))
        a >>= 7
    return bytes(out)

class Package:
    def __init__(self, key):
        self.guid = [int(key[i:i + 8], 16) for i in range(0, 32, 8)]
        self.names, self.imports, self.objects = [], [], []
    def name(self, text):
        if text not in self.names:
            self.names.append(text)
        return self.names.index(text)
    def import_(self, package, class_name, outer, name):
        self.imports.append((self.name(package), self.name(class_name), outer, self.name(name)))
        return -len(self.imports)
    def class_(self, package, name):
        for i, (_, c, _, n) in enumerate(self.imports):
            if self.names[c] == "Class" and self.names[n] == name:
                return -(i + 1)
        outer = self.import_("Core", "Package", 0, package)
        return self.import_("Core", "Class", outer, name)
    # An object: its class, its name, its flags and a function giving its bytes at an offset.
    def add(self, class_ref, name, flags, data):
        self.name(name)
        self.objects.append((class_ref, name, flags, data))
        return len(self.objects)
    def prop(self, name, kind, value=b"", bool_value=False):
        self.name(name)
        size = len(value)
        code = {1: 0, 2: 1, 4: 2, 12: 3, 16: 4}.get(size, 5)
        head = index(self.name(name)) + bytes([kind | (code << 4) | (0x80 if bool_value else 0)])
        return head + (bytes([size]) if code == 5 else b"") + value
    def text(self, name, text):
        data = text.encode("latin-1") + b"\0"
        return self.prop(name, 13, index(len(data)) + data)
    def write(self, path):
        self.name("None")
        header = struct.calcsize("<IHHI6i4Ii2i")
        table = b"".join(index(len(n) + 1) + n.encode("latin-1") + b"\0" + struct.pack("<I", 0x70010)
                         for n in self.names)
        imports = b"".join(index(p) + index(c) + struct.pack("<i", o) + index(n)
                           for p, c, o, n in self.imports)
        at = header + len(table) + len(imports)
        bodies, places = [], []
        for _, _, _, data in self.objects:
            body = data(at)
            places.append((at, len(body)))
            bodies.append(body)
            at += len(body)
        exports = b"".join(index(c) + index(0) + struct.pack("<i", 0) + index(self.name(n)) +
                           struct.pack("<I", f) + index(size) + (index(offset) if size else b"")
                           for (c, n, f, _), (offset, size) in zip(self.objects, places))
        start = header + len(table)
        with open(path, "wb") as out:
            out.write(struct.pack("<IHHI6i4Ii2i", 0x9E2A83C1, 69, 0, 1, len(self.names), header,
                                  len(self.objects), at, len(self.imports), start, *self.guid, 1,
                                  len(self.objects), len(self.names)))
            out.write(table + imports + b"".join(bodies) + exports)

none = lambda package: index(package.name("None"))

# A P8 texture and its palette; `pixel(x, y)` gives each pixel's palette index.
def texture(package, name, size, colours, pixel):
    palette = package.add(package.class_("Engine", "Palette"), name + "Pal", 0x70004,
                          lambda at: none(package) + index(256) +
                          b"".join(bytes(colours(i)) for i in range(256)))
    props = (package.prop("Palette", 5, index(palette)) +
             package.prop("USize", 2, struct.pack("<i", size)) +
             package.prop("VSize", 2, struct.pack("<i", size)) + none(package))
    pixels = bytes(pixel(x, y) for y in range(size) for x in range(size))
    def data(at):
        count = index(len(pixels))
        end = at + len(props) + 1 + 4 + len(count) + len(pixels)
        bits = size.bit_length() - 1
        return (props + index(1) + struct.pack("<I", end) + count + pixels +
                struct.pack("<IIBB", size, size, bits, bits))
    return package.add(package.class_("Engine", "Texture"), name, 0xF0004, data)

def blend(a, b, t):
    return tuple(int(a[i] + (b[i] - a[i]) * t) for i in range(3)) + (255,)

# The map: a dusk sky over a deck of steel, and its LevelInfo naming title, author and players.
deck = Package("F6301224C5647B93E1694A7ADCD91D61")
sky = lambda i: blend((24, 30, 72), (250, 150, 70), i / 127) if i < 128 else \
    blend((40, 44, 52), (150, 160, 170), (i - 128) / 127)
def scene(x, y):
    if y < 150:
        sun = math.hypot(x - 180, y - 120)
        return min(127, int(y * 127 / 150 + max(0, 40 - sun)))
    stripe = 30 if (x // 32 + y // 16) % 2 else 0
    return 128 + min(127, (y - 150) + stripe)
shot = texture(deck, "Screenshot", 256, sky, scene)
info_class = deck.class_("Engine", "LevelInfo")
info = (deck.text("Title", "Deck16][") + deck.text("Author", "Elliot Cannon") +
        deck.text("IdealPlayerCount", "2-8") + deck.prop("Screenshot", 5, index(shot)) +
        none(deck))
frame = index(info_class) * 2 + b"\xff" * 8 + struct.pack("<I", 0) + index(-1)
deck.add(info_class, "LevelInfo0", 0x2070001, lambda at: frame + info)
deck.write(os.path.join(game, "Cache", "F6301224C5647B93E1694A7ADCD91D61.uxx"))

# The texture package: a few patterns in the colours of a tech base.
tech = Package("1DE7A5AA232218DEFD6DC7CBFC9EF6CC")
steel = lambda i: blend((20, 28, 40), (170, 200, 230), i / 255)
amber = lambda i: blend((40, 20, 0), (255, 190, 60), i / 255)
texture(tech, "Plate", 64, steel, lambda x, y: 200 if x % 32 in (0, 31) or y % 32 in (0, 31)
        else 120 + (x * y) % 40)
texture(tech, "Grate", 64, steel, lambda x, y: 40 if (x % 8 < 2 or y % 8 < 2) else 180)
texture(tech, "Light", 64, amber, lambda x, y: max(0, 255 - int(math.hypot(x - 32, y - 32) * 8)))
texture(tech, "Stripes", 64, amber, lambda x, y: 230 if ((x + y) // 8) % 2 else 30)
texture(tech, "Rings", 64, steel, lambda x, y: int(127 + 127 * math.sin(math.hypot(x - 32, y - 32) / 2)))
tech.write(os.path.join(game, "Cache", "1DE7A5AA232218DEFD6DC7CBFC9EF6CC.uxx"))
for name, days_ago in (("F6301224C5647B93E1694A7ADCD91D61", 26), ("1DE7A5AA232218DEFD6DC7CBFC9EF6CC", 28)):
    stored = os.path.join(game, "Cache", name + ".uxx")
    os.utime(stored, (os.path.getmtime(stored), os.path.getmtime(stored) - days_ago * 86400))
PY
echo "Demo game folder: $game"
