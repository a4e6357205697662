#!/usr/bin/env bash
# Submits a contest to Slurm: an array of TASKS shards (scripts/slurm/quarn_contest.sbatch),
# then a merge job (scripts/slurm/quarn_merge.sbatch) that starts when the array has ended,
# however its tasks ended, and writes PARTS_DIR/results.txt, results.csv, results.jsonl and
# contest.html, the summary in PARTS_DIR/merge.log. When a shard did not end well the merge
# job fails and its log gives the command that flies that shard again:
#
#   scripts/slurm/submit_contest.sh RUN_DIR PARTS_DIR TASKS [quarn_batch options]
#   scripts/slurm/submit_contest.sh --shard K[,K...] PARTS_DIR
#
# The second form flies shards K of the contest in PARTS_DIR again, with its run directory,
# shard count, random seed and options (kept in PARTS_DIR/submit.args), and queues a new merge.
# PARTS_DIR and the run directory must be on a file system every node shares, and SLURM_CONF
# must name the cluster's configuration for these client commands if it is not the default.
# Prints "ARRAY_JOB MERGE_JOB" on stdout.
set -euo pipefail
usage() {
  echo "usage: $0 RUN_DIR PARTS_DIR TASKS [quarn_batch options]" >&2
  echo "       $0 --shard K[,K...] PARTS_DIR" >&2
  exit 2
}
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
self="$here/$(basename "${BASH_SOURCE[0]}")"

if [ "${1:-}" = --shard ]; then
  [ $# -eq 3 ] || usage
  list="$2"
  parts="$(cd "$3" && pwd)"
  record="$parts/submit.args"
  [ -r "$record" ] || { echo "$0: $record is missing: no contest was submitted into $parts" >&2; exit 2; }
  mapfile -d '' fields < "$record"
  [ "${#fields[@]}" -ge 3 ] || { echo "$0: $record is cut short" >&2; exit 2; }
  run_dir="${fields[1]}"
  tasks="${fields[2]}"
  options=("${fields[@]:3}")
  [[ "$list" =~ ^[0-9]+(,[0-9]+)*$ ]] || { echo "$0: --shard needs K or K,K,... (from 0)" >&2; exit 2; }
  IFS=, read -r -a shards <<< "$list"
  for k in "${shards[@]}"; do
    [ "$k" -lt "$tasks" ] || { echo "$0: shard $k: the contest in $parts has $tasks shards (0-$((tasks - 1)))" >&2; exit 2; }
  done
  array_spec="$list"
else
  [ $# -ge 3 ] || usage
  run_dir="$(cd "$1" && pwd)"
  parts_given="$2"
  tasks="$3"
  shift 3
  [[ "$tasks" =~ ^[0-9]+$ ]] && [ "$tasks" -ge 1 ] || { echo "$0: TASKS must be a number of shards" >&2; exit 2; }
  options=("$@")
  for option in "${options[@]}"; do
    case "$option" in
      --shard | --shard=* | --shard-count | --shard-count=* | --jsonl | --jsonl=* | --report | \
        --report=* | --html | --html=* | --csv | --csv=*)
        echo "$0: ${option%%=*}: the shards and the outputs are this script's (see its header)" >&2
        exit 2
        ;;
    esac
  done
  mkdir -p "$parts_given"
  parts="$(cd "$parts_given" && pwd)"
  # Every shard, and every shard flown again later, draws the same "random" maps.
  seeded=""
  for option in "${options[@]}"; do
    case "$option" in --random-seed | --random-seed=*) seeded=yes ;; esac
  done
  if [ -z "$seeded" ]; then
    options+=(--random-seed "$(od -An -N4 -tu4 /dev/urandom | tr -d ' ')")
  fi
  # Parts of an earlier contest in this folder would be merged with this one's.
  if compgen -G "$parts/part-*.jsonl*" >/dev/null; then
    echo "$0: $parts holds parts of an earlier contest: give an empty folder" >&2
    exit 2
  fi
  printf '%s\0' "$self" "$run_dir" "$tasks" "${options[@]}" > "$parts/submit.args"
  array_spec="0-$((tasks - 1))"
fi

array=$(sbatch --parsable --array="$array_spec" --output="$parts/shard-%a.log" \
  "$here/quarn_contest.sbatch" "$run_dir" "$parts" --shard-count "$tasks" "${options[@]}")
array="${array%%;*}"
merge=$(sbatch --parsable --dependency="afterany:$array" --output="$parts/merge.log" \
  "$here/quarn_merge.sbatch" "$parts")
merge="${merge%%;*}"
echo "shards $array_spec of $tasks: job $array; merge job $merge after it; results in $parts/results.txt (log $parts/merge.log)" >&2
echo "$array $merge"
