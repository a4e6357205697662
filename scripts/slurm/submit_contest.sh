#!/usr/bin/env bash
# Submits a whole contest to Slurm: an array of TASKS shards, then a merge job that starts
# when every shard has ended well and writes PARTS_DIR/results.txt, results.csv and the
# summary (in its log, PARTS_DIR/merge.log).
#
#   scripts/slurm/submit_contest.sh RUN_DIR PARTS_DIR TASKS [quarn_batch options]
set -euo pipefail
if [ $# -lt 3 ]; then
  echo "usage: $0 RUN_DIR PARTS_DIR TASKS [quarn_batch options]" >&2
  exit 2
fi
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
run_dir="$(cd "$1" && pwd)"
mkdir -p "$2"
parts="$(cd "$2" && pwd)"
tasks="$3"
shift 3
array=$(sbatch --parsable --array="0-$((tasks - 1))" --output="$parts/shard-%a.log" \
  "$here/quarn_contest.sbatch" "$run_dir" "$parts" "$@")
sbatch --parsable --dependency="afterok:${array%%;*}" --job-name=quarn-merge \
  --output="$parts/merge.log" \
  --wrap="'$run_dir/quarn_batch' merge --report '$parts/results.txt' --csv '$parts/results.csv' '$parts'/part-*.jsonl"
echo "shards: job $array; merge queued after it; results in $parts/results.txt" >&2
