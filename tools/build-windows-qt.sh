#!/bin/sh
# Builds Qt 6 (qtbase: Core, Gui, Widgets, Test) for 64-bit Windows, statically, with Debian's
# MinGW-w64, from Debian's own qt6-base source package, into a cache folder outside the
# checkout. Later runs find the finished cache and return at once.
#
#   tools/build-windows-qt.sh [PREFIX]      (default: ~/.cache/varnhold/qt6-mingw)
#
# Prints nothing but the prefix on success when the cache is already there. Takes 35-55 minutes
# on two cores the first time, in the work folder PREFIX-work (about 4 GB), whose log is
# PREFIX-work/build.log. Once Qt is installed, only the result is kept: PREFIX with the log
# (PREFIX/varnhold-qt-build.log) and the notices of Qt and of the code it carries
# (PREFIX/licenses/, which tools/package-windows.sh puts beside the programs); the work folder
# goes. A failed build keeps it, so the next run goes on where this one stopped.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
prefix=${1:-${VARNHOLD_QT_MINGW:-${XDG_CACHE_HOME:-$HOME/.cache}/varnhold/qt6-mingw}}
work=$prefix-work
stamp=$prefix/varnhold-qt-complete
log=$work/build.log
jobs=${JOBS:-$(nproc)}

# Keeps the result alone: the notices and the log go into the prefix, the work folder away.
# Also for a cache an earlier version of this script finished without doing so.
finish() {
    src=$(ls -d "$work"/qt6-base-*/ 2>/dev/null | head -n 1 || true)
    if [ -n "$src" ] && [ ! -d "$prefix/licenses" ]; then
        mkdir -p "$prefix/licenses/LICENSES"
        cp "$src"LICENSES/* "$prefix/licenses/LICENSES/"
        # Debian's account of every file of the source: who holds it, under which licence.
        cp "$src"debian/copyright "$prefix/licenses/copyright"
        # Which source this Qt was built from, for the programs' readme.
        for dsc in "$work"/qt6-base_*.dsc; do
            if [ -f "$dsc" ]; then
                basename "$dsc" .dsc | sed 's/_/ /' >"$prefix/licenses/source"
            fi
        done
    fi
    if [ -f "$log" ]; then
        mv "$log" "$prefix/varnhold-qt-build.log"
    fi
    rm -rf "$work"
}

if [ -f "$stamp" ]; then
    if [ -d "$work" ]; then
        finish
    fi
    echo "$prefix"
    exit 0
fi

sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo

# Debian's source lists are off on a fresh machine; apt-get source needs them.
if ! apt-get source --print-uris -qq qt6-base >/dev/null 2>&1; then
    echo "Enabling Debian's source package lists (deb-src)" >&2
    for f in /etc/apt/sources.list.d/*.sources; do
        if [ -f "$f" ]; then
            $sudo sed -i 's/^Types: deb$/Types: deb deb-src/' "$f"
        fi
    done
    if grep -q '^deb ' /etc/apt/sources.list 2>/dev/null; then
        sed -n 's/^deb /deb-src /p' /etc/apt/sources.list |
            $sudo tee /etc/apt/sources.list.d/varnhold-deb-src.list >/dev/null
    fi
    $sudo apt-get update -q >&2
fi

mkdir -p "$work"
cd "$work"
echo "Building Qt for Windows; the log is $log" >&2
# Runs a step with its output in the log; on failure shows the log's end.
step() {
    if ! "$@" >>"$log" 2>&1; then
        tail -n 40 "$log" >&2
        echo "failed: $*; the whole log is $log" >&2
        exit 1
    fi
}
src=$(ls -d qt6-base-*/ 2>/dev/null | head -n 1 || true)
if [ -z "$src" ]; then
    step apt-get source -q qt6-base
    src=$(ls -d qt6-base-*/ | head -n 1)
fi
src=$work/${src%/}
version=$(sed -n 's/^set(QT_REPO_MODULE_VERSION "\(.*\)")/\1/p' "$src/.cmake.conf")
host=$(dpkg-query -W -f='${Version}' qt6-base-dev-tools 2>/dev/null || true)
echo "Qt $version for Windows (host tools: qt6-base-dev-tools $host) into $prefix" >&2

# With OpenGL on, Qt uses Windows' own opengl32 (the Windows platform plugin needs it in 6.4).
# Debian's source lacks the Wacom tablet headers, hence no tablet events.
if [ ! -f build/build.ninja ]; then
    step cmake -S "$src" -B build -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$here/mingw-w64-x86_64.cmake" \
        -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DCMAKE_BUILD_TYPE=Release \
        -DQT_HOST_PATH=/usr \
        -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
        -DBUILD_SHARED_LIBS=OFF \
        -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
        -DFEATURE_static_runtime=ON \
        -DFEATURE_tabletevent=OFF \
        -DFEATURE_dbus=OFF -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_printsupport=OFF \
        -DFEATURE_xml=OFF -DFEATURE_icu=OFF -DFEATURE_concurrent=OFF \
        -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_harfbuzz=OFF \
        -DFEATURE_system_freetype=OFF -DFEATURE_system_libpng=OFF -DFEATURE_system_libjpeg=OFF \
        -DFEATURE_system_doubleconversion=OFF -DFEATURE_system_md4c=OFF \
        -DFEATURE_opengl=ON -DINPUT_opengl=desktop
fi
step cmake --build build -j "$jobs"
step cmake --install build
touch "$stamp"
cd /
finish
echo "$prefix"
