#!/usr/bin/env bash
# Copies 200 stored files totalling 1 GiB out of a generated game cache twice over: with
# `varnhold-cli export --all`, and with one cp of the same stored files into a fresh folder.
# The two alternate, one whole process at a time, each run timed by hyperfine; the order flips
# every round so that neither always runs on the heels of the other. Prints each tool's median
# and their ratio (target: Varnhold at most 1.10 times cp).
#
# Usage: bench/compare-cp.sh [VARNHOLD_CLI] [ROUNDS]
#   VARNHOLD_CLI  the varnhold-cli to time (default: build-bench/bin/varnhold-cli, Release)
#   ROUNDS        runs of each tool (default: 10)
# The files go in a temporary folder under $TMPDIR (or /tmp), removed at the end; it needs
# about 3 GiB free.
# shellcheck source=bench/compare-lib.sh
. "$(dirname "$0")/compare-lib.sh"

cli=$(realpath "${1:-build-bench/bin/varnhold-cli}")
rounds=${2:-10}
files=200
total=$((1 << 30))

compare_start compare-cp.sh "$cli"
free_kb=$(df -Pk "$work" | awk 'NR == 2 { print $4 }')
if [ "$free_kb" -lt $((3 * 1024 * 1024 + 65536)) ]; then
    echo "compare-cp.sh: $work has $((free_kb / 1024)) MiB free, 3 GiB needed" >&2
    exit 1
fi

# A game folder whose cache holds the files under 32-hex-digit keys, as the game stores them,
# all of kinds that Export copies (maps, textures, music, sounds, code), so both tools copy the
# same 200 files.
game=$work/game
cache=$game/Cache
mkdir -p "$cache"
each=$((total / files))
echo "Making $files stored files of about $((each >> 20)) MiB in $cache ..."
# Each a package header, then random bytes: Export checks a stored file's header first.
python3 "$(dirname "$0")/stored_packages.py" "$game" "$files" "=$total" "DM-Deck16][_%d.unr" \
    "CTF-Face-LE_%d.unr" "BT_Textures_%d.utx" "Foregone_%d.umx" "AmbModern_%d.uax" "ZPPure7G_%d.u"
# Both tools then read their sources from the page cache.
cat "$cache"/*.uxx >/dev/null

out_varnhold=$work/out-varnhold
out_cp=$work/out-cp
# Each run starts from an empty target; one untimed run of each first: both copy the same bytes
# in the same way.
against_cp "'$cli' export '$out_varnhold' --game '$game' --all --overwrite always" \
    "rm -rf '$out_varnhold'" "'$cache'/*.uxx" "$out_cp"
copied=$(find "$out_varnhold" -type f | wc -l)
bytes_varnhold=$(find "$out_varnhold" -type f -printf '%s\n' | awk '{ s += $1 } END { print s }')
bytes_cp=$(find "$out_cp" -type f -printf '%s\n' | awk '{ s += $1 } END { print s }')
if [ "$copied" -ne "$files" ] || [ "$bytes_varnhold" -ne "$total" ] ||
    [ "$bytes_cp" -ne "$total" ]; then
    echo "compare-cp.sh: Varnhold copied $copied files ($bytes_varnhold bytes)," \
        "cp $bytes_cp bytes; expected $files files, $total bytes" >&2
    exit 1
fi

echo "Timing $rounds runs of each, alternately ..."
time_alternately "$rounds" "" varnhold cp

python3 - "$work" "$rounds" "$(nproc)" <<'EOF'
import json, statistics, sys

work, rounds, cores = sys.argv[1], int(sys.argv[2]), sys.argv[3]
times = {}
for tool in ("varnhold", "cp"):
    times[tool] = [json.load(open(f"{work}/{tool}-{r}.json"))["results"][0]["mean"]
                   for r in range(1, rounds + 1)]
print(f"\nCopying 200 files, 1 GiB in all ({rounds} runs each, alternating, {cores} cores):")
for tool, label in (("varnhold", "varnhold-cli export --all"), ("cp", "cp")):
    t = times[tool]
    print(f"  {label:28s} median {statistics.median(t):6.3f} s   "
          f"min {min(t):6.3f} s   max {max(t):6.3f} s")
    print(f"  {'':28s} runs: " + " ".join(f"{x:.3f}" for x in t))
ratio = statistics.median(times["varnhold"]) / statistics.median(times["cp"])
verdict = "MET" if ratio <= 1.10 else "MISSED"
print(f"  {'Varnhold / cp':28s} {ratio:6.2f}   target <= 1.10   {verdict}")
EOF
