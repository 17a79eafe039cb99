#!/bin/sh
# Packs the Windows build: BUILD/varnhold-windows-x64.zip with varnhold.exe, varnhold-cli.exe,
# a short readme that says where the source is, Varnhold's licence (the GNU GPL, version 3 or
# later), and the notices of what the programs carry of others' code: Qt (linked statically,
# which its LGPL allows in a program whose whole source its users get), CLI11, libdivsufsort,
# minizip, libsquish, libspng, zlib and MinGW-w64's runtime. Checks first that each program needs no DLL beyond Windows' own.
#
#   tools/package-windows.sh BUILD_DIR QT_PREFIX
#
# QT_PREFIX is the Qt for Windows the programs were built with (tools/build-windows-qt.sh),
# which keeps Qt's notices in QT_PREFIX/licenses.
set -eu

build=$1
qt=$2
here=$(cd "$(dirname "$0")" && pwd)
bin=$build/bin
objdump=x86_64-w64-mingw32-objdump
# Windows' own DLLs (and the API sets that stand for them); anything else would have to be
# shipped beside the program.
own='^(kernel32|user32|gdi32|advapi32|shell32|shlwapi|ole32|oleaut32|comdlg32|comctl32|imm32|winmm|ws2_32|uxtheme|dwmapi|version|shcore|setupapi|winspool\.drv|opengl32|netapi32|userenv|wtsapi32|d3d9|d3d11|dxgi|dwrite|d2d1|authz|msvcrt|ucrtbase|bcrypt|api-ms-win-.*)\.dll$'
for exe in "$bin/varnhold.exe" "$bin/varnhold-cli.exe"; do
    "$objdump" -p "$exe" | sed -n 's/^\tDLL Name: //p' | tr 'A-Z' 'a-z' | while read -r dll; do
        if ! echo "$dll" | grep -Eq "$own"; then
            echo "$exe needs $dll, which Windows does not have" >&2
            exit 1
        fi
    done
done

if [ ! -f "$qt/licenses/copyright" ]; then
    echo "$qt/licenses holds no notices of Qt; run tools/build-windows-qt.sh $qt" >&2
    exit 1
fi
version=$(sed -n 's/^project(Varnhold VERSION \([0-9.]*\).*/\1/p' "$here/../CMakeLists.txt")
qt_source=$(cat "$qt/licenses/source" 2>/dev/null || echo "qt6-base")

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
mkdir -p "$stage/varnhold/licenses/Qt"
cp "$bin/varnhold.exe" "$bin/varnhold-cli.exe" "$stage/varnhold/"
cp "$here/../COPYING" "$stage/varnhold/COPYING.txt"
cp -r "$qt/licenses/." "$stage/varnhold/licenses/Qt/"
rm -f "$stage/varnhold/licenses/Qt/source"
# Debian's own account of each library the programs are built from, as the build machine has it.
cp /usr/share/doc/libcli11-dev/copyright "$stage/varnhold/licenses/CLI11.txt"
cp /usr/share/doc/libdivsufsort-dev/copyright "$stage/varnhold/licenses/libdivsufsort.txt"
cp /usr/share/doc/libminizip-dev/copyright "$stage/varnhold/licenses/minizip.txt"
cp /usr/share/doc/libsquish-dev/copyright "$stage/varnhold/licenses/libsquish.txt"
cp /usr/share/doc/libspng-dev/copyright "$stage/varnhold/licenses/libspng.txt"
cp /usr/share/doc/libz-mingw-w64-dev/copyright "$stage/varnhold/licenses/zlib.txt"
cp /usr/share/doc/mingw-w64-x86-64-dev/copyright "$stage/varnhold/licenses/MinGW-w64.txt"
cat > "$stage/varnhold/README.txt" <<'TEXT'
Varnhold for Windows (64-bit)

Varnhold lists the files Unreal Tournament cached from servers (the game's Cache folder) under
their real names and copies the ones you choose into the game's Maps, Textures, Music, Sounds
and System folders (Install) or into a folder you pick (Export).

varnhold.exe       the window: start it, select files, press Install or Export.
varnhold-cli.exe   the same from a command prompt: varnhold-cli where | list | install | export
                   (varnhold-cli --help tells more).

Nothing to install: each program is one file. The game's folder is read from the registry,
where the game's installer recorded it; Browse picks another one. The game's cache is only
read, and an existing file is replaced only when you say so.

Varnhold is free software: you may change it and give it to others under the GNU General
Public License, version 3 or (at your option) any later version, in COPYING.txt. It comes
with no warranty, to the extent permitted by law. Its whole source, this version's included,
is at https://varnhold.example/ (version @VERSION@); with it, and Qt's, you can build the
programs again, with a Qt of your own too (see "For contributors" in its README).

Both programs carry Qt (linked in, under the GNU LGPL version 3; the source this build used is
Debian's @QT_SOURCE@ source package, and Qt's own is at https://download.qt.io/),
CLI11, libdivsufsort, minizip, libsquish, libspng, zlib and the MinGW-w64 runtime: their notices and licences are in the
licenses folder.
TEXT
sed -i "s/@VERSION@/$version/; s/@QT_SOURCE@/$qt_source/" "$stage/varnhold/README.txt"
# Every text with Windows' line ends, for Notepad.
find "$stage/varnhold" -type f ! -name '*.exe' -exec sed -i 's/$/\r/' {} +
rm -f "$build/varnhold-windows-x64.zip"
(cd "$stage" && zip -q -9 -r - varnhold) > "$build/varnhold-windows-x64.zip"
echo "$build/varnhold-windows-x64.zip"
