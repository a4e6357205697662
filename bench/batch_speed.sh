#!/usr/bin/env bash
# Wall time of quarn_batch over the same maps with 1, 2, 4, 8 and all cores' worker processes,
# and in-process, in a run directory (default build/arena, where the shipped pilots are).
# Prints one line per way with the wall time and the speed-up over --jobs 1.
#
#   bench/batch_speed.sh [RUN_DIR] [SEEDS]     (default SEEDS 1-200)
set -euo pipefail
run_dir="${1:-$(dirname "${BASH_SOURCE[0]}")/../build/arena}"
seeds="${2:-1-200}"
cd "$run_dir"
cores="$(nproc)"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT

time_of() {
  local start end
  start=$(date +%s.%N)
  ./quarn_batch --seeds "$seeds" --quiet --report "$out/report.txt" "$@" >/dev/null
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }'
}

echo "quarn_batch --seeds $seeds in $(pwd) ($cores cores, load $(cut -d' ' -f1 /proc/loadavg))"
one=$(time_of --jobs 1)
printf '%-14s %8.2f s\n' "--jobs 1" "$one"
for jobs in 2 4 8 "$cores"; do
  t=$(time_of --jobs "$jobs")
  awk -v one="$one" -v t="$t" -v n="$jobs" \
    'BEGIN { printf "%-14s %8.2f s  x%.2f (%.2f of the ideal)\n", "--jobs " n, t, one / t, one / t / n }'
done
t=$(time_of --in-process)
printf '%-14s %8.2f s\n' "--in-process" "$t"
