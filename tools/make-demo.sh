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
echo "Demo game folder: $game"
