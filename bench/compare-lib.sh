# Shared by the bench/compare-*.sh scripts, which time varnhold-cli beside another tool on the
# same files, one whole process at a time. Source it; it sets `set -euo pipefail`.
set -euo pipefail

# compare_start SCRIPT CLI: checks that hyperfine, python3 and the varnhold-cli at CLI are
# there, then makes the work folder $work (under $TMPDIR or /tmp), removed when the script ends.
compare_start() {
    local script=$1 cli=$2 tool
    for tool in hyperfine python3; do
        if ! command -v "$tool" >/dev/null; then
            echo "$script: $tool is missing (make deps installs it)" >&2
            exit 1
        fi
    done
    [ -x "$cli" ] || { echo "$script: no varnhold-cli at $cli" >&2; exit 1; }
    work=$(mktemp -d "${TMPDIR:-/tmp}/varnhold-${script%.sh}-XXXXXX")
    trap 'rm -rf "$work"' EXIT
}

# against_cp VARNHOLD_COMMAND VARNHOLD_PREPARE SOURCES OUT: the two tools of a comparison, as
# the `command` and `prepare` entries "varnhold" and "cp": varnhold-cli's command and what makes
# its target empty, and one cp of SOURCES (a quoted glob) into OUT, made empty before each run
# with the previous run's writes already on disk. Then one untimed run of each.
against_cp() {
    declare -gA command prepare
    command[varnhold]=$1
    prepare[varnhold]="$2 && sync"
    command[cp]="cp -- $3 '$4'/"
    prepare[cp]="rm -rf '$4' && mkdir '$4' && sync"
    run_each_once varnhold cp
}

# run_each_once TOOL...: one untimed run of each TOOL after its preparation (see below), so the
# caller can check that they all did the same work before any is timed.
run_each_once() {
    local tool
    for tool in "$@"; do
        eval "${prepare[$tool]}" && eval "${command[$tool]}" >/dev/null
    done
}

# time_alternately ROUNDS TAG TOOL...: ROUNDS runs of each TOOL, one at a time and each timed by
# hyperfine after its untimed preparation. The order turns every round so that no tool always
# runs on the heels of another. TOOL's command and preparation are the entries of the
# associative arrays `command` and `prepare`; run R's time goes to $work/TOOL-TAGR.json.
time_alternately() {
    local rounds=$1 tag=$2 round i n tool
    shift 2
    local tools=("$@")
    n=${#tools[@]}
    for ((round = 1; round <= rounds; round++)); do
        for ((i = 0; i < n; i++)); do
            tool=${tools[(i + round - 1) % n]}
            hyperfine --runs 1 --style none --prepare "${prepare[$tool]}" \
                --command-name "$tool" --export-json "$work/$tool-$tag$round.json" \
                "${command[$tool]}" >/dev/null
        done
    done
}
