#!/usr/bin/env bash
# Installs new 1 KB map files into an empty Maps folder with `varnhold-cli install --all`, beside
# one cp of the same stored files into an empty folder, at 1,000, 5,000 and 20,000 files. The two
# alternate, one whole process at a time, each run timed by hyperfine; the order flips every
# round. Prints each tool's median at each size, their ratio (target: Varnhold at most 1.1 times
# cp) and how the time grows with the number of files (target: as cp's, that is linearly).
#
# Usage: bench/compare-install.sh [VARNHOLD_CLI] [ROUNDS]
#   VARNHOLD_CLI  the varnhold-cli to time (default: build-bench/bin/varnhold-cli, Release)
#   ROUNDS        runs of each tool at each size (default: 7)
#   $VARNHOLD_INSTALL_SIZES  the numbers of files, in rising order (default: "1000 5000 20000")
# The files go in a temporary folder under $TMPDIR (or /tmp), removed at the end.
# shellcheck source=bench/compare-lib.sh
. "$(dirname "$0")/compare-lib.sh"

cli=$(realpath "${1:-build-bench/bin/varnhold-cli}")
rounds=${2:-7}
read -r -a sizes <<<"${VARNHOLD_INSTALL_SIZES:-1000 5000 20000}"

compare_start compare-install.sh "$cli"

# A game folder per size: its cache holds the files under 32-hex-digit keys, as the game stores
# them, each 1,024 bytes (a package header, then random bytes) and each a map, so both tools
# copy the same files into one folder. Python writes them: a shell loop would take minutes at
# 20,000 files.
make_game() {
    python3 "$(dirname "$0")/stored_packages.py" "$1" "$2" 1024 "DM-Deck16][_%d.unr" &&
        mkdir -p "$1/Maps"
}

for count in "${sizes[@]}"; do
    game=$work/game-$count
    out_cp=$work/out-cp-$count
    echo "Making $count stored files of 1 KB in $game/Cache ..."
    make_game "$game" "$count"
    # Both tools then read their sources from the page cache.
    cat "$game"/Cache/*.uxx >/dev/null

    # Each run starts from an empty folder; one untimed run of each first: both copy the same
    # files.
    against_cp "'$cli' install --game '$game' --all --overwrite never" \
        "rm -rf '$game/Maps' && mkdir '$game/Maps'" "'$game'/Cache/*.uxx" "$out_cp"
    # And again before every timed run: a virtual machine's memory balloon can take back page
    # cache within seconds, and a stored file read from the disk costs more than its copy.
    for tool in varnhold cp; do
        prepare[$tool]+=" && cat '$game'/Cache/*.uxx >/dev/null"
    done
    copied=$(find "$game/Maps" -type f | wc -l)
    copied_cp=$(find "$out_cp" -type f | wc -l)
    if [ "$copied" -ne "$count" ] || [ "$copied_cp" -ne "$count" ]; then
        echo "compare-install.sh: Varnhold installed $copied files, cp copied $copied_cp;" \
            "expected $count" >&2
        exit 1
    fi

    echo "Timing $rounds runs of each at $count files, alternately ..."
    time_alternately "$rounds" "$count-" varnhold cp
    rm -rf "$game" "$out_cp"
done

python3 - "$work" "$rounds" "$(nproc)" "${sizes[@]}" <<'EOF'
import json, statistics, sys

work, rounds, cores = sys.argv[1], int(sys.argv[2]), sys.argv[3]
sizes = [int(n) for n in sys.argv[4:]]
medians = {}
print(f"\nInstalling new 1 KB files into an empty Maps ({rounds} runs each, alternating, "
      f"{cores} cores):")
for count in sizes:
    times = {}
    for tool in ("varnhold", "cp"):
        times[tool] = [json.load(open(f"{work}/{tool}-{count}-{r}.json"))["results"][0]["mean"]
                       for r in range(1, rounds + 1)]
        medians[(tool, count)] = statistics.median(times[tool])
    print(f"  {count:,} files:")
    for tool, label in (("varnhold", "varnhold-cli install --all"), ("cp", "cp")):
        t = times[tool]
        print(f"    {label:28s} median {statistics.median(t):7.3f} s   "
              f"min {min(t):7.3f} s   max {max(t):7.3f} s   "
              f"{statistics.median(t) / count * 1e6:6.1f} us a file")
    ratio = medians[("varnhold", count)] / medians[("cp", count)]
    verdict = "MET" if ratio <= 1.1 else "MISSED"
    print(f"    {'Varnhold / cp':28s} {ratio:7.2f}   target <= 1.1   {verdict}")
if len(sizes) > 1:
    # Linear: the time grows with the files as cp's does, give or take a quarter.
    first, last = sizes[0], sizes[-1]
    for small, large in zip(sizes, sizes[1:]):
        grew = medians[("varnhold", large)] / medians[("varnhold", small)]
        grew_cp = medians[("cp", large)] / medians[("cp", small)]
        verdict = "MET" if grew <= 1.25 * grew_cp else "MISSED"
        print(f"  Growth {small:,} -> {large:,} files ({large / small:g} times the files): "
              f"Varnhold {grew:.2f} times, cp {grew_cp:.2f} times   "
              f"target <= 1.25 x cp's   {verdict}")
EOF
