#!/usr/bin/env bash
# Longer fuzz runs than ./test.sh makes: builds the sanitizer configuration and runs every fuzz
# target (or those named) with libFuzzer, each for SECONDS (default 600) or RUNS executions.
#
#   scripts/fuzz.sh [target...]          e.g. scripts/fuzz.sh image level
#   SECONDS_PER_TARGET=3600 scripts/fuzz.sh
#   RUNS=10000000 scripts/fuzz.sh config map_list
#   JOBS=4 scripts/fuzz.sh animation     (libFuzzer -fork=4, the search spread over 4 processes)
#
# New inputs go to build-sanitize/fuzz/corpus/<target>/ and crash or timeout files to
# build-sanitize/fuzz/artifacts/<target>/; the committed seeds in tests/fuzz/corpus/ are read,
# never written. Minimise a crash file (-minimize_crash=1), fix the reader and commit the file
# to tests/fuzz/corpus/<target>/ so the regression run of ./test.sh keeps it fixed.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
seconds=${SECONDS_PER_TARGET:-600}
runs=${RUNS:-}
jobs=${JOBS:-1}

cmake --preset sanitize > /dev/null
cmake --build --preset sanitize -j "$(nproc)" --target $(cd tests/fuzz && ls *_fuzz.cpp | sed 's/_fuzz\.cpp$//; s/^/fuzz_/')

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  mapfile -t targets < <(cd tests/fuzz && ls *_fuzz.cpp | sed 's/_fuzz\.cpp$//')
fi

status=0
for target in "${targets[@]}"; do
  corpus=build-sanitize/fuzz/corpus/$target
  artifacts=build-sanitize/fuzz/artifacts/$target
  mkdir -p "$corpus" "$artifacts"
  limit=(-max_total_time="$seconds")
  [ -n "$runs" ] && limit=(-runs="$runs")
  fork=()
  [ "$jobs" -gt 1 ] && fork=(-fork="$jobs" -ignore_crashes=0)
  echo "== $target"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "build-sanitize/tests/fuzz/fuzz_$target" -rss_limit_mb=2048 -timeout=20 \
    -artifact_prefix="$artifacts/" -print_final_stats=1 "${limit[@]}" "${fork[@]}" \
    "$corpus" "tests/fuzz/corpus/$target" || status=1
done
exit $status
