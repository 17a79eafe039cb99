#!/bin/sh
# Runs the tests of a Windows build under Wine, in a Wine prefix made for the run and removed
# afterwards; no Wine server is left running. Works without a display, a terminal or a home
# folder of one's own (as in CI, where it runs as root).
#
#   tools/run-wine-tests.sh BUILD_DIR [ctest arguments...]
set -eu

build=$1
shift
prefix=$(mktemp -d "${TMPDIR:-/tmp}/varnhold-wine-XXXXXX")
cleanup() {
    WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
    WINEPREFIX=$prefix wineserver -w 2>/dev/null || true
    rm -rf "$prefix"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

export WINEPREFIX="$prefix" WINEDEBUG=-all
# No Mono or Gecko installer questions while the prefix is made.
export WINEDLLOVERRIDES="mscoree,mshtml="
wineboot --init </dev/null >/dev/null 2>&1
cd "$build"
ctest --output-on-failure "$@" </dev/null
