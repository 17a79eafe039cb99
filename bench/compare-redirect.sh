#!/usr/bin/env bash
# The redirect formats as whole commands beside the tools they are measured against, on the same
# package-like files and the same cores, each run timed by hyperfine, the tools alternating
# (see compare-lib.sh):
#   export --as uz2 of 64 packages (200 MiB)  beside gzip -6 of the same files, as many at once
#                                             as there are cores   (target: at most 1.0)
#   unpack of those .uz2 files                beside gzip -d of the .gz files   (at most 1.2)
#   export --as uz of one 3 MiB package       beside bzip2 -9 of it (the Burrows-Wheeler coder
#                                             the format is measured against; see bench/README)
#   unpack of that .uz                        beside gzip -d of a gzip of it   (at most 2.0)
# Every tool writes its output into files, as Varnhold does. Prints the medians, the ratios
# and the machine's load.
#
# Usage: bench/compare-redirect.sh [VARNHOLD_CLI] [PACKAGE_CACHE] [ROUNDS]
#   VARNHOLD_CLI   the varnhold-cli to time (default: build-bench/bin/varnhold-cli, Release)
#   PACKAGE_CACHE  the generator of the game folders (default: build-bench/bin/varnhold_package_cache)
#   ROUNDS         runs of each tool (default: 5)
# Needs about 1 GiB free under $TMPDIR (or /tmp), removed at the end.
# shellcheck source=bench/compare-lib.sh
. "$(dirname "$0")/compare-lib.sh"

cli=$(realpath "${1:-build-bench/bin/varnhold-cli}")
generate=$(realpath "${2:-build-bench/bin/varnhold_package_cache}")
rounds=${3:-5}
cores=$(nproc)

compare_start compare-redirect.sh "$cli"
for tool in gzip bzip2; do
    command -v "$tool" >/dev/null || { echo "compare-redirect.sh: $tool is missing" >&2; exit 1; }
done
echo "Making 64 packages of 200 MiB in all, and one of 3 MiB ..."
"$generate" "$work/many" 64 $((200 << 20))
"$generate" "$work/one" 1 $((3 << 20))
one=$(ls "$work/one/Cache/"*.uxx)
gzip -6 -c "$one" >"$work/one.gz"
cat "$work/many/Cache/"*.uxx "$one" >/dev/null

declare -gA command prepare
# gzip on every stored file, as many at once as there are cores, each into a file of its own.
# In a subshell of its own: the script itself stays where it was.
each() { # FOLDER GLOB OUT TOOL
    echo "(cd '$1' && ls $2 | xargs -P $cores -n 1 sh -c '$4 -c \"\$0\" > \"$3/\$0.out\"')"
}
command[uz2]="'$cli' export '$work/uz2' --as uz2 --all --game '$work/many' --overwrite always"
prepare[uz2]="rm -rf '$work/uz2'"
command[gzip6]=$(each "$work/many/Cache" "*.uxx" "$work/gz" "gzip -6")
prepare[gzip6]="rm -rf '$work/gz' && mkdir '$work/gz'"
run_each_once uz2 gzip6
command[unpack]="'$cli' unpack '$work/uz2'/*.uz2 --to '$work/back' --overwrite always"
prepare[unpack]="rm -rf '$work/back'"
command[gunzip]=$(each "$work/gz" "*.out" "$work/gunzipped" "gzip -d")
prepare[gunzip]="rm -rf '$work/gunzipped' && mkdir '$work/gunzipped'"
command[uz]="'$cli' export '$work/uz' --as uz --all --game '$work/one' --overwrite always"
prepare[uz]="rm -rf '$work/uz'"
command[bzip2]="bzip2 -9 -c '$one' > '$work/one.bz2'"
prepare[bzip2]="rm -f '$work/one.bz2'"
run_each_once unpack gunzip uz bzip2
command[unuz]="'$cli' unpack '$work/uz/Package0.unr.uz' --to '$work/unuz' --overwrite always"
prepare[unuz]="rm -rf '$work/unuz'"
command[gunzip1]="gzip -d -c '$work/one.gz' > '$work/one.out'"
prepare[gunzip1]="rm -f '$work/one.out'"
run_each_once unuz gunzip1
for tool in "${!prepare[@]}"; do
    prepare[$tool]="${prepare[$tool]} && sync"
done

# Both sides did the same work: every original comes back.
for ((i = 0; i < 64; i++)); do
    cmp -s "$work/back/Package$i.unr" "$work/many/Cache/$(sed -n "$((i + 2))p" \
        "$work/many/Cache/cache.ini" | cut -d= -f1).uxx" ||
        { echo "compare-redirect.sh: Package$i.unr did not come back" >&2; exit 1; }
done
cmp -s "$work/unuz/Package0.unr" "$one" ||
    { echo "compare-redirect.sh: the .uz did not come back" >&2; exit 1; }

echo "Timing $rounds runs of each, alternately ..."
time_alternately "$rounds" pack uz2 gzip6
time_alternately "$rounds" unpack unpack gunzip
time_alternately "$rounds" uz uz bzip2
time_alternately "$rounds" unuz unuz gunzip1

python3 - "$work" "$rounds" "$cores" "$(cut -d' ' -f1-3 /proc/loadavg)" \
    "$(du -sb "$work/uz2" | cut -f1)" "$(du -sb "$work/gz" | cut -f1)" \
    "$(stat -c %s "$work/uz/Package0.unr.uz")" "$(stat -c %s "$work/one.bz2")" <<'PY'
import json, statistics, sys

work, rounds, cores, load = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
uz2_size, gz_size, uz_size, bz2_size = map(int, sys.argv[5:9])
def median(tool, tag, *fields):
    runs = [json.load(open(f"{work}/{tool}-{tag}{r}.json"))["results"][0] for r in range(1, rounds + 1)]
    return statistics.median(sum(run[field] for field in fields) for run in runs)
print(f"\nRedirect formats as whole commands ({rounds} runs each, alternating, {cores} cores, "
      f"load {load} before the summary):")
rows = [
    ("export --as uz2, 200 MiB / gzip -6", "uz2", "gzip6", "pack", 1.0),
    ("unpack .uz2, 200 MiB / gzip -d", "unpack", "gunzip", "unpack", 1.2),
    ("export --as uz, 3 MiB / bzip2 -9", "uz", "bzip2", "uz", None),
    ("unpack .uz, 3 MiB / gzip -d", "unuz", "gunzip1", "unuz", 2.0),
]
print("  (wall-clock medians; then the processor time, user and system, of the same runs: on a")
print("  busy machine the wall clock also counts the waiting for a core)")
for label, ours, theirs, tag, target in rows:
    a, b = median(ours, tag, "mean"), median(theirs, tag, "mean")
    ca, cb = median(ours, tag, "user", "system"), median(theirs, tag, "user", "system")
    goal = f"target <= {target:.2f}: {'met' if a / b <= target else 'NOT MET'}" if target else "reference"
    print(f"  {label:38s} {a * 1000:8.1f} ms / {b * 1000:8.1f} ms = {a / b:5.2f}   ({goal})"
          f"   processor {ca / cb:5.2f}")
print(f"  sizes: .uz2 {uz2_size / gz_size:.3f} of gzip -6's; .uz {uz_size / bz2_size:.3f} of bzip2 -9's")
PY
