#!/usr/bin/env bash
# run-fuzz.sh BUILD SECONDS TARGET...: runs each libFuzzer target for SECONDS on a corpus seeded
# from the conformance files (or generated packages) and the saved regression inputs, as many at
# once as there are cores (JOBS). Fails on any crash, hang or sanitizer report, and says where
# the input that caused it was saved.
set -euo pipefail
build=$1 seconds=$2; shift 2
top=$(cd "$(dirname "$0")/.." && pwd)
conformance="$top/../shared/conformance"
jobs=${JOBS:-$(nproc)}
crashes="$build/crashes"
mkdir -p "$crashes"

# The corpora first, one after the other: two targets share the codecs' seeds.
for target in "$@"; do
  case $target in
    profile_file) seeds=("$conformance/cache-index") ;;
    wine_registry) seeds=("$conformance/wine-registry") ;;
    package_header)
      # Packages written by the test package writer, both header forms and a few damaged.
      "$build/bin/package_seeds" "$build/seeds/package_header"
      seeds=("$build/seeds/package_header") ;;
    package_contents)
      # Maps of both engines and texture packages from the test package writer.
      "$build/bin/package_seeds" --contents "$build/seeds/package_contents"
      seeds=("$build/seeds/package_contents") ;;
    uz2_reader|uz_reader)
      # Small files the codecs pack themselves (both .uz tags), and a few cut short.
      "$build/bin/codec_seeds" "$build/seeds"
      seeds=("$build/seeds/$target") ;;
    *) echo "run-fuzz.sh: unknown target $target" >&2; exit 2 ;;
  esac
  corpus="$build/corpus/$target"
  mkdir -p "$corpus"
  # The corpus grows across runs; seeds are copied in by content so names never clash.
  find "${seeds[@]}" "$top/tests/fuzz/regressions/$target" -type f ! -name .keep -print0 |
    while IFS= read -r -d '' seed; do cp "$seed" "$corpus/seed-$(sha1sum < "$seed" | cut -c1-16)"; done
done

fuzz() {
  local target=$1
  "$build/bin/${target}_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len=65536 -print_final_stats=1 -artifact_prefix="$crashes/$target-" \
    "$build/corpus/$target" > "$build/$target-fuzz.log" 2>&1
}

# Then the fuzzers, a core each.
failed=()
targets=("$@")
for ((first = 0; first < ${#targets[@]}; first += jobs)); do
  batch=("${targets[@]:first:jobs}")
  pids=()
  for target in "${batch[@]}"; do
    echo "== $target: ${seconds}s"
    fuzz "$target" & pids+=($!)
  done
  for i in "${!batch[@]}"; do
    target=${batch[$i]}
    if wait "${pids[$i]}"; then
      grep -E '^stat::number_of_executed_units|^Done' "$build/$target-fuzz.log" | sed "s/^/$target: /" || true
    else
      tail -n 40 "$build/$target-fuzz.log" >&2
      echo "run-fuzz.sh: $target failed; keep the input from $crashes in tests/fuzz/regressions/$target/" >&2
      failed+=("$target")
    fi
  done
done
[ ${#failed[@]} -eq 0 ]
