#!/bin/sh
# Packs the Windows build: BUILD/varnhold-windows-x64.zip with varnhold.exe, varnhold-cli.exe
# and a short readme, after checking that each needs no DLL beyond Windows' own.
#
#   tools/package-windows.sh BUILD_DIR
set -eu

build=$1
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

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
mkdir "$stage/varnhold"
cp "$bin/varnhold.exe" "$bin/varnhold-cli.exe" "$stage/varnhold/"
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
TEXT
sed -i 's/$/\r/' "$stage/varnhold/README.txt"
rm -f "$build/varnhold-windows-x64.zip"
(cd "$stage" && zip -q -9 -r - varnhold) > "$build/varnhold-windows-x64.zip"
echo "$build/varnhold-windows-x64.zip"
